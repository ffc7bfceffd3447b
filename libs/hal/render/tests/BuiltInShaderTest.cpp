// The built-in utility programs and RenderToTexture on the headless driver:
// a PNG decoded and drawn into a pixel rectangle of a render target, then
// resolved onto the drawable, against its reference image.

#include "libs/hal/render/BuiltInShaderLibrary.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/HALTextures.h"
#include "libs/hal/render/RenderStateValues.h"
#include "libs/hal/render/RenderTargets.h"
#include "libs/hal/render/RenderToTexture.h"
#include "libs/hal/render/Texture2D.h"
#include "libs/hal/render/VertexBuffer.h"
#include "libs/hal/render/tests/RenderFixture.h"
#include "libs/image/DecodePNG.h"
#include "tests/support/golden/GoldenImage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace zun;
using namespace zun::render;
using namespace zun::render_testing;

constexpr float IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

class BuiltInShaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_fixture.m_initialised);
        m_caches = std::make_unique<RenderStateCaches>(8, 8, 8);
        Context().Lock();
        m_library = std::make_unique<BuiltInShaderLibrary>();
        ASSERT_TRUE(Context().BeginFrame());
    }
    void TearDown() override
    {
        if (Context().IsInsideFrame()) {
            Context().SetRenderTargets(nullptr);
            Context().EndFrame();
        }
        m_library = nullptr;
        Context().Unlock();
    }
    RenderContext& Context() { return m_fixture.Context(); }

    RenderFixture m_fixture{2.0f};
    std::unique_ptr<RenderStateCaches> m_caches;
    std::unique_ptr<BuiltInShaderLibrary> m_library;
};

TEST_F(BuiltInShaderTest, APNGDrawnIntoAPixelRectangleOfARenderTarget)
{
    ASSERT_TRUE(m_library->AreProgramsReady());
    // Any PNG does: a reference image of the texture tests.
    std::ifstream file(std::string(ZUN_FIXTURES_DIR) + "/render/texture-rgba8.png", std::ios::binary);
    const std::vector<uint8_t> png((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    RGBAImage image;
    ASSERT_TRUE(DecodePNG(image, png));
    Texture2D texture;
    ASSERT_TRUE(CreateHALTexture2D(texture, image.GetWidth(), image.GetHeight(), image.GetPixels(), 1,
                                   image.GetByteSize(), false, false, false, HAL_FORMAT_RGBA8));

    RenderTargets target;
    ASSERT_TRUE(target.CreateColourTarget(128, 64, FORMAT_RGBA8, false, false, 0, 0, 0));
    DrawCallState state;
    state.GetRenderPipelineState().m_pDepthStencilState =
        &m_fixture.m_states->GetDepthStencilState(CommonRenderStates::DEPTH_STENCIL_DISABLED);
    OutputMergerState& outputMerger = state.GetOutputMergerState();
    outputMerger.SetRenderTargets(&target);
    Viewport full;
    full.m_Width = 128;
    full.m_Height = 64;
    outputMerger.m_Viewports.assign(1, full);
    outputMerger.m_ClearFlags = CLEAR_COLOUR;
    outputMerger.m_ClearColours.assign(1, Vector4(0.1f, 0.1f, 0.3f, 1.0f));

    // Whole target at half size by the world matrix, then the image again
    // into a rectangle at the top right.
    ShaderProgram& program = BuiltInShaderLibrary::GetTextureProgram();
    const float half[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, -0.5f, 0, 0, 1};
    program.Bind(Context());
    program.SetMatrices(BuiltInShaderLibrary::WORLD_MATRIX, 1, half);
    program.SetMatrices(BuiltInShaderLibrary::VIEW_PROJECTION_MATRIX, 1, IDENTITY);
    RenderToTextureState drawer;
    ASSERT_TRUE(RenderToTexture(drawer, Context(), state, texture));
    const PixelRect rect{80, 40, 32, 16};
    ASSERT_TRUE(RenderToTexture(drawer, Context(), state, texture, &rect));

    Context().SetRenderTargets(&target);
    Context().ResolveRenderTargets(nullptr, RESOLVE_COLOUR);
    Context().SetRenderTargets(nullptr);
    EXPECT_TRUE(golden::MatchesGolden(
        "render/render-to-texture", golden::ReadFramebuffer(0, 0, m_fixture.m_desc.m_Width, m_fixture.m_desc.m_Height),
        3));

    Texture2D empty;
    EXPECT_FALSE(RenderToTexture(drawer, Context(), state, empty)) << "an uncreated texture draws nothing";
}

TEST_F(BuiltInShaderTest, TheVertexColourProgramDrawsItsVertices)
{
    const VertexColourVertex triangle[3] = {
        {-1.0f, -1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f},
        {1.0f, -1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f},
        {-1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f},
    };
    VertexBuffer buffer;
    ASSERT_TRUE(buffer.Create(sizeof(triangle), 0, triangle));
    ShaderProgram& program = BuiltInShaderLibrary::GetVertexColourProgram();
    program.Bind(Context());
    program.SetMatrices(BuiltInShaderLibrary::WORLD_MATRIX, 1, IDENTITY);
    program.SetMatrices(BuiltInShaderLibrary::VIEW_PROJECTION_MATRIX, 1, IDENTITY);
    DrawCallState state;
    state.GetRenderPipelineState().m_pShaderProgram = &program;
    state.GetRenderPipelineState().m_pDepthStencilState =
        &m_fixture.m_states->GetDepthStencilState(CommonRenderStates::DEPTH_STENCIL_DISABLED);
    RasterStateDesc noCulling;
    noCulling.m_CullMode = 0;
    RasterState raster(noCulling);
    state.GetRenderPipelineState().m_pRasterState = &raster;
    Viewport full;
    full.m_Width = static_cast<int32_t>(m_fixture.m_desc.m_Width);
    full.m_Height = static_cast<int32_t>(m_fixture.m_desc.m_Height);
    state.GetOutputMergerState().m_Viewports.assign(1, full);
    state.GetInputAssemblerState().SetVertexBuffer(&program.GetVertexDeclaration(), &buffer);
    ASSERT_TRUE(Context().Draw(state, PRIMITIVE_TRIANGLES, 0, 3));
    EXPECT_EQ(ReadPixel(2, 2), (std::array<uint8_t, 4>{255, 0, 0, 255}));

    m_library = nullptr;
    EXPECT_DEATH(BuiltInShaderLibrary::GetTextureProgram(), "No singleton at");
}

} // namespace
