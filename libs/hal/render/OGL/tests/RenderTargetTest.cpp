// Render-target sets on the headless driver: framebuffers from the
// caller's textures and from their own, the depth-attachment choices per
// device, destruction (renderbuffers included) from the render thread and
// queued from another, the frame's discard set, and resolves through the
// built-in copy programs into another set and into the drawable.

#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/OGL/RenderTargetResolver_OGL.h"
#include "libs/hal/render/OGL/tests/GLTestSupport.h"
#include "libs/hal/render/RenderTargets.h"
#include "libs/hal/render/ShaderProgram.h"
#include "libs/hal/render/Texture2D.h"
#include "libs/hal/render/VertexBuffer.h"
#include "tests/support/golden/GoldenImage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace zun;
using namespace zun::render;
using namespace zun::render_testing;

class RenderTargetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_fixture.m_initialised);
        m_caches = std::make_unique<RenderStateCaches>(8, 8, 8);
        Context().Lock();
        m_savedCaps = Caps();
        ASSERT_TRUE(Context().BeginFrame());
    }
    void TearDown() override
    {
        Caps() = m_savedCaps;
        if (Immediate().IsInsideBeginEnd()) {
            Context().SetRenderTargets(nullptr);
            Context().EndFrame();
        }
        Context().Unlock();
    }

    RenderContext& Context() { return m_fixture.Context(); }
    ImmediateRenderContext& Immediate() { return m_fixture.Immediate(); }
    RenderDeviceCaps& Caps() { return m_fixture.m_device->EditDeviceCaps(); }

    std::unique_ptr<Texture2D> MakeColourTexture(uint32_t width, uint32_t height)
    {
        auto texture = std::make_unique<Texture2D>();
        TextureDesc desc;
        desc.m_Width = width;
        desc.m_Height = height;
        desc.m_Format = FORMAT_RGBA8;
        desc.m_RenderTarget = true;
        EXPECT_TRUE(texture->Create(desc, nullptr, 0));
        return texture;
    }
    static GLint RenderbufferFormat(uint32_t name)
    {
        GLint format = 0;
        glBindRenderbuffer(GL_RENDERBUFFER, name);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
        return format;
    }
    uint64_t RenderbufferBytes()
    {
        return m_fixture.m_device->GetGPUMemoryZoneMonitor().GetZoneObjectBytes("RootZone", "Texture2D");
    }

    RenderFixture m_fixture{4.0f};
    std::unique_ptr<RenderStateCaches> m_caches;
    RenderDeviceCaps m_savedCaps;
};

TEST_F(RenderTargetTest, TheDepthAttachmentFollowsTheDevice)
{
    struct Row {
        const char* m_name;
        bool m_depthTextures;
        bool m_packed;
        uint32_t m_depthBits;
        uint32_t m_stencilBits;
        // An owned depth texture of this format, or renderbuffers.
        TextureFormat m_textureFormat;
        GLint m_depthRenderbuffer;
        GLint m_stencilRenderbuffer;
        uint64_t m_renderbufferBytes;
    };
    const Row rows[] = {
        {"depth texture, 24", true, false, 24, 0, FORMAT_D24X8, 0, 0, 0},
        {"depth texture, 24 + 8", true, false, 24, 8, FORMAT_D24S8, 0, 0, 0},
        {"depth texture, 16", true, false, 16, 0, FORMAT_D16, 0, 0, 0},
        // Without depth textures a 16-bit renderbuffer, whatever the request.
        {"no depth textures, 24", false, false, 24, 0, FORMAT_UNKNOWN, GL_DEPTH_COMPONENT16, 0, 256 * 128 * 4},
        {"no depth textures, 24 + 8", false, false, 24, 8, FORMAT_UNKNOWN, GL_DEPTH_COMPONENT16, GL_STENCIL_INDEX8,
         256 * 128 * 5},
        // The packed renderbuffer only when depth textures fail but the
        // device has packed depth-stencil.
        {"packed, 24 + 8", false, true, 24, 8, FORMAT_UNKNOWN, GL_DEPTH24_STENCIL8_OES, 0, 256 * 128 * 4},
        // Stencil alone: a stencil renderbuffer, also with depth textures.
        {"stencil only", true, false, 0, 8, FORMAT_UNKNOWN, 0, GL_STENCIL_INDEX8, 256 * 128},
    };
    const auto colour = MakeColourTexture(256, 128);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.m_name);
        Caps().m_DepthTextures = row.m_depthTextures;
        Caps().m_DepthStencilTextures = row.m_packed;
        Caps().m_PackedDepthStencil = row.m_packed;
        const uint64_t before = RenderbufferBytes();
        RenderTargets targets;
        targets.SetName("depth");
        const bool created =
            targets.CreateFromTexturesWithDepthBuffer({colour.get()}, row.m_depthBits, row.m_stencilBits, 0, 0, 0);
        if (!created) {
            // Drivers may refuse separate depth and stencil renderbuffers
            // (this one does): the set is then left empty, nothing leaks.
            ASSERT_NE(row.m_stencilRenderbuffer, 0) << "only separate stencil may be refused";
            EXPECT_EQ(targets.GetFBO(), 0u);
            EXPECT_EQ(targets.GetDepthRenderbuffer(), 0u);
            EXPECT_EQ(targets.GetStencilRenderbuffer(), 0u);
            EXPECT_FALSE(targets.HasColourTargets());
            EXPECT_EQ(RenderbufferBytes(), before);
            continue;
        }
        EXPECT_EQ(targets.GetWidth(), 256u);
        const Texture* pDepth = targets.GetDepthStencilTargetTexture();
        if (row.m_textureFormat != FORMAT_UNKNOWN) {
            ASSERT_NE(pDepth, nullptr);
            EXPECT_TRUE(targets.OwnsDepthStencilTexture());
            EXPECT_EQ(pDepth->GetDesc().m_Format, row.m_textureFormat);
            EXPECT_EQ(pDepth->GetDesc().m_Width, 256u);
            EXPECT_EQ(pDepth->GetDesc().m_Height, 128u);
        } else {
            EXPECT_EQ(pDepth, nullptr);
        }
        EXPECT_EQ(targets.GetDepthRenderbuffer() != 0, row.m_depthRenderbuffer != 0);
        if (row.m_depthRenderbuffer != 0) {
            EXPECT_EQ(RenderbufferFormat(targets.GetDepthRenderbuffer()), row.m_depthRenderbuffer);
        }
        EXPECT_EQ(targets.GetStencilRenderbuffer() != 0, row.m_stencilRenderbuffer != 0);
        if (row.m_stencilRenderbuffer != 0) {
            EXPECT_EQ(RenderbufferFormat(targets.GetStencilRenderbuffer()), row.m_stencilRenderbuffer);
        }
        EXPECT_EQ(RenderbufferBytes() - before, row.m_renderbufferBytes);
        EXPECT_TRUE(targets.HasDepthTarget());

        // Destroying deletes the renderbuffers by the names it kept (a
        // reset used to leak them) and forgets their memory.
        const uint32_t depthName = targets.GetDepthRenderbuffer();
        const uint32_t stencilName = targets.GetStencilRenderbuffer();
        const uint32_t fbo = targets.GetFBO();
        targets.Destroy();
        EXPECT_EQ(targets.GetFBO(), 0u);
        EXPECT_FALSE(glIsFramebuffer(fbo));
        EXPECT_FALSE(depthName != 0 && glIsRenderbuffer(depthName));
        EXPECT_FALSE(stencilName != 0 && glIsRenderbuffer(stencilName));
        EXPECT_EQ(RenderbufferBytes(), before);
        EXPECT_FALSE(targets.HasDepthTarget());
    }
}

TEST_F(RenderTargetTest, OwnColourTargetsAndTheirArgumentChecks)
{
    RenderTargets depthOnly;
    ASSERT_TRUE(depthOnly.CreateColourTarget(32, 16, FORMAT_UNKNOWN, false, false, 16, 0, 0));
    EXPECT_FALSE(depthOnly.HasColourTargets());
    EXPECT_TRUE(depthOnly.HasDepthTarget());

    RenderTargets targets;
    targets.SetName("own");
    ASSERT_TRUE(targets.CreateColourTarget(32, 16, FORMAT_RGBA8, false, false, 24, 8, 0));
    ASSERT_TRUE(targets.HasColourTargets());
    EXPECT_TRUE(targets.OwnsColourTexture());
    EXPECT_EQ(targets.GetColourTargetTextures()[0]->GetDesc().m_Width, 32u);
    EXPECT_TRUE(targets.GetColourTargetTextures()[0]->GetDesc().m_RenderTarget);

    EXPECT_DEATH(targets.CreateColourTarget(32, 16, FORMAT_RGBA8, false, false, 0, 0, 0),
                 "m_FBO == 0 && m_renderThreadColourTargetTextures.empty\\(\\)");
    targets.Destroy();
    EXPECT_TRUE(targets.CreateColourTarget(8, 8, FORMAT_RGBA8, false, false, 0, 0,
                                           RenderTargets::IMMUTABLE_RENDER_TARGET));
    EXPECT_DEATH(targets.CreateColourTarget(8, 8, FORMAT_RGBA8, false, false, 0, 0, 0),
                 "IMMUTABLE_RENDER_TARGET\\) == 0");

    RenderTargets bad;
    EXPECT_DEATH(bad.CreateColourTarget(0, 16, FORMAT_RGBA8, false, false, 0, 0, 0),
                 "Attempting to create zero-sized render target");
    EXPECT_DEATH(bad.CreateColourTarget(16, 16, FORMAT_RGBA8, false, false, 12, 0, 0),
                 "depthBits must be either 0, 16, 24 or 32");
    EXPECT_DEATH(bad.CreateColourTarget(16, 16, FORMAT_RGBA8, false, false, 0, 4, 0),
                 "stencilBits must be either 0 or 8");
}

TEST_F(RenderTargetTest, BoundSetsJoinTheDiscardSetUntilTheFrameEnds)
{
    const auto colour = MakeColourTexture(16, 16);
    RenderTargets discarded;
    ASSERT_TRUE(discarded.CreateFromTextures({colour.get()}, nullptr, 0, 0, 0));
    RenderTargets kept;
    const auto other = MakeColourTexture(16, 16);
    ASSERT_TRUE(kept.CreateFromTextures({other.get()}, nullptr, 0, 0, RenderTargets::NO_DISCARD));

    const uint32_t before = RenderTargets::GetDiscardSetSize();
    Context().SetRenderTargets(&discarded);
    EXPECT_EQ(Immediate().GetStateCache().m_RenderTargetsFBO, discarded.GetFBO());
    Context().SetRenderTargets(&kept);
    EXPECT_EQ(RenderTargets::GetDiscardSetSize(), before + 1);
    Context().SetRenderTargets(nullptr);
    Context().EndFrame();
    EXPECT_EQ(RenderTargets::GetDiscardSetSize(), 0u);
    ASSERT_TRUE(Context().BeginFrame());

    // A destroyed set leaves the discard set at once.
    Context().SetRenderTargets(&discarded);
    discarded.Destroy();
    EXPECT_EQ(RenderTargets::GetDiscardSetSize(), 0u);
    EXPECT_EQ(Immediate().GetStateCache().m_RenderTargetsFBO, Immediate().GetFrameBuffer())
        << "the bound framebuffer was unbound before it was deleted";
}

TEST_F(RenderTargetTest, AnotherThreadCreatesThroughTheRenderThreadAndQueuesDestruction)
{
    // The render thread here is the test's thread, which must run what the
    // worker hands it while the worker waits.
    const auto colour = MakeColourTexture(16, 16);
    vmk::shared_ptr<RenderTargets> targets = RenderTargets::MakeShared();
    std::atomic<bool> created{false};
    std::atomic<bool> returned{false};
    std::atomic<bool> proceed{false};
    std::thread worker([&]() {
        created = targets->CreateFromTextures({colour.get()}, nullptr, 0, 0, 0);
        EXPECT_TRUE(targets->HasColourTargets()) << "the worker's view is filled once creation returns";
        returned = true;
        // The render thread stops draining before the destruction is queued.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!proceed && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        targets->Destroy();
        EXPECT_FALSE(targets->HasColourTargets());
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!returned && std::chrono::steady_clock::now() < deadline) {
        Context().ExecutePendingCommands();
        std::this_thread::yield();
    }
    proceed = true;
    worker.join();
    ASSERT_TRUE(created);
    const uint32_t fbo = targets->GetFBO();
    EXPECT_NE(fbo, 0u) << "the GL part of the destruction waits for the render thread";
    Context().ExecutePendingCommands();
    EXPECT_EQ(targets->GetFBO(), 0u);
    EXPECT_FALSE(glIsFramebuffer(fbo));
}

// Draws a red-green gradient quad into a 32 x 16 colour target (with a
// depth texture), then resolves it.
class ResolveTest : public RenderTargetTest {
protected:
    void DrawIntoTarget(RenderTargets& targets)
    {
        static const VertexElementDesc ELEMENTS[] = {
            {0, "aPosition", SHADER_INPUT_FORMAT_FLOAT2, 0, VERTEX_USAGE_POSITION, 0, 1},
        };
        const std::string vertex = ShaderUtils::WriteShaderPreamble(GL_VERTEX_SHADER, {}).c_str() +
                                   std::string("attribute vec2 aPosition;\nvarying vec2 vPos;\n"
                                               "void main() { vPos = aPosition * 0.5 + 0.5;"
                                               " gl_Position = vec4(aPosition, 0.5, 1.0); }\n");
        const std::string pixel = ShaderUtils::WriteShaderPreamble(GL_FRAGMENT_SHADER, {}).c_str() +
                                  std::string("varying vec2 vPos;\n"
                                              "void main() { gl_FragColor = vec4(vPos.x, vPos.y, 0.25, 1.0); }\n");
        m_program = std::make_unique<ShaderProgram>("gradient");
        ASSERT_TRUE(m_program->Create(vertex.c_str(), pixel.c_str(), ELEMENTS, 1, 0));
        static const float QUAD[8] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
        m_quad = std::make_unique<VertexBuffer>();
        ASSERT_TRUE(m_quad->Create(sizeof(QUAD), 0, QUAD));

        DrawCallState state;
        RenderPipelineState& pipeline = state.GetRenderPipelineState();
        pipeline.m_pShaderProgram = m_program.get();
        pipeline.m_pRasterState = &m_noCulling;
        OutputMergerState& outputMerger = state.GetOutputMergerState();
        outputMerger.SetRenderTargets(&targets);
        Viewport viewport;
        viewport.m_Width = 32;
        viewport.m_Height = 16;
        outputMerger.m_Viewports.assign(1, viewport);
        outputMerger.m_ClearFlags = CLEAR_COLOUR | CLEAR_DEPTH;
        outputMerger.m_ClearColours.assign(1, Vector4(0.0f, 0.0f, 0.0f, 1.0f));
        state.GetInputAssemblerState().SetVertexBuffer(&m_program->GetVertexDeclaration(), m_quad.get());
        ASSERT_TRUE(Context().Draw(state, PRIMITIVE_TRIANGLE_STRIP, 0, 4));
    }
    static RasterStateDesc NoCullingDesc()
    {
        RasterStateDesc desc;
        desc.m_CullMode = 0;
        return desc;
    }

    std::unique_ptr<ShaderProgram> m_program;
    std::unique_ptr<VertexBuffer> m_quad;
    RasterState m_noCulling{NoCullingDesc()};
};

TEST_F(ResolveTest, AColourTargetResolvesIntoTheDrawableAndIntoAnotherTarget)
{
    ASSERT_TRUE(Immediate().GetResolver()->HasPrograms());
    RenderTargets source;
    ASSERT_TRUE(source.CreateColourTarget(32, 16, FORMAT_RGBA8, false, false, 24, 0, 0));
    DrawIntoTarget(source);

    // Into the drawable (256 x 128 here): the copy stretches over it.
    Context().ResolveRenderTargets(nullptr, RESOLVE_COLOUR);
    Context().SetRenderTargets(nullptr);
    EXPECT_TRUE(golden::MatchesGolden("render/resolve-colour",
                                      golden::ReadFramebuffer(0, 0, m_fixture.m_desc.m_Width,
                                                              m_fixture.m_desc.m_Height),
                                      3));

    // Into a set of the same size, colour and depth: the destination is
    // cleared and filled, and joins the discard set.
    RenderTargets destination;
    ASSERT_TRUE(destination.CreateColourTarget(32, 16, FORMAT_RGBA8, false, false, 24, 8, 0));
    Context().SetRenderTargets(&source);
    Context().ResolveRenderTargets(&destination, RESOLVE_COLOUR | RESOLVE_DEPTH);
    Context().SetRenderTargets(&destination);
    const std::array<uint8_t, 4> corner = ReadPixel(31, 15);
    EXPECT_GT(corner[0], 240);
    EXPECT_GT(corner[1], 240);
    EXPECT_NEAR(corner[2], 64, 2);
    const std::array<uint8_t, 4> origin = ReadPixel(0, 0);
    EXPECT_LT(origin[0], 16);
    EXPECT_LT(origin[1], 16);

    EXPECT_DEATH(Context().ResolveRenderTargets(nullptr, RESOLVE_DEPTH), "no depth texture to resolve into");
}

TEST(ResolveProgramTest, TheMaskAndTheSourcesChooseTheProgram)
{
    using R = RenderTargetResolver;
    struct Row {
        uint32_t m_mask;
        bool m_colourMS;
        bool m_depthMS;
        bool m_downsample;
        R::Program m_program;
    };
    const uint32_t both = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
    const Row rows[] = {
        {both, false, false, false, R::COLOUR_DEPTH_COPY},
        {both, false, false, true, R::COLOUR_DEPTH_DOWNSAMPLE_COPY},
        {both, true, true, false, R::COLOUR_DEPTH_MS_COPY},
        {both, true, true, true, R::COLOUR_DEPTH_DOWNSAMPLE_MS_COPY},
        {both, true, false, false, R::COLOUR_DEPTH_COPY},
        {GL_DEPTH_BUFFER_BIT, false, false, false, R::DEPTH_COPY},
        {GL_DEPTH_BUFFER_BIT, false, false, true, R::DEPTH_DOWNSAMPLE_COPY},
        {GL_DEPTH_BUFFER_BIT, false, true, false, R::DEPTH_MS_COPY},
        {GL_DEPTH_BUFFER_BIT, false, true, true, R::DEPTH_DOWNSAMPLE_MS_COPY},
        {GL_COLOR_BUFFER_BIT, false, false, true, R::COLOUR_COPY},
        {GL_COLOR_BUFFER_BIT, true, false, false, R::COLOUR_MS_COPY},
        {GL_COLOR_BUFFER_BIT | ImmediateRenderContext::RESOLVE_NO_BLIT, false, false, false, R::COLOUR_COPY},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(R::SelectProgram(row.m_mask, row.m_colourMS, row.m_depthMS, true, true, row.m_downsample),
                  row.m_program)
            << "mask " << row.m_mask << " ms " << row.m_colourMS << row.m_depthMS << " down " << row.m_downsample;
    }
    EXPECT_DEATH(R::SelectProgram(GL_STENCIL_BUFFER_BIT, false, false, true, true, false),
                 "Attempting to resolve unsupported texture format");

    // The copy texts: lines padded to their width, the quad mapped from
    // texture coordinates to the clip square.
    const std::string vertex = R::GetVertexSource();
    EXPECT_EQ(vertex.size(), 10u * 72u);
    EXPECT_NE(vertex.find("gl_Position = vec4(aTexCoord * 2.0 - 1.0, 0.0, 1.0);"), std::string::npos);
    EXPECT_EQ(std::string(R::GetFragmentSource(R::COLOUR_COPY)).size(), 8u * 72u);
    EXPECT_NE(std::string(R::GetFragmentSource(R::DEPTH_DOWNSAMPLE_COPY)).find("uViewportLookupScale"),
              std::string::npos);
}

} // namespace
