// Draws through the input assembly on the headless driver: the vertex-array
// object path and the dynamic path give the same image, every primitive
// mode draws as its reference shows, and the statistics count what was
// drawn.

#include "libs/framework/frametiming/FrameClock.h"
#include "libs/hal/render/BlendState.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/IndexBuffer.h"
#include "libs/hal/render/OGL/VAOManager_OGL.h"
#include "libs/hal/render/OGL/tests/GLTestSupport.h"
#include "libs/hal/render/PooledBuffer.h"
#include "libs/hal/render/RasterState.h"
#include "libs/hal/render/RenderLog.h"
#include "libs/hal/render/ShaderProgram.h"
#include "libs/hal/render/VertexBuffer.h"
#include "tests/support/golden/GoldenImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace zun;
using namespace zun::render_testing;

// A position and a colour: 16 bytes.
struct ColourVertex {
    float m_x;
    float m_y;
    float m_z;
    uint8_t m_rgba[4];
};

constexpr VertexElementDesc COLOUR_ELEMENTS[] = {
    {0, "aPosition", SHADER_INPUT_FORMAT_FLOAT3, 0, VERTEX_USAGE_POSITION, 0, 1},
    {0, "aColour", SHADER_INPUT_FORMAT_UBYTE4N, 1, VERTEX_USAGE_COLOUR, 0, 2},
};

constexpr const char* DRAW_VERTEX_BODY = "attribute vec3 aPosition;\n"
                                         "attribute vec4 aColour;\n"
                                         "varying vec4 vColour;\n"
                                         "void main() {\n"
                                         "  vColour = aColour;\n"
                                         "  gl_PointSize = 3.0;\n"
                                         "  gl_Position = vec4(aPosition, 1.0);\n"
                                         "}\n";
constexpr const char* DRAW_PIXEL_BODY = "varying vec4 vColour;\n"
                                        "void main() { gl_FragColor = vColour; }\n";

// The device, the pools and a program that draws coloured vertices, with a
// frame begun on a cleared drawable.
class DrawTest : public ::testing::Test {
protected:
    explicit DrawTest(float scale = 1.0f) : m_fixture(scale) {}

    void SetUp() override
    {
        ASSERT_TRUE(m_fixture.m_initialised);
        m_caches = std::make_unique<RenderStateCaches>(8, 8, 8);
        Context().Lock();
        m_program = MakeProgram("colour");
        ASSERT_TRUE(m_program != nullptr);
        ASSERT_TRUE(BeginFrame());
    }
    // The colour program; null when it does not build.
    static std::unique_ptr<ShaderProgram> MakeProgram(const char* name)
    {
        const std::string vertex = ShaderUtils::WriteShaderPreamble(GL_VERTEX_SHADER, {}).c_str() +
                                   std::string(DRAW_VERTEX_BODY);
        const std::string pixel = ShaderUtils::WriteShaderPreamble(GL_FRAGMENT_SHADER, {}).c_str() +
                                  std::string(DRAW_PIXEL_BODY);
        auto program = std::make_unique<ShaderProgram>(name);
        if (!program->Create(vertex.c_str(), pixel.c_str(), COLOUR_ELEMENTS, 2, 0)) {
            return nullptr;
        }
        return program;
    }
    void TearDown() override
    {
        if (Immediate().IsInsideBeginEnd()) {
            Context().EndFrame();
        }
        m_program = nullptr;
        Context().Unlock();
    }

    RenderContext& Context() { return m_fixture.Context(); }
    ImmediateRenderContext& Immediate() { return m_fixture.Immediate(); }
    const VertexDeclaration& Declaration() { return m_program->GetVertexDeclaration(); }

    bool BeginFrame()
    {
        if (!Context().BeginFrame()) {
            return false;
        }
        const Vector4 black(0.0f, 0.0f, 0.0f, 1.0f);
        Context().SetRenderTargets(nullptr);
        Context().ClearColour(&black, 1);
        return true;
    }
    void NextFrame()
    {
        Context().EndFrame();
        m_fixture.m_device->CallEndFrameCallbacks();
        ASSERT_TRUE(BeginFrame());
    }

    // A draw-call state with the program, no culling, no depth test, the
    // whole drawable.
    void SetUpDrawCall(DrawCallState& state)
    {
        RenderPipelineState& pipeline = state.GetRenderPipelineState();
        pipeline.m_pShaderProgram = m_program.get();
        pipeline.m_pRasterState = &m_noCulling;
        pipeline.m_pDepthStencilState =
            &m_fixture.m_states->GetDepthStencilState(CommonRenderStates::DEPTH_STENCIL_DISABLED);
        Viewport viewport;
        viewport.m_Width = static_cast<int32_t>(m_fixture.m_desc.m_Width);
        viewport.m_Height = static_cast<int32_t>(m_fixture.m_desc.m_Height);
        state.GetOutputMergerState().m_Viewports.assign(1, viewport);
    }

    std::unique_ptr<VertexBuffer> MakeVertexBuffer(const std::vector<ColourVertex>& vertices, uint32_t flags = 0)
    {
        auto buffer = std::make_unique<VertexBuffer>();
        EXPECT_TRUE(buffer->Create(static_cast<uint32_t>(vertices.size() * sizeof(ColourVertex)), flags,
                                   vertices.data()));
        return buffer;
    }
    template <class Index>
    std::unique_ptr<IndexBuffer> MakeIndexBuffer(const std::vector<Index>& indices, int32_t format)
    {
        auto buffer = std::make_unique<IndexBuffer>();
        EXPECT_TRUE(buffer->Create(static_cast<uint32_t>(indices.size() * sizeof(Index)), 0, indices.data(), format));
        return buffer;
    }

    golden::Image ReadDrawable()
    {
        return golden::ReadFramebuffer(0, 0, m_fixture.m_desc.m_Width, m_fixture.m_desc.m_Height);
    }
    std::array<uint8_t, 4> PixelAt(float ndcX, float ndcY)
    {
        const auto x = static_cast<int32_t>((ndcX + 1.0f) * 0.5f * static_cast<float>(m_fixture.m_desc.m_Width));
        const auto y = static_cast<int32_t>((ndcY + 1.0f) * 0.5f * static_cast<float>(m_fixture.m_desc.m_Height));
        return ReadPixel(x, y);
    }
    const RenderFrameStatistics& Stats() { return Immediate().GetFrameStatistics(); }

    // A change to a draw's state and the GL calls the next draw must make.
    struct DrawCase {
        const char* name;
        std::function<void()> change;
        std::vector<std::string> expected;
    };
    // Makes each change in turn and draws the quad: each draw reaches GL
    // with exactly the calls its case names.
    void ExpectDrawCalls(DrawCallState& state, const std::vector<DrawCase>& cases)
    {
        for (const DrawCase& c : cases) {
            SCOPED_TRACE(c.name);
            c.change();
            m_recorder.Take();
            ASSERT_TRUE(Context().Draw(state, PRIMITIVE_TRIANGLE_STRIP, 0, 4));
            EXPECT_EQ(m_recorder.Take(), c.expected);
        }
    }

    static RasterStateDesc NoCullingDesc()
    {
        RasterStateDesc desc;
        desc.m_CullMode = 0;
        return desc;
    }

    RenderFixture m_fixture;
    std::unique_ptr<RenderStateCaches> m_caches;
    std::unique_ptr<ShaderProgram> m_program;
    RasterState m_noCulling{NoCullingDesc()};
    GLCallRecorder m_recorder;
};

// Red, green, blue and white corners of a quad over the middle of the
// drawable, in triangle-strip order.
std::vector<ColourVertex> QuadVertices()
{
    return {
        {-0.75f, -0.75f, 0.0f, {255, 0, 0, 255}},
        {0.75f, -0.75f, 0.0f, {0, 255, 0, 255}},
        {-0.75f, 0.75f, 0.0f, {0, 0, 255, 255}},
        {0.75f, 0.75f, 0.0f, {255, 255, 255, 255}},
    };
}

TEST_F(DrawTest, AQuadOnTheVAOPathAndOnTheDynamicPathGivesTheSameImage)
{
    auto vertices = MakeVertexBuffer(QuadVertices());
    auto indices = MakeIndexBuffer(std::vector<uint16_t>{0, 1, 2, 2, 1, 3}, GL_UNSIGNED_SHORT);
    {
        DrawCallState state;
        SetUpDrawCall(state);
        InputAssemblerState& input = state.GetInputAssemblerState();
        input.SetVertexBuffer(&Declaration(), vertices.get());
        input.SetIndexBuffer(indices.get());
        m_recorder.Take();
        ASSERT_TRUE(Context().DrawIndexed(state, PRIMITIVE_TRIANGLES, 6, 0));
        const std::vector<std::string> calls = m_recorder.Take();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "glGenVertexArrays"), 1);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "glDrawElements"), 1);
        EXPECT_NE(Immediate().GetStateCache().m_VAO, Immediate().GetDefaultVAO().GetNativeVAO());
        EXPECT_EQ(VAOManager::Instance().GetCount(), 1u);
        EXPECT_TRUE(golden::MatchesGolden("render/colour-quad", ReadDrawable()));
    }
    const Vector4 black(0.0f, 0.0f, 0.0f, 1.0f);
    Context().ClearColour(&black, 1);

    DynamicBuffer stream;
    stream.Next(Context());
    const std::vector<ColourVertex> quad = QuadVertices();
    ASSERT_TRUE(stream.SetData(quad.data(), static_cast<uint32_t>(quad.size() * sizeof(ColourVertex))));
    DrawCallState state;
    SetUpDrawCall(state);
    InputAssemblerState& input = state.GetInputAssemblerState();
    input.SetFlags(InputAssemblerState::Flags::DYNAMIC);
    input.SetVertexBuffer(&Declaration(), &stream.GetCurrent());
    m_recorder.Take();
    ASSERT_TRUE(Context().Draw(state, PRIMITIVE_TRIANGLE_STRIP, 0, 4));
    const std::vector<std::string> calls = m_recorder.Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "glGenVertexArrays"), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "glVertexAttribPointer"), 2);
    EXPECT_EQ(Immediate().GetStateCache().m_VAO, Immediate().GetDefaultVAO().GetNativeVAO());
    EXPECT_EQ(input.GetVAO().get(), nullptr);
    EXPECT_TRUE(golden::MatchesGolden("render/colour-quad", ReadDrawable()));
    EXPECT_EQ(Stats().m_DrawCalls, 2u);
    EXPECT_EQ(Stats().m_Triangles, 4u) << "two triangles each, the strip counted as n - 2";
}

// The state cache along the draw path: a draw-call state drawn again makes
// only the draw call, and a changed part (each of the draw's inline
// nothing-changed tests) reaches GL once, with exactly its own calls.
TEST_F(DrawTest, RepeatedDrawsReachGLOnlyForWhatChanged)
{
    auto vertices = MakeVertexBuffer(QuadVertices());
    DrawCallState state;
    SetUpDrawCall(state);
    state.GetInputAssemblerState().SetVertexBuffer(&Declaration(), vertices.get());
    ASSERT_TRUE(Context().Draw(state, PRIMITIVE_TRIANGLE_STRIP, 0, 4));
    // A second program and a second buffer, its VAO built by a draw.
    const std::unique_ptr<ShaderProgram> other = MakeProgram("colour again");
    ASSERT_TRUE(other != nullptr);
    auto more = MakeVertexBuffer(QuadVertices());
    DrawCallState moreState;
    SetUpDrawCall(moreState);
    moreState.GetInputAssemblerState().SetVertexBuffer(&Declaration(), more.get());
    ASSERT_TRUE(Context().Draw(moreState, PRIMITIVE_TRIANGLE_STRIP, 0, 4));
    ASSERT_TRUE(Context().Draw(state, PRIMITIVE_TRIANGLE_STRIP, 0, 4));
    RasterStateDesc backCulling;
    backCulling.m_CullMode = GL_BACK;
    const RasterState culled(backCulling);
    const std::vector<std::string> drawOnly = {"glDrawArrays"};

    const std::vector<DrawCase> cases = {
        {"the same state", [] {}, drawOnly},
        {"back-face culling", [&] { state.GetRenderPipelineState().m_pRasterState = &culled; },
         {"glEnable", "glCullFace", "glDisable", "glLineWidth", "glDrawArrays"}},
        {"culling again", [] {}, drawOnly},
        {"a scissor rectangle", [&] { state.GetOutputMergerState().m_ScissorRects.assign(1, ScissorRect{0, 0, 8, 8}); },
         {"glEnable", "glScissor", "glDrawArrays"}},
        {"the same rectangle", [] {}, drawOnly},
        {"no scissor", [&] { state.GetOutputMergerState().m_ScissorRects.clear(); }, {"glDisable", "glDrawArrays"}},
        {"another viewport", [&] { state.GetOutputMergerState().m_Viewports[0].m_Width = 16; },
         {"glViewport", "glDrawArrays"}},
        {"no culling again", [&] { state.GetRenderPipelineState().m_pRasterState = &m_noCulling; },
         {"glDisable", "glDisable", "glLineWidth", "glDrawArrays"}},
        {"another depth range", [&] { state.GetOutputMergerState().m_Viewports[0].m_MinDepth = 0.25f; },
         {"glDepthRangef", "glDrawArrays"}},
        {"another program", [&] { state.GetRenderPipelineState().m_pShaderProgram = other.get(); },
         {"glUseProgram", "glDrawArrays"}},
        {"the first program", [&] { state.GetRenderPipelineState().m_pShaderProgram = m_program.get(); },
         {"glUseProgram", "glDrawArrays"}},
        {"another buffer's VAO",
         [&] { state.GetInputAssemblerState().SetVertexBuffer(&Declaration(), more.get()); },
         {"glBindVertexArray", "glDrawArrays"}},
        {"the first buffer's VAO",
         [&] { state.GetInputAssemblerState().SetVertexBuffer(&Declaration(), vertices.get()); },
         {"glBindVertexArray", "glDrawArrays"}},
        {"unchanged at last", [] {}, drawOnly},
    };
    ExpectDrawCalls(state, cases);
}

// A draw skips comparing a state object it applied last while the object has
// not been given a new description: a new description, a description with a
// NaN field (unequal to itself, so applied on every draw as ever) and a reset
// cache still reach GL with exactly their calls.
TEST_F(DrawTest, StateObjectsGivenNewDescriptionsReachGLAgain)
{
    auto vertices = MakeVertexBuffer(QuadVertices());
    DrawCallState state;
    SetUpDrawCall(state);
    state.GetInputAssemblerState().SetVertexBuffer(&Declaration(), vertices.get());
    RasterState raster(RasterStateDesc::NoCulling());
    BlendState blend;
    state.GetRenderPipelineState().m_pRasterState = &raster;
    state.GetRenderPipelineState().m_pBlendState = &blend;
    ASSERT_TRUE(Context().Draw(state, PRIMITIVE_TRIANGLE_STRIP, 0, 4));
    RasterStateDesc backCulling;
    backCulling.m_CullMode = GL_BACK;
    RasterStateDesc nanOffset = backCulling;
    nanOffset.m_PolygonOffsetFactor = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::string> drawOnly = {"glDrawArrays"};
    const std::vector<std::string> rasterCulled = {"glEnable", "glCullFace", "glDisable", "glLineWidth", "glDrawArrays"};
    const std::vector<std::string> rasterNan = {"glEnable", "glCullFace", "glEnable", "glPolygonOffset", "glLineWidth",
                                                "glDrawArrays"};

    const std::vector<DrawCase> cases = {
        {"unchanged", [] {}, drawOnly},
        {"the raster object culling back faces", [&] { raster.SetDesc(backCulling); }, rasterCulled},
        {"unchanged again", [] {}, drawOnly},
        {"the same description given again", [&] { raster.SetDesc(backCulling); }, drawOnly},
        {"a NaN polygon offset", [&] { raster.SetDesc(nanOffset); }, rasterNan},
        {"the NaN offset drawn again", [] {}, rasterNan},
        {"back to a plain description", [&] { raster.SetDesc(backCulling); },
         {"glEnable", "glCullFace", "glDisable", "glLineWidth", "glDrawArrays"}},
        {"the blend object blending", [&] { blend.SetDesc(BlendStateDesc::AlphaOver()); },
         {"glDisable", "glEnable", "glBlendFuncSeparate", "glBlendEquationSeparate", "glColorMask", "glDrawArrays"}},
        {"blending again", [] {}, drawOnly},
        // Everything again: the vertex-array object, blend, depth-stencil,
        // raster, program and viewport.
        {"a reset cache", [&] { Immediate().ApplyDefaultState(true); },
         {"glBindVertexArray", "glDisable", "glEnable", "glBlendFuncSeparate", "glBlendEquationSeparate", "glColorMask",
          "glDisable", "glDisable", "glDepthMask", "glDepthFunc", "glDisable", "glEnable", "glCullFace", "glDisable",
          "glLineWidth", "glUseProgram", "glViewport", "glDrawArrays"}},
        {"unchanged at last", [] {}, drawOnly},
    };
    ExpectDrawCalls(state, cases);
}

// One primitive mode and what a draw of six vertices of it counts.
struct ModeCase {
    PrimitiveType m_mode;
    uint32_t m_triangles;
    uint32_t m_lines;
};

constexpr ModeCase MODES[] = {
    {PRIMITIVE_POINTS, 0, 0},         {PRIMITIVE_LINES, 0, 3},          {PRIMITIVE_LINE_STRIP, 0, 5},
    {PRIMITIVE_LINE_LOOP, 0, 0},      {PRIMITIVE_TRIANGLES, 2, 0},      {PRIMITIVE_TRIANGLE_STRIP, 4, 0},
    {PRIMITIVE_TRIANGLE_FAN, 0, 0},
};
constexpr uint32_t NUM_MODES = sizeof(MODES) / sizeof(MODES[0]);

// Six vertices zigzagging across cell `column` of row `row` (0 top), each
// its own colour.
std::vector<ColourVertex> CellVertices(uint32_t column, uint32_t row)
{
    static constexpr float CORNERS[6][2] = {{0.1f, 0.1f}, {0.3f, 0.9f}, {0.5f, 0.1f},
                                            {0.7f, 0.9f}, {0.9f, 0.1f}, {0.9f, 0.9f}};
    static constexpr uint8_t COLOURS[6][4] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                                              {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};
    const float width = 2.0f / static_cast<float>(NUM_MODES);
    std::vector<ColourVertex> vertices;
    for (uint32_t i = 0; i < 6; ++i) {
        ColourVertex vertex{};
        vertex.m_x = -1.0f + width * (static_cast<float>(column) + CORNERS[i][0]);
        vertex.m_y = (row == 0 ? 0.0f : -1.0f) + CORNERS[i][1];
        memcpy(vertex.m_rgba, COLOURS[i], 4);
        vertices.push_back(vertex);
    }
    return vertices;
}

class PrimitiveModeTest : public DrawTest {
protected:
    PrimitiveModeTest() : DrawTest(4.0f) {}
};

TEST_F(PrimitiveModeTest, EveryModeDrawsAsItsReferenceShowsIndexedOrNot)
{
    std::vector<ColourVertex> top;
    std::vector<ColourVertex> bottom;
    // Ten indices the indexed draws must skip: 40 bytes of 32-bit indices.
    std::vector<uint32_t> indices(10, 0);
    for (uint32_t column = 0; column < NUM_MODES; ++column) {
        const std::vector<ColourVertex> upper = CellVertices(column, 0);
        const std::vector<ColourVertex> lower = CellVertices(column, 1);
        top.insert(top.end(), upper.begin(), upper.end());
        bottom.insert(bottom.end(), lower.begin(), lower.end());
        for (uint32_t i = 0; i < 6; ++i) {
            indices.push_back(column * 6 + i);
        }
    }
    auto topBuffer = MakeVertexBuffer(top);
    auto bottomBuffer = MakeVertexBuffer(bottom);
    auto indexBuffer = MakeIndexBuffer(indices, GL_UNSIGNED_INT);
    EXPECT_EQ(indexBuffer->GetCount(), 10u + 6u * NUM_MODES);

    DrawCallState state;
    SetUpDrawCall(state);
    for (uint32_t column = 0; column < NUM_MODES; ++column) {
        state.GetInputAssemblerState().SetVertexBuffer(&Declaration(), topBuffer.get());
        state.GetInputAssemblerState().SetIndexBuffer(nullptr);
        ASSERT_TRUE(Context().Draw(state, MODES[column].m_mode, column * 6, 6));
        state.GetInputAssemblerState().SetVertexBuffer(&Declaration(), bottomBuffer.get());
        state.GetInputAssemblerState().SetIndexBuffer(indexBuffer.get());
        ASSERT_TRUE(Context().DrawIndexed(state, MODES[column].m_mode, 6, 10 + column * 6));
    }
    EXPECT_TRUE(golden::MatchesGolden("render/primitive-modes", ReadDrawable()));
    // The two rows draw the same shapes.
    const golden::Image image = ReadDrawable();
    const size_t half = image.m_rgba.size() / 2;
    EXPECT_TRUE(std::equal(image.m_rgba.begin(), image.m_rgba.begin() + half, image.m_rgba.begin() + half));

    uint32_t triangles = 0;
    uint32_t lines = 0;
    for (const ModeCase& mode : MODES) {
        triangles += 2 * mode.m_triangles;
        lines += 2 * mode.m_lines;
    }
    EXPECT_EQ(Stats().m_DrawCalls, 2 * NUM_MODES);
    EXPECT_EQ(Stats().m_Triangles, triangles);
    EXPECT_EQ(Stats().m_Lines, lines);
}

TEST_F(DrawTest, EachModeNeedsTheVerticesOfOnePrimitive)
{
    auto vertices = MakeVertexBuffer(QuadVertices());
    DrawCallState state;
    SetUpDrawCall(state);
    state.GetInputAssemblerState().SetVertexBuffer(&Declaration(), vertices.get());
    const std::pair<PrimitiveType, uint32_t> minimums[] = {
        {PRIMITIVE_POINTS, 1}, {PRIMITIVE_LINES, 2}, {PRIMITIVE_LINE_STRIP, 2}, {PRIMITIVE_LINE_LOOP, 2},
        {PRIMITIVE_TRIANGLES, 3}, {PRIMITIVE_TRIANGLE_STRIP, 3}, {PRIMITIVE_TRIANGLE_FAN, 3},
    };
    for (const auto& [mode, minimum] : minimums) {
        SCOPED_TRACE(mode);
        EXPECT_TRUE(Context().Draw(state, mode, 0, minimum));
        EXPECT_DEATH(Context().Draw(state, mode, 0, minimum - 1), "vertexCount >= ");
    }
    EXPECT_EQ(Stats().m_Lines, 1u + 1u) << "a two-vertex line and a two-vertex strip";
}

TEST_F(DrawTest, MultiDrawsIssueOneDrawPerRangeAndNoneForNoRanges)
{
    auto vertices = MakeVertexBuffer(QuadVertices());
    auto indices = MakeIndexBuffer(std::vector<uint8_t>{0, 1, 2, 2, 1, 3}, GL_UNSIGNED_BYTE);
    DrawCallState state;
    SetUpDrawCall(state);
    state.GetInputAssemblerState().SetVertexBuffer(&Declaration(), vertices.get());
    state.GetInputAssemblerState().SetIndexBuffer(indices.get());
    const uint32_t firsts[] = {0, 1};
    const uint32_t counts[] = {3, 3};
    const uint64_t offsets[] = {0, 3};
    m_recorder.Take();
    ASSERT_TRUE(Context().MultiDraw(state, PRIMITIVE_TRIANGLES, 2, firsts, counts));
    ASSERT_TRUE(Context().MultiDraw(state, PRIMITIVE_TRIANGLES, 0, firsts, counts));
    ASSERT_TRUE(Context().MultiDrawIndexed(state, PRIMITIVE_TRIANGLES, 2, counts, offsets));
    const std::vector<std::string> calls = m_recorder.Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "glDrawArrays"), 2);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "glDrawElements"), 2);
    EXPECT_EQ(Stats().m_DrawCalls, 4u);
    // The whole quad is covered: its middle shows the mix of the corners.
    EXPECT_NE(PixelAt(0.0f, 0.0f), (std::array<uint8_t, 4>{0, 0, 0, 255}));
    const uint32_t shortCounts[] = {3, 2};
    EXPECT_DEATH(Context().MultiDraw(state, PRIMITIVE_TRIANGLES, 2, firsts, shortCounts), "vertexCount\\[i\\] >= 3");
}

TEST_F(DrawTest, StatesWithTheSameBuffersShareOneVAOUntilABufferDies)
{
    auto vertices = MakeVertexBuffer(QuadVertices());
    DrawCallState first;
    DrawCallState second;
    for (DrawCallState* pState : {&first, &second}) {
        SetUpDrawCall(*pState);
        pState->GetInputAssemblerState().SetVertexBuffer(&Declaration(), vertices.get());
        ASSERT_TRUE(Context().Draw(*pState, PRIMITIVE_TRIANGLE_STRIP, 0, 4));
    }
    InputAssemblerState& a = first.GetInputAssemblerState();
    InputAssemblerState& b = second.GetInputAssemblerState();
    ASSERT_NE(a.GetVAO().get(), nullptr);
    EXPECT_EQ(a.GetVAO(), b.GetVAO());
    EXPECT_EQ(VAOManager::Instance().GetCount(), 1u);

    // An equal declaration keeps the object, another layout drops it.
    VertexDeclaration equal;
    equal.Init(COLOUR_ELEMENTS, 2);
    a.SetVertexBuffer(&equal, vertices.get());
    EXPECT_EQ(a.GetVAO(), b.GetVAO());
    const VertexElementDesc positionOnly[] = {COLOUR_ELEMENTS[0],
                                              {0, "aPad", SHADER_INPUT_FORMAT_UBYTE4, 0, VERTEX_USAGE_DUMMY, 0, 3}};
    VertexDeclaration other;
    other.Init(positionOnly, 2);
    a.SetVertexBuffer(&other, vertices.get());
    EXPECT_EQ(a.GetVAO().get(), nullptr);
    a.SetVertexBuffer(&Declaration(), vertices.get());

    // The buffer goes: the object loses its GL name but stays listed, and
    // the context falls back to the default object.
    const vmk::shared_ptr<render::VertexArrayObject> shared = b.GetVAO();
    EXPECT_EQ(Immediate().GetStateCache().m_VAO, shared->GetNativeVAO());
    vertices->Destroy();
    EXPECT_FALSE(shared->IsValid());
    EXPECT_EQ(VAOManager::Instance().Get(b), shared);
    EXPECT_EQ(Immediate().GetStateCache().m_VAO, Immediate().GetDefaultVAO().GetNativeVAO());
    EXPECT_FALSE(b.IsValidCachedState());

    // A new buffer: the next draw builds a new object.
    auto replacement = MakeVertexBuffer(QuadVertices());
    b.SetVertexBuffer(&Declaration(), replacement.get());
    ASSERT_TRUE(Context().Draw(second, PRIMITIVE_TRIANGLE_STRIP, 0, 4));
    EXPECT_TRUE(b.GetVAO()->IsValid());
    EXPECT_NE(b.GetVAO(), shared);
    EXPECT_GT(PixelAt(0.7f, 0.7f)[0], 200) << "near the white corner";
    a.Clear();
    b.Clear();
}

TEST(VAOKeyTest, KeysWithEqualHashesDifferByTheirLayout)
{
    VAOKey a;
    a.m_declHash = 7;
    a.m_layoutWords = {0, 0, 12};
    VAOKey b = a;
    EXPECT_TRUE(a == b);
    b.m_layoutWords = {1, 0, 12};
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    VAOKey c = a;
    c.m_vertexBufferNames[3] = 9;
    EXPECT_FALSE(a == c);
}

TEST_F(DrawTest, VAOsOnlyTheCacheHoldsGoAfterThirtyIdleSeconds)
{
    FrameClock& clock = FrameClock::Get();
    constexpr int64_t SECOND = 1000000000;
    clock.TickAt(SECOND);
    auto vertices = MakeVertexBuffer(QuadVertices());
    DrawCallState kept;
    SetUpDrawCall(kept);
    kept.GetInputAssemblerState().SetVertexBuffer(&Declaration(), vertices.get());
    ASSERT_TRUE(Context().Draw(kept, PRIMITIVE_TRIANGLE_STRIP, 0, 4));
    {
        // Another layout of the same buffer, dropped after its draw.
        VertexDeclaration padded;
        const VertexElementDesc elements[] = {COLOUR_ELEMENTS[0],
                                              {0, "aPad", SHADER_INPUT_FORMAT_UBYTE4, 0, VERTEX_USAGE_DUMMY, 0, 3}};
        padded.Init(elements, 2);
        DrawCallState dropped;
        SetUpDrawCall(dropped);
        dropped.GetInputAssemblerState().SetVertexBuffer(&padded, vertices.get());
        ASSERT_TRUE(Context().Draw(dropped, PRIMITIVE_TRIANGLE_STRIP, 0, 4));
    }
    ASSERT_EQ(VAOManager::Instance().GetCount(), 2u);

    clock.TickAt(30 * SECOND);
    NextFrame();
    EXPECT_EQ(VAOManager::Instance().GetCount(), 2u) << "29 seconds idle";
    clock.TickAt(32 * SECOND);
    NextFrame();
    EXPECT_EQ(VAOManager::Instance().GetCount(), 1u) << "31 seconds idle, and only the cache held it";
    clock.TickAt(120 * SECOND);
    NextFrame();
    EXPECT_EQ(VAOManager::Instance().GetCount(), 1u) << "a state still holds the other";
    kept.GetInputAssemblerState().Clear();
}

TEST_F(DrawTest, VertexDataThatDoesNotFitItsDeclarationSkipsTheDraw)
{
    RenderWarningsRecorder warnings;
    // 100 bytes are not a whole number of 16-byte vertices.
    std::vector<uint8_t> bytes(100, 0);
    VertexBuffer ragged;
    ASSERT_TRUE(ragged.Create(100, 0, bytes.data()));
    DrawCallState state;
    SetUpDrawCall(state);
    state.GetInputAssemblerState().SetVertexBuffer(&Declaration(), &ragged);
    m_recorder.Take();
    EXPECT_FALSE(Context().Draw(state, PRIMITIVE_TRIANGLES, 0, 3));
    const std::vector<std::string> calls = m_recorder.Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "glDrawArrays"), 0);
    ASSERT_EQ(warnings.Messages().size(), 1u);
    EXPECT_NE(warnings.Messages()[0].find("Vertex buffer size: 100, Vertex Stride: 16"), std::string::npos);

    // A second stream in the declaration without a buffer.
    const VertexElementDesc twoStreams[] = {COLOUR_ELEMENTS[0],
                                            {1, "aColour", SHADER_INPUT_FORMAT_UBYTE4N, 1, VERTEX_USAGE_COLOUR, 0, 2}};
    VertexDeclaration split;
    split.Init(twoStreams, 2);
    auto vertices = MakeVertexBuffer(QuadVertices());
    InputAssemblerState input;
    input.SetVertexBuffer(&split, vertices.get());
    EXPECT_FALSE(input.Prepare());
    VertexBuffer* both[] = {vertices.get(), vertices.get()};
    input.SetVertexBuffers(&split, 2, both);
    EXPECT_FALSE(input.Prepare()) << "the buffers are 64 bytes, stream 0 has a 12-byte stride";
}

// Prepare walks only the streams that hold a buffer, a cached name or a
// stride: a buffer re-created on a later stream, a cleared state's stale
// names and a declaration given a later stream are still all seen.
TEST_F(DrawTest, PrepareSeesEveryStreamInUse)
{
    RenderWarningsRecorder warnings;
    const VertexElementDesc twoStreams[] = {COLOUR_ELEMENTS[0],
                                            {1, "aColour", SHADER_INPUT_FORMAT_UBYTE4N, 1, VERTEX_USAGE_COLOUR, 0, 2}};
    VertexDeclaration split;
    ASSERT_TRUE(split.Init(twoStreams, 2));
    const std::vector<ColourVertex> quad = QuadVertices();
    std::vector<float> positions;
    std::vector<uint8_t> white(quad.size() * 4, 255);
    std::vector<uint8_t> black(quad.size() * 4, 0);
    for (const ColourVertex& vertex : quad) {
        positions.insert(positions.end(), {vertex.m_x, vertex.m_y, vertex.m_z});
    }
    const auto bytes = [](const auto& values) { return static_cast<uint32_t>(values.size() * sizeof(values[0])); };
    VertexBuffer position;
    VertexBuffer colour;
    ASSERT_TRUE(position.Create(bytes(positions), 0, positions.data()));
    ASSERT_TRUE(colour.Create(bytes(white), 0, white.data()));
    DrawCallState state;
    SetUpDrawCall(state);
    InputAssemblerState& input = state.GetInputAssemblerState();
    VertexBuffer* both[] = {&position, &colour};
    input.SetVertexBuffers(&split, 2, both);
    ASSERT_TRUE(Context().Draw(state, PRIMITIVE_TRIANGLE_STRIP, 0, 4));
    EXPECT_EQ(PixelAt(0.0f, 0.0f)[0], 255);

    // The colour buffer is made again under a new name while a black one
    // holds its old name: the draw must read the new white one.
    colour.Destroy();
    VertexBuffer blocker;
    ASSERT_TRUE(blocker.Create(bytes(black), 0, black.data()));
    ASSERT_TRUE(colour.Create(bytes(white), 0, white.data()));
    ASSERT_NE(colour.GetNativeBuffer(), blocker.GetNativeBuffer());
    ASSERT_TRUE(Context().Draw(state, PRIMITIVE_TRIANGLE_STRIP, 0, 4));
    EXPECT_EQ(input.GetCachedVertexBufferName(1), colour.GetNativeBuffer());
    EXPECT_EQ(PixelAt(0.0f, 0.0f)[0], 255) << "drawn from the re-created colour buffer";

    // Cleared, the names stay until the next Prepare drops them all.
    input.Clear();
    EXPECT_EQ(input.GetCachedVertexBufferName(1), colour.GetNativeBuffer());
    EXPECT_FALSE(input.Prepare()) << "no declaration";
    EXPECT_EQ(input.GetCachedVertexBufferName(0), 0u);
    EXPECT_EQ(input.GetCachedVertexBufferName(1), 0u);

    // One buffer fits a one-stream declaration until the declaration is
    // made again with a second stream that has no buffer.
    VertexDeclaration changing;
    const VertexElementDesc positionOnly[] = {COLOUR_ELEMENTS[0],
                                              {0, "aPad", SHADER_INPUT_FORMAT_FLOAT1, 1, VERTEX_USAGE_DUMMY, 0, 3}};
    ASSERT_TRUE(changing.Init(positionOnly, 2));
    VertexBuffer sixteen;
    ASSERT_TRUE(sixteen.Create(48, 0, positions.data()));
    input.SetVertexBuffer(&changing, &sixteen);
    EXPECT_TRUE(input.Prepare()) << "48 bytes of 16-byte vertices";
    ASSERT_TRUE(changing.Init(twoStreams, 2));
    EXPECT_FALSE(input.Prepare()) << "stream 1 has a stride and no buffer";
    input.Clear();
    blocker.Destroy();
}

TEST_F(DrawTest, ADynamicStateNeverHoldsAVAO)
{
    auto vertices = MakeVertexBuffer(QuadVertices());
    auto indices = MakeIndexBuffer(std::vector<uint16_t>{0, 1, 2}, GL_UNSIGNED_SHORT);
    DrawCallState state;
    SetUpDrawCall(state);
    InputAssemblerState& input = state.GetInputAssemblerState();
    input.SetFlags(InputAssemblerState::Flags::DYNAMIC);
    input.SetVertexBuffer(&Declaration(), vertices.get());
    EXPECT_EQ(input.GetVAO().get(), nullptr);
    input.SetIndexBuffer(indices.get());
    ASSERT_TRUE(Context().DrawIndexed(state, PRIMITIVE_TRIANGLES, 3, 0));
    EXPECT_EQ(input.GetVAO().get(), nullptr);
    EXPECT_EQ(VAOManager::Instance().GetCount(), 0u);
    EXPECT_EQ(Immediate().GetStateCache().m_GLIndexBuffer, indices->GetNativeBuffer());
}

TEST_F(DrawTest, AttributesOffTheirFormatsAlignmentAreFatal)
{
    // A one-byte dummy makes the stride 5: the float attribute of the next
    // vertex starts off its four-byte alignment.
    const VertexElementDesc odd[] = {{0, "aPosition", SHADER_INPUT_FORMAT_FLOAT1, 0, VERTEX_USAGE_POSITION, 0, 1},
                                     {0, "aPad", SHADER_INPUT_FORMAT_UBYTE1, 0, VERTEX_USAGE_DUMMY, 0, 2}};
    VertexDeclaration decl;
    decl.Init(odd, 2);
    std::vector<uint8_t> bytes(15, 0);
    VertexBuffer buffer;
    ASSERT_TRUE(buffer.Create(15, 0, bytes.data()));
    DrawCallState state;
    SetUpDrawCall(state);
    state.GetInputAssemblerState().SetFlags(InputAssemblerState::Flags::DYNAMIC);
    state.GetInputAssemblerState().SetVertexBuffer(&decl, &buffer);
    EXPECT_DEATH(Context().Draw(state, PRIMITIVE_POINTS, 0, 3), "Attribute aPosition not aligned to multiple of its size");
}

TEST_F(DrawTest, PendingClearsRunOnceAtTheNextDraw)
{
    auto vertices = MakeVertexBuffer(QuadVertices());
    DrawCallState state;
    SetUpDrawCall(state);
    state.GetInputAssemblerState().SetVertexBuffer(&Declaration(), vertices.get());
    OutputMergerState& outputMerger = state.GetOutputMergerState();
    outputMerger.m_ClearColours.push_back(Vector4(0.0f, 0.0f, 1.0f, 1.0f));
    outputMerger.m_ClearFlags = CLEAR_COLOUR;
    ASSERT_TRUE(Context().Draw(state, PRIMITIVE_TRIANGLE_STRIP, 0, 4));
    EXPECT_EQ(PixelAt(-0.9f, -0.9f), (std::array<uint8_t, 4>{0, 0, 255, 255})) << "cleared around the quad";
    EXPECT_EQ(outputMerger.m_ClearFlags, 0u);
    EXPECT_TRUE(outputMerger.m_ClearColours.empty());

    const Vector4 black(0.0f, 0.0f, 0.0f, 1.0f);
    Context().ClearColour(&black, 1);
    ASSERT_TRUE(Context().Draw(state, PRIMITIVE_TRIANGLE_STRIP, 0, 4));
    EXPECT_EQ(PixelAt(-0.9f, -0.9f), (std::array<uint8_t, 4>{0, 0, 0, 255})) << "no clear the second time";
}

TEST_F(DrawTest, PipelinesWithoutStatesOrWithConstantBuffersAreRefused)
{
    auto vertices = MakeVertexBuffer(QuadVertices());
    DrawCallState state;
    SetUpDrawCall(state);
    state.GetInputAssemblerState().SetVertexBuffer(&Declaration(), vertices.get());
    state.GetRenderPipelineState().m_ConstantBuffers.push_back({0, vertices.get()});
    EXPECT_DEATH(Context().Draw(state, PRIMITIVE_TRIANGLE_STRIP, 0, 4), "Uniform buffers are not available");
    state.GetRenderPipelineState().m_ConstantBuffers.clear();
    state.GetRenderPipelineState().m_pDepthStencilState = nullptr;
    EXPECT_DEATH(Context().Draw(state, PRIMITIVE_TRIANGLE_STRIP, 0, 4), "pDepthStencilState");
    state.SetRenderPipelineState(nullptr);
    EXPECT_DEATH(Context().Draw(state, PRIMITIVE_TRIANGLE_STRIP, 0, 4), "pBlendState");
}

} // namespace
