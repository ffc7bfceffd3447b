// The geometry batch renderer: which index runs of a combined model it
// draws (hidden source models, tint stages), how it splits a draw among
// queries, and pictures of writer-made batches drawn through it on the
// headless driver.

#include "libs/graphics/kestrel7/model/GeometryBatch.h"
#include "libs/graphics/kestrel7/model/GeometryBatchInstance.h"
#include "libs/graphics/kestrel7/model/GeometryBatchRenderer.h"
#include "libs/graphics/kestrel7/model/GeometryQuery.h"
#include "libs/graphics/kestrel7/model/ModelVisibilityList.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/RasterState.h"
#include "libs/hal/render/ShaderProgram.h"
#include "libs/hal/render/ShaderUtils.h"
#include "libs/hal/render/VertexDeclaration.h"
#include "libs/hal/render/tests/RenderFixture.h"
#include "tests/support/content/GeometryBodyWriter.h"
#include "tests/support/golden/GoldenImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zun;
using namespace zun::graphics;
using namespace zun::render_testing;
using namespace zun::testcontent;

// Ranges over LOD 0 .. 4 alike: (model id, start, end).
std::vector<PartIndexRange> Ranges(std::initializer_list<std::array<int32_t, 3>> runs)
{
    std::vector<PartIndexRange> ranges;
    for (const auto& run : runs) {
        PartIndexRange range;
        range.m_modelID = run[0];
        for (auto& lod : range.m_lodRanges) {
            lod.m_start = run[1];
            lod.m_end = run[2];
        }
        ranges.push_back(range);
    }
    return ranges;
}

std::vector<std::array<uint32_t, 2>> Drawn(const vmk::vector<GeometryDrawRange>& out)
{
    std::vector<std::array<uint32_t, 2>> pairs;
    for (const auto& range : out) {
        pairs.push_back({range.first, range.count});
    }
    return pairs;
}

TEST(GeometryDrawRangesTest, HiddenRunsAreLeftOutAndNeighboursJoined)
{
    const auto ranges = Ranges({{1, 0, 30}, {2, 30, 60}, {3, 60, 90}});
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, bool>> entries;
        std::vector<std::array<uint32_t, 2>> expected;
    };
    const Case cases[] = {
        {"2 hidden", {{2, true}}, {{0, 30}, {60, 30}}},
        {"all hidden", {{1, true}, {2, true}, {3, true}}, {}},
        {"none hidden", {{1, false}, {2, false}}, {{0, 90}}},
        {"no entries", {}, {{0, 90}}},
        {"1 hidden", {{1, true}}, {{30, 60}}},
        {"3 hidden", {{3, true}}, {{0, 60}}},
        {"1 and 3 hidden", {{1, true}, {3, true}}, {{30, 30}}},
    };
    vmk::vector<GeometryDrawRange> out;
    for (const Case& c : cases) {
        ModelVisibilityList visibility;
        for (const auto& [id, hidden] : c.entries) {
            visibility.Set(id, hidden);
        }
        BuildDrawRanges(ranges, 0, visibility, 0, 90, out);
        EXPECT_EQ(Drawn(out), c.expected) << c.name;
    }
}

TEST(GeometryDrawRangesTest, StageFiltersNeedAVisibleEntryOfTheStage)
{
    const auto ranges = Ranges({{1, 0, 6}, {2, 6, 12}, {3, 12, 18}});
    ModelVisibilityList visibility;
    visibility.Set(1, false, 1);
    visibility.Set(2, false, 2);
    // 3 has no entry: drawn under filter 0 only.
    vmk::vector<GeometryDrawRange> out;
    BuildDrawRanges(ranges, 0, visibility, 0, 18, out);
    EXPECT_EQ(Drawn(out), (std::vector<std::array<uint32_t, 2>>{{0, 18}}));
    BuildDrawRanges(ranges, 0, visibility, 1, 18, out);
    EXPECT_EQ(Drawn(out), (std::vector<std::array<uint32_t, 2>>{{0, 6}}));
    BuildDrawRanges(ranges, 0, visibility, 2, 18, out);
    EXPECT_EQ(Drawn(out), (std::vector<std::array<uint32_t, 2>>{{6, 6}}));
    BuildDrawRanges(ranges, 0, visibility, 3, 18, out);
    EXPECT_EQ(Drawn(out), (std::vector<std::array<uint32_t, 2>>{{0, 12}}));
    visibility.Set(2, true, 3);
    BuildDrawRanges(ranges, 0, visibility, 3, 18, out);
    EXPECT_EQ(Drawn(out), (std::vector<std::array<uint32_t, 2>>{{0, 6}})) << "hidden beats the stage mask";
}

TEST(GeometryDrawRangesTest, ARunPastTheIndexListStops)
{
    const auto ranges = Ranges({{1, 0, 30}, {2, 30, 60}});
    ModelVisibilityList visibility;
    vmk::vector<GeometryDrawRange> out;
    EXPECT_DEATH(BuildDrawRanges(ranges, 0, visibility, 0, 59, out), "indexBuffer.GetIndexCount");
    EXPECT_DEATH(BuildDrawRanges(ranges, 5, visibility, 0, 60, out), "lodLevel < MAX_LOD_LEVELS");
}

TEST(GeometryDrawRangesTest, QueryChunksSplitTheTriangles)
{
    vmk::vector<GeometryDrawRange> out;
    BuildQueryChunks(300, 10, out);
    ASSERT_EQ(out.size(), 10u);
    for (uint32_t i = 0; i < 10; ++i) {
        EXPECT_EQ(out[i].first, i * 30) << i;
        EXPECT_EQ(out[i].count, 30u) << i;
    }
    BuildQueryChunks(10, 10, out);
    ASSERT_EQ(out.size(), 10u);
    for (uint32_t i = 0; i < 10; ++i) {
        EXPECT_EQ(out[i].count, i < 3 ? 3u : 0u) << i;
        EXPECT_EQ(out[i].first, std::min(i, 3u) * 3) << i;
    }
    BuildQueryChunks(33, 4, out);
    EXPECT_EQ(Drawn(out), (std::vector<std::array<uint32_t, 2>>{{0, 9}, {9, 9}, {18, 9}, {27, 6}}));
}

constexpr const char* COLOUR_VERTEX_BODY =
    "attribute vec4 aVertexPosition_BoneLabel;\n"
    "attribute vec2 aTextureUV;\n"
    "attribute vec4 aVertexNormal_BatchFlags;\n"
    "attribute vec4 aVertexTangent;\n"
    "attribute vec4 aVertexColour;\n"
    "attribute vec4 aVertexColourUnwhitenedRGB_TilePositionLevel;\n"
    "attribute vec4 aMaterialSettingsSlotXY_TilePositionXZ;\n"
    "varying vec4 vColour;\n"
    "void main() {\n"
    "  vColour = vec4(aVertexColour.rgb, 1.0);\n"
    "  gl_Position = vec4(aVertexPosition_BoneLabel.xy / 100.0, 0.0, 1.0);\n"
    "}\n";
constexpr const char* COLOUR_PIXEL_BODY = "varying vec4 vColour;\n"
                                          "void main() { gl_FragColor = vColour; }\n";

// Counts begin/end pairs and checks they nest.
class CountingQuery final : public GeometryQuerySlot {
public:
    void Begin() override
    {
        EXPECT_FALSE(m_open);
        m_open = true;
        ++m_begins;
    }
    void End() override
    {
        EXPECT_TRUE(m_open);
        m_open = false;
    }
    bool m_open = false;
    int m_begins = 0;
};

// One headless device for the suite; each test draws into a cleared frame.
class GeometryBatchDrawTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_fixture = new RenderFixture(); }
    static void TearDownTestSuite()
    {
        delete s_fixture;
        s_fixture = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_fixture->m_initialised);
        s_fixture->Context().Lock();
        const auto& declaration = GeometryBatch::GetVertexDeclaration();
        const std::string vertexSource =
            ShaderUtils::WriteShaderPreamble(SHADER_STAGE_VERTEX, {}).c_str() + std::string(COLOUR_VERTEX_BODY);
        const std::string pixelSource =
            ShaderUtils::WriteShaderPreamble(SHADER_STAGE_PIXEL, {}).c_str() + std::string(COLOUR_PIXEL_BODY);
        m_program = std::make_unique<ShaderProgram>("geometry-colours");
        ASSERT_TRUE(m_program->Create(vertexSource.c_str(), pixelSource.c_str(), declaration.GetElements(),
                                      declaration.GetNumElements(), 0));
    }
    void TearDown() override
    {
        m_program = nullptr;
        s_fixture->Context().Unlock();
    }

    // Four coloured quads side by side, one part (model id 1 .. 4) each,
    // sorted and uploaded.
    static void BuildQuads(GeometryBatchInstance& instance)
    {
        GeometryBodyDesc desc;
        desc.lods.emplace_back();
        // Hue, saturation 7, lightness 64: red, yellow, green, blue.
        const uint16_t colours[] = {0x03C0, 0x2BC0, 0x57C0, 0xABC0};
        for (uint16_t q = 0; q < 4; ++q) {
            const uint16_t base = static_cast<uint16_t>(q * 4);
            for (const uint16_t corner : {0, 1, 2, 2, 1, 3}) {
                desc.lods[0].push_back(static_cast<uint16_t>(base + corner));
            }
            for (int corner = 0; corner < 4; ++corner) {
                GeometryVertexDesc vertex;
                vertex.position = {static_cast<int16_t>(-95 + q * 48 + (corner & 1) * 44),
                                   static_cast<int16_t>((corner >> 1) ? 80 : -80), 0};
                desc.vertices.push_back(vertex);
            }
            desc.faceColours.push_back(colours[q]);
            desc.faceColours.push_back(colours[q]);
        }
        GeometryBatch& batch = instance.GetBatch();
        const Bytes bytes = WriteGeometryBody(desc);
        CheckedPacket packet(bytes.data(), bytes.size());
        ASSERT_EQ(batch.Decode(packet, GeometryBodyFlags(desc)), GeometryBatch::DecodeStatus::OK);
        auto& parts = instance.GetParts();
        for (int32_t q = 0; q < 4; ++q) {
            BatchPartRecord part;
            part.m_modelID = q + 1;
            for (auto& range : part.m_lodRanges) {
                range = {q * 6, q * 6 + 6};
            }
            part.m_firstVertex = q * 4;
            part.m_vertexEnd = q * 4 + 4;
            parts.push_back(part);
        }
        ASSERT_TRUE(instance.SortParts());
        batch.ApplyColours(0, batch.GetIndexCount(0), 64, 0, 0);
        batch.CreateSecondaryVertexBuffers();
        batch.ConstructFinishAndUpload();
    }

    // Draws the instance's LOD 0 through the renderer into a cleared frame
    // and returns the picture; `triangles` gets the frame's triangle count.
    golden::Image Draw(GeometryBatchInstance& instance, const ModelVisibilityList* pVisibility,
                       uint32_t stageFilter, std::span<GeometryQuerySlot* const> queries, uint32_t* pTriangles)
    {
        RenderContext& context = s_fixture->Context();
        RenderStateCaches caches(8, 8, 8);
        EXPECT_TRUE(context.BeginFrame());
        const Vector4 black(0.0f, 0.0f, 0.0f, 1.0f);
        context.SetRenderTargets(nullptr);
        context.ClearColour(&black, 1);
        RasterStateDesc rasterDesc;
        rasterDesc.m_CullMode = 0;
        RasterState noCulling(rasterDesc);
        DrawCallState state;
        RenderPipelineState& pipeline = state.GetRenderPipelineState();
        pipeline.m_pShaderProgram = m_program.get();
        pipeline.m_pRasterState = &noCulling;
        pipeline.m_pDepthStencilState =
            &s_fixture->m_states->GetDepthStencilState(CommonRenderStates::DEPTH_STENCIL_DISABLED);
        Viewport viewport;
        viewport.m_Width = static_cast<int32_t>(s_fixture->m_desc.m_Width);
        viewport.m_Height = static_cast<int32_t>(s_fixture->m_desc.m_Height);
        state.GetOutputMergerState().m_Viewports.assign(1, viewport);
        const uint32_t trianglesBefore = context.GetFrameStatistics().m_Triangles;
        EXPECT_TRUE(m_renderer.DrawParts(context, state, instance.GetBatch(), 0, PRIMITIVE_TRIANGLES,
                                         instance.GetPartRanges(), pVisibility, stageFilter, queries));
        if (pTriangles != nullptr) {
            *pTriangles = context.GetFrameStatistics().m_Triangles - trianglesBefore;
        }
        golden::Image image =
            golden::ReadFramebuffer(0, 0, s_fixture->m_desc.m_Width, s_fixture->m_desc.m_Height);
        context.EndFrame();
        return image;
    }

    static RenderFixture* s_fixture;
    std::unique_ptr<ShaderProgram> m_program;
    GeometryBatchRenderer m_renderer;
};

RenderFixture* GeometryBatchDrawTest::s_fixture = nullptr;

TEST_F(GeometryBatchDrawTest, VertexColoursOfEveryPart)
{
    GeometryBatchInstance instance(nullptr, 4);
    BuildQuads(instance);
    ASSERT_EQ(instance.GetPartRanges().size(), 4u);
    ModelVisibilityList nothingHidden;
    uint32_t triangles = 0;
    EXPECT_TRUE(golden::MatchesGolden("models/geometry-vertex-colours",
                                      Draw(instance, &nothingHidden, 0, {}, &triangles)));
    EXPECT_EQ(triangles, 8u);
}

TEST_F(GeometryBatchDrawTest, HiddenPartsThroughAVisibilityList)
{
    GeometryBatchInstance instance(nullptr, 4);
    BuildQuads(instance);
    ModelVisibilityList visibility;
    visibility.Set(2, true);
    visibility.Set(4, true);
    uint32_t triangles = 0;
    EXPECT_TRUE(golden::MatchesGolden("models/geometry-hidden-parts",
                                      Draw(instance, &visibility, 0, {}, &triangles)));
    EXPECT_EQ(triangles, 4u);

    // Everything hidden draws nothing.
    for (int32_t id = 1; id <= 4; ++id) {
        visibility.Set(id, true);
    }
    const golden::Image empty = Draw(instance, &visibility, 0, {}, &triangles);
    EXPECT_EQ(triangles, 0u);
    for (size_t i = 0; i < empty.m_rgba.size(); i += 4) {
        ASSERT_EQ(empty.m_rgba[i] + empty.m_rgba[i + 1] + empty.m_rgba[i + 2], 0) << "pixel " << i / 4;
    }
}

TEST_F(GeometryBatchDrawTest, QueriesBracketChunksOfTheWholeList)
{
    GeometryBatchInstance instance(nullptr, 4);
    BuildQuads(instance);
    std::vector<CountingQuery> queries(10);
    std::vector<GeometryQuerySlot*> slots;
    for (auto& query : queries) {
        slots.push_back(&query);
    }
    uint32_t triangles = 0;
    // No visibility list: the whole list, 8 triangles in chunks of one.
    const golden::Image image = Draw(instance, nullptr, 0, slots, &triangles);
    EXPECT_EQ(triangles, 8u);
    for (size_t i = 0; i < queries.size(); ++i) {
        EXPECT_EQ(queries[i].m_begins, i < 8 ? 1 : 0) << i;
    }
    EXPECT_TRUE(golden::MatchesGolden("models/geometry-vertex-colours", image));
}

} // namespace

namespace {

// A device query that succeeds until the factory's budget runs out.
class FakeQuery final : public GeometryQueryObject {
public:
    explicit FakeQuery(int* pBudget, int* pLive) : m_pBudget(pBudget), m_pLive(pLive) {}
    bool Create(int32_t type) override
    {
        m_type = type;
        if (*m_pBudget <= 0) {
            return false;
        }
        --*m_pBudget;
        ++*m_pLive;
        m_created = true;
        return true;
    }
    void Destroy() override
    {
        if (m_created) {
            --*m_pLive;
            m_created = false;
        }
    }
    void Begin() override {}
    void End() override {}
    int32_t m_type = -1;

private:
    int* m_pBudget;
    int* m_pLive;
    bool m_created = false;
};

TEST(GeometryQueryTest, ModeOneAsksTenQueriesPerObject)
{
    struct Case {
        int32_t mode;
        uint32_t objects;
        size_t expected;
    };
    for (const Case& c : {Case{1, 3, 30}, Case{0, 3, 3}, Case{2, 3, 3}}) {
        int budget = 100;
        int live = 0;
        GeometryQuery query(c.mode, [&] { return std::make_shared<FakeQuery>(&budget, &live); });
        ASSERT_TRUE(query.Create(c.objects)) << c.mode;
        EXPECT_EQ(query.GetSize(), c.expected) << c.mode;
        EXPECT_EQ(live, int(c.expected)) << c.mode;
        const size_t perObject = c.mode == 1 ? 10 : 1;
        EXPECT_EQ(query.GetSlots(2).size(), perObject) << c.mode;
        EXPECT_TRUE(query.GetSlots(3).empty()) << "beyond the set";
        EXPECT_EQ(static_cast<FakeQuery*>(query.GetSlots(0)[0])->m_type, c.mode);
        // Re-creating destroys the old queries first.
        ASSERT_TRUE(query.Create(1));
        EXPECT_EQ(live, int(perObject));
    }
}

TEST(GeometryQueryTest, ARefusedQueryLeavesTheSetEmpty)
{
    int budget = 0;
    int live = 0;
    GeometryQuery query(0, [&] { return std::make_shared<FakeQuery>(&budget, &live); });
    EXPECT_FALSE(query.Create(3));
    EXPECT_EQ(query.GetSize(), 0u);
    EXPECT_TRUE(query.GetSlots(0).empty());

    // Refused half way: what was made is destroyed again.
    budget = 15;
    GeometryQuery chunked(1, [&] { return std::make_shared<FakeQuery>(&budget, &live); });
    EXPECT_FALSE(chunked.Create(2));
    EXPECT_EQ(chunked.GetSize(), 0u);
    EXPECT_EQ(live, 0);
    EXPECT_DEATH(chunked.Create(0), "maxQueryObjects > 0");
}

} // namespace
