// The geometry batch renderer: which index runs of a combined model it
// draws (hidden source models, tint stages), how it splits a draw among
// queries, and pictures of writer-made batches drawn through it on the
// headless driver.

#include "libs/graphics/kestrel7/effects/SceneEffects.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderCache.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderGeneratorRegistry.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlas.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasOwner.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasReference.h"
#include "libs/graphics/kestrel7/model/GeometryBatch.h"
#include "libs/graphics/kestrel7/model/GeometryBatchRenderItem.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/graphics/kestrel7/model/RendererSet.h"
#include "libs/graphics/kestrel7/renderer/SceneRenderQueues.h"
#include "libs/graphics/kestrel7/renderer/SceneViewData.h"
#include "libs/graphics/kestrel7/model/GeometryBatchInstance.h"
#include "libs/graphics/kestrel7/model/GeometryBatchRenderer.h"
#include "libs/graphics/kestrel7/model/GeometryQuery.h"
#include "libs/graphics/kestrel7/model/ModelVisibilityList.h"
#include "libs/graphics/kestrel7/model/ModelCombineHelper.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasManager.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/RasterState.h"
#include "libs/hal/render/ShaderProgram.h"
#include "libs/hal/render/ShaderUtils.h"
#include "libs/hal/render/VertexDeclaration.h"
#include "libs/hal/render/tests/RenderFixture.h"
#include "tests/support/content/GeometryBodyWriter.h"
#include "tests/support/content/ModelPacketWriter.h"
#include "tests/support/golden/GoldenImage.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <span>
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

// Four quads side by side across the frame, one part each (model ids 1 .. 4,
// tag `tag`) over indices 6q .. 6q + 5 and vertices 4q .. 4q + 3, with faces
// of hue red, yellow, green and blue (saturation 7, lightness 64) and, when
// `alphas` holds four, those face alphas. The parts are sorted, the bounds
// calculated and the colours applied; nothing is uploaded.
void DecodeFourQuads(GeometryBatchInstance& instance, int32_t tag, std::span<const uint8_t> alphas)
{
    GeometryBodyDesc desc;
    desc.lods.emplace_back();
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
        for (int face = 0; face < 2; ++face) {
            desc.faceColours.push_back(colours[q]);
            if (!alphas.empty()) {
                desc.faceAlphas.push_back(alphas[q]);
            }
        }
    }
    GeometryBatch& batch = instance.GetBatch();
    const Bytes bytes = WriteGeometryBody(desc);
    CheckedPacket packet(bytes.data(), bytes.size());
    ASSERT_EQ(batch.Decode(packet, GeometryBodyFlags(desc)), GeometryBatch::DecodeStatus::OK);
    auto& parts = instance.GetParts();
    for (int32_t q = 0; q < 4; ++q) {
        BatchPartRecord part;
        part.m_modelID = q + 1;
        part.m_partTag = tag;
        for (auto& range : part.m_lodRanges) {
            range = {q * 6, q * 6 + 6};
        }
        part.m_firstVertex = q * 4;
        part.m_vertexEnd = q * 4 + 4;
        parts.push_back(part);
    }
    ASSERT_TRUE(instance.SortParts());
    batch.CalculateBounds();
    batch.ApplyColours(0, batch.GetIndexCount(0), 64, 0, 0);
}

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
        DecodeFourQuads(instance, 0, {});
        instance.GetBatch().CreateSecondaryVertexBuffers();
        instance.GetBatch().ConstructFinishAndUpload();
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

// Stand-ins for the engine's model-geometry generators: small stages over
// the batch's vertex layout that honour the defines the renderer sets
// uniforms for (vertex colours, alpha test, tint and highlight).
class TestGeometryGenerator final : public ShaderGenerator {
public:
    TestGeometryGenerator(uint32_t stage, bool highlight)
        : ShaderGenerator(EffectDefines(), EffectDefines::FromWords(~uint64_t(0), ~uint64_t(0)))
        , m_stage(stage)
        , m_highlight(highlight)
    {
    }

    std::string Generate(const EffectManager&, const EffectDefines& defines) const override
    {
        ShaderSourceStream text =
            BeginSource(m_stage, m_stage == SHADER_STAGE_VERTEX ? VERTEX_PRECISIONS : PIXEL_PRECISIONS, defines);
        if (m_stage == SHADER_STAGE_VERTEX) {
            text << "attribute vec4 aVertexPosition_BoneLabel;\n"
                    "attribute vec4 aVertexColour;\n"
                    "varying vec4 vColour;\n"
                    "void main() {\n"
                    "  vColour = aVertexColour;\n"
                    "  gl_Position = vec4(aVertexPosition_BoneLabel.xy / 100.0, 0.0, 1.0);\n"
                    "}\n";
        } else {
            text << "varying vec4 vColour;\n"
                    "uniform vec4 uTint;\n"
                    "uniform float uHighlightScale;\n"
                    "uniform float uAlphaTestThreshold;\n"
                    "#if defined(TEXTURE_ATLAS)\n"
                    "uniform sampler2D uTextureAtlas;\n"
                    "uniform vec4 uAtlasMeta;\n"
                    "#endif\n"
                    "void main() {\n"
                    "  vec4 colour = vec4(1.0);\n"
                    "#if defined(VERTEX_COLOUR)\n"
                    "  colour = vColour;\n"
                    "#endif\n"
                    "#if defined(TEXTURE_ATLAS)\n"
                    "  // The middle of the first cell right of the four built-in ones.\n"
                    "  vec2 cell = vec2(24.5, 0.5) * uAtlasMeta.y * uAtlasMeta.z;\n"
                    "  colour.rgb *= texture2D(uTextureAtlas, cell).rgb;\n"
                    "#endif\n"
                    "#if defined(ALPHA_ENABLED)\n"
                    "  if (colour.a < uAlphaTestThreshold) discard;\n"
                    "#endif\n";
            if (m_highlight) {
                text << "  colour.rgb = mix(colour.rgb, uTint.rgb, clamp(uHighlightScale, 0.0, 1.0));\n";
            }
            text << "  gl_FragColor = vec4(colour.rgb, 1.0);\n}\n";
        }
        return text.GetText();
    }

private:
    uint32_t m_stage;
    bool m_highlight;
};

// A headless device, a shader cache over the stand-in generators and a
// renderer set for the suite; each test queues and draws its own model.
class GeometryQueueTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_fixture = new RenderFixture();
        s_registry = new ShaderGeneratorRegistry();
        for (const ShaderType type : {ShaderType::MODEL_GEOMETRY, ShaderType::MODEL_GEOMETRY_HIGHLIGHT,
                                      ShaderType::MODEL_GEOMETRY_DEPTH, ShaderType::MODEL_GEOMETRY_SHADOW,
                                      ShaderType::MODEL_GEOMETRY_POINT_LIGHT_SHADOW}) {
            const bool highlight = type == ShaderType::MODEL_GEOMETRY_HIGHLIGHT;
            s_registry->Register(type, std::make_unique<TestGeometryGenerator>(SHADER_STAGE_VERTEX, highlight),
                                 std::make_unique<TestGeometryGenerator>(SHADER_STAGE_PIXEL, highlight));
        }
        s_cache = new ShaderCache(*s_registry);
        s_renderers = new RendererSet(s_fixture->Context(), *s_cache);
    }
    static void TearDownTestSuite()
    {
        delete s_renderers;
        delete s_cache;
        delete s_registry;
        delete s_fixture;
        s_renderers = nullptr;
        s_cache = nullptr;
        s_registry = nullptr;
        s_fixture = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_fixture->m_initialised);
        s_fixture->Context().Lock();
        m_view.viewKindFlags = forwardLightingPass;
        m_view.compileFlags = VIEW_COMPILE_WAIT_FOR_PROGRAMS;
    }
    void TearDown() override
    {
        m_queues.ClearAll();
        s_fixture->Context().Unlock();
    }

    // Four quads, one part each (model ids 1 .. 4, tag `tag`), coloured red,
    // yellow, green and blue with face alphas 255, 200, 100 and 20.
    static void BuildQuads(GeometryBatchInstance& instance, int32_t tag, bool upload = true)
    {
        static constexpr uint8_t ALPHAS[] = {255, 200, 100, 20};
        DecodeFourQuads(instance, tag, ALPHAS);
        if (upload) {
            Upload(instance);
        }
    }
    static void Upload(GeometryBatchInstance& instance)
    {
        instance.GetBatch().CreateSecondaryVertexBuffers();
        instance.GetBatch().ConstructFinishAndUpload();
    }

    void SetPasses(std::initializer_list<uint32_t> types)
    {
        m_passes.clear();
        for (const uint32_t type : types) {
            SceneRenderPass pass;
            pass.type = type;
            m_passes.push_back(pass);
        }
        m_view.renderPasses.clear();
        for (const SceneRenderPass& pass : m_passes) {
            m_view.renderPasses.push_back(&pass);
        }
    }

    // Every queue's items as (pass, queue, tag byte of the key, item).
    struct Queued {
        uint32_t pass;
        uint32_t queue;
        DrawableSortKey key;
        GeometryBatchRenderItem* pItem;
    };
    std::vector<Queued> Collect() const
    {
        std::vector<Queued> items;
        for (uint32_t pass = 0; pass < SCENE_RENDER_PASS_NTYPES; ++pass) {
            for (uint32_t queue = 0; queue < SceneRenderQueues::QUEUES_PER_PASS; ++queue) {
                for (const RenderQueueEntry& entry : m_queues.GetQueue(pass, queue).GetEntries()) {
                    items.push_back({pass, queue, entry.key, static_cast<GeometryBatchRenderItem*>(entry.pItem)});
                }
            }
        }
        return items;
    }

    // Waits for the slot's program and sets it up.
    void MakeReady(GeometryBatchInstance& instance, uint32_t pass)
    {
        const auto& pShader = instance.GetRenderMaterial().GetShaderSlot(pass).GetShader();
        ASSERT_NE(pShader, nullptr);
        pShader->WaitForCompile();
        pShader->PollReady(m_effects);
        ASSERT_TRUE(pShader->IsReady());
    }

    // Draws the queued items of one pass in queue order into a cleared
    // frame and returns the picture.
    golden::Image DrawPass(uint32_t pass, size_t maxItems = SIZE_MAX)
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
        pipeline.m_pRasterState = &noCulling;
        pipeline.m_pDepthStencilState =
            &s_fixture->m_states->GetDepthStencilState(CommonRenderStates::DEPTH_STENCIL_DISABLED);
        Viewport viewport;
        viewport.m_Width = static_cast<int32_t>(s_fixture->m_desc.m_Width);
        viewport.m_Height = static_cast<int32_t>(s_fixture->m_desc.m_Height);
        state.GetOutputMergerState().m_Viewports.assign(1, viewport);
        size_t drawn = 0;
        for (const Queued& queued : Collect()) {
            if (queued.pass == pass && drawn++ < maxItems) {
                MakeReady(*queued.pItem->GetInstance(), pass);
                queued.pItem->Draw(*s_renderers, state, m_view, pass, m_effects);
            }
        }
        golden::Image image = golden::ReadFramebuffer(0, 0, s_fixture->m_desc.m_Width, s_fixture->m_desc.m_Height);
        context.EndFrame();
        return image;
    }

    static RenderFixture* s_fixture;
    static ShaderGeneratorRegistry* s_registry;
    static ShaderCache* s_cache;
    static RendererSet* s_renderers;
    SceneEffects m_effects;
    SceneViewData m_view;
    std::vector<SceneRenderPass> m_passes;
    SceneRenderQueues m_queues;
};

RenderFixture* GeometryQueueTest::s_fixture = nullptr;
ShaderGeneratorRegistry* GeometryQueueTest::s_registry = nullptr;
ShaderCache* GeometryQueueTest::s_cache = nullptr;
RendererSet* GeometryQueueTest::s_renderers = nullptr;

TEST_F(GeometryQueueTest, EachPassQueuesItsItemWithItsTagSequenceAndLevel)
{
    Model model;
    GeometryBatchInstance instance(&model, 4);
    BuildQuads(instance, 2);
    instance.SetupShaderSlots(false, 2);
    SetPasses({RENDER_PASS_SHADOW_MAP, RENDER_PASS_REFLECTION, RENDER_PASS_OPAQUE, RENDER_PASS_MAIN,
               RENDER_PASS_MINIMAP});
    m_view.viewKindFlags = 0xFFFFFFFFu;
    instance.AddToRenderPasses(m_queues, *s_renderers, m_view, m_effects, nullptr, 3);

    struct Expected {
        uint32_t pass;
        uint8_t tag;
        uint8_t sequence;
        int32_t lod;
    };
    // Colour passes: tag 2 in the high four bits, instance 3 in the low.
    const Expected expected[] = {
        {RENDER_PASS_SHADOW_MAP, 2, 0, 0}, {RENDER_PASS_REFLECTION, 2, 0x23, 0}, {RENDER_PASS_OPAQUE, 2, 2, 0},
        {RENDER_PASS_MAIN, 2, 0x23, 0},    {RENDER_PASS_MINIMAP, 4, 2, 4},
    };
    const auto items = Collect();
    ASSERT_EQ(items.size(), std::size(expected));
    for (size_t i = 0; i < items.size(); ++i) {
        const Expected& e = expected[i];
        EXPECT_EQ(items[i].pass, e.pass) << i;
        EXPECT_EQ(items[i].queue, 0u) << i;
        const uint16_t shaderId = instance.GetRenderMaterial().GetShaderSlot(e.pass).GetShader()->GetId();
        const int32_t keyType = m_queues.GetQueue(e.pass, 0).GetKeyType();
        EXPECT_EQ(items[i].key, MakeDrawableSortKey(keyType, e.tag, 0.0f, e.sequence, shaderId)) << i;
        EXPECT_EQ(items[i].pItem->GetLodLevel(), e.lod) << i;
        EXPECT_EQ(items[i].pItem->GetInstance(), &instance) << i;
        EXPECT_EQ(items[i].pItem->GetDrawFlags(), instance.GetDrawFlags()) << i;
    }
}

TEST_F(GeometryQueueTest, QueuesFollowBlendModeRefractionAndTint)
{
    struct Case {
        const char* name;
        uint8_t blendMode;
        float refraction;
        bool sceneRefraction;
        float tintAmount;
        // (pass, queue, key tag) of every item in queue order.
        std::vector<std::array<uint32_t, 3>> expected;
    };
    const Case cases[] = {
        {"opaque", 0, 0.0f, false, -1.0f, {{RENDER_PASS_MAIN, 0, 2}}},
        {"alpha-tested", 1, 0.0f, false, -1.0f, {{RENDER_PASS_MAIN, 1, 2}}},
        {"alpha path", 2, 0.0f, false, -1.0f, {{RENDER_PASS_MAIN, 2, 2}}},
        {"refraction in a refracting scene", 0, 0.5f, true, -1.0f, {{RENDER_PASS_MAIN, 5, 2}}},
        {"refraction elsewhere", 0, 0.5f, false, -1.0f, {{RENDER_PASS_MAIN, 0, 2}}},
        {"tint alone", 0, 0.0f, false, 0.0f,
         {{RENDER_PASS_MAIN, 0, 2}, {RENDER_PASS_GEOMETRY_STAGES, 8, 1}, {RENDER_PASS_GEOMETRY_STAGES, 9, 16}}},
        {"tint and highlight", 0, 0.0f, false, 0.5f,
         {{RENDER_PASS_MAIN, 0, 2}, {RENDER_PASS_GEOMETRY_STAGES, 7, 1}, {RENDER_PASS_GEOMETRY_STAGES, 7, 16}}},
    };
    for (const Case& c : cases) {
        Model model;
        if (c.tintAmount >= 0.0f) {
            model.SetTint(Vector4(1.0f, 0.0f, 1.0f, 1.0f), c.tintAmount);
        }
        GeometryBatchInstance instance(&model, 4);
        BuildQuads(instance, 0);
        MaterialSettings record;
        record.m_valid = true;
        record.m_blendMode = c.blendMode;
        record.m_refractionStrength = c.refraction;
        record.m_switches = GeometryBatchInstance::MATERIAL_TINT_PASS;
        instance.ApplyMaterial(&record, false);
        instance.SetupShaderSlots(false, 2);
        EffectDefines scene;
        if (c.sceneRefraction) {
            scene.Set(EffectDefine::REFRACTION);
        }
        m_effects.SetEnabledDefines(scene);
        SetPasses({RENDER_PASS_MAIN, RENDER_PASS_GEOMETRY_STAGES});
        instance.AddToRenderPasses(m_queues, *s_renderers, m_view, m_effects, nullptr, 0);
        const auto items = Collect();
        ASSERT_EQ(items.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].pass, c.expected[i][0]) << c.name << " " << i;
            EXPECT_EQ(items[i].queue, c.expected[i][1]) << c.name << " " << i;
            const int32_t keyType = m_queues.GetQueue(items[i].pass, items[i].queue).GetKeyType();
            const uint64_t tag = keyType >= SORT_KEY_DEPTH_NEAR_FIRST ? (items[i].key >> 24) & 0xFF : items[i].key >> 56;
            EXPECT_EQ(tag, c.expected[i][2]) << c.name << " " << i;
            EXPECT_EQ(items[i].pItem->IsTintStage(), c.expected[i][2] == 1) << c.name << " " << i;
        }
        m_queues.ClearAll();
        m_effects.SetEnabledDefines(EffectDefines());
    }
    EXPECT_EQ(GeometryBatchRenderItem::GetPooledCount(), 0) << "every item went back to the pool";
}

TEST_F(GeometryQueueTest, InstancesOutsideTheViewOrHiddenQueueNothing)
{
    struct Case {
        const char* name;
        uint32_t viewKind;
        bool notDrawn;
        uint8_t visibility;
        bool globalAlbedo;
        size_t expected;
    };
    const Case cases[] = {
        {"drawn", forwardLightingPass, false, 0, false, 1},
        {"other view kind", shadowMapPass << 1, false, 0, false, 0},
        {"not drawn", forwardLightingPass, true, 0, false, 0},
        {"needs global albedo", forwardLightingPass, false, 1, false, 0},
        {"has global albedo", forwardLightingPass, false, 1, true, 1},
        {"only without global albedo", forwardLightingPass, false, 2, true, 0},
    };
    for (const Case& c : cases) {
        Model model;
        GeometryBatchInstance instance(&model, 4);
        BuildQuads(instance, 0);
        MaterialSettings record;
        record.m_valid = true;
        record.m_visibilityCondition = c.visibility;
        instance.ApplyMaterial(&record, false);
        instance.SetMaterialFlag(GeometryBatchInstance::MATERIAL_NOT_DRAWN, c.notDrawn);
        instance.SetupShaderSlots(false, 2);
        EffectDefines scene;
        if (c.globalAlbedo) {
            scene.Set(EffectDefine::TEXTURE_ALBEDO_GLOBAL);
        }
        m_effects.SetEnabledDefines(scene);
        m_view.viewKindFlags = c.viewKind;
        SetPasses({RENDER_PASS_MAIN});
        instance.AddToRenderPasses(m_queues, *s_renderers, m_view, m_effects, nullptr, 0);
        EXPECT_EQ(Collect().size(), c.expected) << c.name;
        m_queues.ClearAll();
    }
    m_effects.SetEnabledDefines(EffectDefines());
}

TEST_F(GeometryQueueTest, PassesNoGeometryTakesStop)
{
    Model model;
    GeometryBatchInstance instance(&model, 1);
    instance.SetupShaderSlots(false, 2);
    for (const uint32_t type : {1u, 6u, 7u}) {
        SetPasses({type});
        EXPECT_DEATH(instance.AddToRenderPasses(m_queues, *s_renderers, m_view, m_effects, nullptr, 0),
                     "Unsupported render pass");
    }
}

TEST_F(GeometryQueueTest, RenderDrawsVertexColoursThroughTheQueuedItem)
{
    Model model;
    GeometryBatchInstance instance(&model, 4);
    BuildQuads(instance, 0);
    MaterialSettings record;
    record.m_valid = true;
    record.m_blendMode = 0;
    instance.ApplyMaterial(&record, false);
    instance.SetupShaderSlots(false, 2);
    m_effects.SetEnabledDefines(EffectDefines{EffectDefine::VERTEX_COLOUR});
    SetPasses({RENDER_PASS_MAIN});
    instance.AddToRenderPasses(m_queues, *s_renderers, m_view, m_effects, nullptr, 0);
    EXPECT_TRUE(golden::MatchesGolden("models/geometry-render-vertex-colours", DrawPass(RENDER_PASS_MAIN)));
    m_effects.SetEnabledDefines(EffectDefines());
}

TEST_F(GeometryQueueTest, RenderAlphaTestsByTheMaterialsThreshold)
{
    // Quads of alpha 255, 200, 100 and 20 under threshold 128: the last two
    // are cut away.
    Model model;
    GeometryBatchInstance instance(&model, 4);
    BuildQuads(instance, 0);
    MaterialSettings record;
    record.m_valid = true;
    record.m_blendMode = 1;
    record.m_alphaTestThreshold = 128;
    instance.ApplyMaterial(&record, false);
    ASSERT_EQ(instance.GetAlphaTestThreshold(), 128);
    instance.SetupShaderSlots(false, 2);
    m_effects.SetEnabledDefines(EffectDefines{EffectDefine::VERTEX_COLOUR});
    SetPasses({RENDER_PASS_MAIN});
    instance.AddToRenderPasses(m_queues, *s_renderers, m_view, m_effects, nullptr, 0);
    const auto items = Collect();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].queue, 1u);
    EXPECT_TRUE(golden::MatchesGolden("models/geometry-render-alpha-tested", DrawPass(RENDER_PASS_MAIN)));
    m_effects.SetEnabledDefines(EffectDefines());
}

TEST_F(GeometryQueueTest, TintPassDrawsItsStagesInTheirTints)
{
    // Parts 1 and 2 in stage 1 take the model's tint, parts 3 and 4 in
    // stage 2 the secondary tint; the second item of the pass draws the
    // vertex colours.
    Model model;
    model.SetTint(Vector4(1.0f, 0.0f, 1.0f, 1.0f), 1.0f);
    model.SetSecondaryTint(Vector4(0.0f, 1.0f, 1.0f, 1.0f), 1.0f);
    GeometryBatchInstance instance(&model, 4);
    BuildQuads(instance, 0);
    MaterialSettings record;
    record.m_valid = true;
    record.m_switches = GeometryBatchInstance::MATERIAL_TINT_PASS;
    instance.ApplyMaterial(&record, false);
    instance.SetupShaderSlots(false, 2);
    m_effects.SetEnabledDefines(EffectDefines{EffectDefine::VERTEX_COLOUR});
    ModelVisibilityList visibility;
    visibility.Set(1, false, 1);
    visibility.Set(2, false, 1);
    visibility.Set(3, false, 2);
    visibility.Set(4, false, 2);
    SetPasses({RENDER_PASS_GEOMETRY_STAGES});
    instance.AddToRenderPasses(m_queues, *s_renderers, m_view, m_effects, &visibility, 0);
    const auto items = Collect();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].queue, 7u);
    EXPECT_TRUE(items[0].pItem->IsTintStage());
    // The first stage item alone: the second one draws the parts again
    // without tint.
    golden::Image image = DrawPass(RENDER_PASS_GEOMETRY_STAGES, 1);
    EXPECT_TRUE(golden::MatchesGolden("models/geometry-render-tint-stages", image));
    m_effects.SetEnabledDefines(EffectDefines());
}

// An atlas owner with one KS7 material (id 7) whose single texture is one
// colour.
class OneTextureAtlasOwner final : public TextureAtlasOwner {
public:
    OneTextureAtlasOwner()
    {
        // Cell size 16, 32 cells per side (512 texels), border 1.
        m_desc.m_values = {16, 32, 1, 1, 5, 5, 0, 0, 0};
        m_record.m_valid = true;
        m_record.m_ks7 = true;
        m_record.m_materialId = 7;
        m_record.m_ks7TextureIds[0] = 500;
        m_record.m_ks7TextureSizes[0] = 64;
        m_texture = vmk::make_shared<TextureData>();
        // 64 texels = 4 cells; with the border the file holds 6 x 16 = 96.
        m_texture->width = 96;
        m_texture->height = 96;
        m_texture->dataMipLevels = 1;
        m_texture->rgbData.Resize(uint64_t(96) * 96 * 4, 0);
        for (uint64_t i = 0; i < m_texture->rgbData.size(); i += 4) {
            m_texture->rgbData[i] = 255;
            m_texture->rgbData[i + 1] = 128;
            m_texture->rgbData[i + 2] = 0;
            m_texture->rgbData[i + 3] = 255;
        }
        m_texture->byteLength = uint32_t(m_texture->rgbData.size());
    }
    const graphicutils::TextureAtlasDesc& GetAtlasDesc() const override { return m_desc; }
    const MaterialSettings& GetMaterialSettings(int32_t materialId) const override
    {
        return materialId == 7 ? m_record : m_invalid;
    }
    vmk::shared_ptr<TextureData> GetTextureData(int32_t textureId, uint32_t) override
    {
        return textureId == 500 ? m_texture : vmk::shared_ptr<TextureData>();
    }

    graphicutils::TextureAtlasDesc m_desc;
    MaterialSettings m_record;
    MaterialSettings m_invalid;
    vmk::shared_ptr<TextureData> m_texture;
};

TEST_F(GeometryQueueTest, RenderBindsTheInstancesAtlas)
{
    // White quads take the orange of the atlas's texture; without the atlas
    // define they would stay white.
    OneTextureAtlasOwner owner;
    auto atlas = vmk::make_shared<TextureAtlas>(owner, 0, graphicutils::TextureAtlasUsage::USAGE_UNCOMPRESSED);
    const TextureAtlas::EntryList entries = {TextureAtlasMaterialEntry::Make(owner.m_record, 1)};
    ASSERT_TRUE(atlas->AddMaterialsAndUpload(entries));
    uint16_t slot = 0;
    ASSERT_TRUE(atlas->GetMaterialSlot(7, slot));

    Model model;
    GeometryBatchInstance instance(&model, 4);
    BuildQuads(instance, 0, false);
    for (auto& part : instance.GetParts()) {
        part.m_materialID = 7;
    }
    instance.ApplyMaterial(&owner.m_record, false);
    ASSERT_EQ(instance.GetTextureList().size(), 1u);
    EXPECT_EQ(instance.GetTextureList()[0].m_textureIds[0], 500);
    MaterialSettingsTable table;
    table.m_pRecords = nullptr;
    vmk::unordered_map<int32_t, uint16_t> slots;
    slots[7] = slot;
    instance.ApplyMaterialSlots(table, slots);
    EXPECT_EQ(instance.GetBatch().GetVertices()[0].materialSlotX, slot & 0xFF);
    Upload(instance);
    instance.SetTextureAtlasReference(vmk::make_shared<TextureAtlasReference>(atlas, entries));
    instance.SetupShaderSlots(false, 2);
    EXPECT_TRUE(instance.GetRenderMaterial().GetShaderSlot(RENDER_PASS_MAIN).GetRequestedDefines().Test(
        EffectDefine::TEXTURE_ATLAS));
    s_renderers->GetGeometryRenderer().SetTextureUnits(0, 1);
    SetPasses({RENDER_PASS_MAIN});
    instance.AddToRenderPasses(m_queues, *s_renderers, m_view, m_effects, nullptr, 0);
    EXPECT_TRUE(
        instance.GetRenderMaterial().GetShaderSlot(RENDER_PASS_MAIN).GetEffectiveDefines().Test(EffectDefine::TEXTURE_ATLAS));
    EXPECT_TRUE(golden::MatchesGolden("models/geometry-render-atlas", DrawPass(RENDER_PASS_MAIN)));
    s_renderers->GetGeometryRenderer().SetTextureUnits(-1, -1);
}

} // namespace

namespace {

// Materials without textures for the combine test's atlas checks.
class PlainAtlasOwner final : public TextureAtlasOwner {
public:
    PlainAtlasOwner() { m_desc.m_values = {16, 32, 1, 1, 5, 5, 0, 0, 0}; }
    const graphicutils::TextureAtlasDesc& GetAtlasDesc() const override { return m_desc; }
    const MaterialSettings& GetMaterialSettings(int32_t) const override { return m_invalid; }
    vmk::shared_ptr<TextureData> GetTextureData(int32_t, uint32_t) override { return {}; }

    graphicutils::TextureAtlasDesc m_desc;
    MaterialSettings m_invalid;
};

// A model of one 40 x 40 quad in `colour` (hue, saturation, lightness
// bits), placed with its lower left corner at (x, y), drawn with `record`.
void BuildPlacedQuad(Model& model, int16_t x, int16_t y, uint16_t colour, const MaterialSettings& record)
{
    GeometryBodyDesc body;
    body.lods.push_back({0, 1, 2, 2, 1, 3});
    for (int corner = 0; corner < 4; ++corner) {
        GeometryVertexDesc vertex;
        vertex.position = {static_cast<int16_t>((corner & 1) * 40), static_cast<int16_t>((corner >> 1) * 40), 0};
        body.vertices.push_back(vertex);
    }
    body.faceColours = {colour, colour};
    body.faceAlphas = {255, 255};
    ModelPacketDesc desc;
    desc.geometry.push_back(GeometrySection(body, 0, 1));
    const Bytes bytes = WriteModelPacket(desc);
    CheckedPacket packet(bytes.data(), bytes.size());
    ASSERT_EQ(model.Decode(packet), ModelDecodeStatus::OK);
    GeometryBatchInstance& instance = *model.GetGeometryInstances()[0];
    instance.ApplyMaterial(&record, false);
    GeometryBatch& batch = instance.GetBatch();
    batch.ApplyColours(0, batch.GetIndexCount(0), 64, 0, 0);
    model.StartTransform();
    model.Translate({float(x), float(y), 0.0f});
    model.EndTransform(true);
    model.CalculateBounds();
}

} // namespace

TEST_F(GeometryQueueTest, ACombinedModelDrawsAsItsSourcesOneByOne)
{
    // Four placed quads: three opaque ones (red, yellow, green) join one
    // instance, the alpha-tested blue one keeps its own.
    MaterialSettings opaque;
    opaque.m_valid = true;
    opaque.m_blendMode = 0;
    MaterialSettings alphaTested = opaque;
    alphaTested.m_blendMode = 1;
    alphaTested.m_alphaTestThreshold = 128;
    struct Placed {
        int16_t x;
        int16_t y;
        uint16_t colour;
        const MaterialSettings* pRecord;
    };
    const Placed placed[] = {
        {-90, -90, 0x03C0, &opaque},
        {-30, -20, 0x2BC0, &opaque},
        {40, 40, 0x57C0, &opaque},
        {30, -80, 0xABC0, &alphaTested},
    };
    Model sources[4];
    for (size_t i = 0; i < 4; ++i) {
        BuildPlacedQuad(sources[i], placed[i].x, placed[i].y, placed[i].colour, *placed[i].pRecord);
    }

    PlainAtlasOwner owner;
    TextureAtlasManager manager(owner);
    Model combined;
    ModelCombineHelper helper;
    helper.Begin(combined, false);
    for (const Model& source : sources) {
        helper.AddModel(&source, manager, 0);
    }
    helper.Finish();
    ASSERT_EQ(combined.GetGeometryInstances().size(), 2u);

    m_effects.SetEnabledDefines(EffectDefines{EffectDefine::VERTEX_COLOUR});
    SetPasses({RENDER_PASS_MAIN});
    const auto queueAll = [&](std::span<const Model::GeometryInstanceHandle> instances, bool pack) {
        for (const Model::GeometryInstanceHandle& instance : instances) {
            if (pack) {
                instance->GetBatch().CreateSecondaryVertexBuffers();
            }
            instance->GetBatch().ConstructFinishAndUpload();
            instance->SetupShaderSlots(false, 2);
            instance->AddToRenderPasses(m_queues, *s_renderers, m_view, m_effects, nullptr, 0);
        }
    };
    for (const Model& source : sources) {
        queueAll(source.GetGeometryInstances(), true);
    }
    EXPECT_EQ(Collect().size(), 4u);
    const golden::Image oneByOne = DrawPass(RENDER_PASS_MAIN);
    m_queues.ClearAll();

    // Finish has packed the combined batches already.
    queueAll(combined.GetGeometryInstances(), false);
    EXPECT_EQ(Collect().size(), 2u);
    const golden::Image merged = DrawPass(RENDER_PASS_MAIN);
    EXPECT_TRUE(golden::MatchesGolden("models/combined-models", merged));
    EXPECT_TRUE(oneByOne.m_rgba == merged.m_rgba) << "the combined model draws as its sources do";
    m_effects.SetEnabledDefines(EffectDefines());
}
