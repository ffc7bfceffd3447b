#include "libs/hal/render/OGL/tests/GLTestSupport.h"
#include "libs/hal/render/OutputMergerState.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace zun;
using namespace zun::render_testing;

using Calls = std::vector<std::string>;

GLint GetInteger(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// A frame in progress on the fixture's context, with the GL calls recorded.
class StateCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_fixture.m_initialised);
        Context().Lock();
        ASSERT_TRUE(Context().BeginFrame());
        m_recorder.Take();
    }
    void TearDown() override
    {
        if (Immediate().IsInsideBeginEnd()) {
            Context().EndFrame();
        }
        Context().Unlock();
    }

    RenderContext& Context() { return m_fixture.Context(); }
    ImmediateRenderContext& Immediate() { return m_fixture.Immediate(); }
    const GLStateCache& Cache() { return Immediate().GetStateCache(); }
    const CommonRenderStates& States() { return *m_fixture.m_states; }
    bool DepthClamp() { return m_fixture.m_device->GetDeviceCaps().m_DepthClamp; }

    // The GL calls of applying a depth-stencil description.
    Calls DepthStencilCalls(bool stencil)
    {
        Calls calls{"glEnable"};
        if (DepthClamp()) {
            calls.push_back("glDisable");
        }
        calls.insert(calls.end(), {"glDepthMask", "glDepthFunc"});
        if (stencil) {
            calls.insert(calls.end(), {"glEnable", "glStencilMask", "glStencilFuncSeparate", "glStencilOpSeparate",
                                       "glStencilFuncSeparate", "glStencilOpSeparate"});
        } else {
            calls.push_back("glDisable");
        }
        return calls;
    }

    RenderFixture m_fixture;
    GLCallRecorder m_recorder;
};

TEST_F(StateCacheTest, UnchangedStatesReachNoGLAndChangedOnesReachItOnce)
{
    DepthStencilStateDesc stencilRef;
    stencilRef.m_StencilRef = 1;
    const DepthStencilState otherRef(stencilRef);
    RasterStateDesc backCulling;
    backCulling.m_CullMode = GL_BACK;
    const RasterState culled(backCulling);
    RasterStateDesc flagsOnly;
    flagsOnly.m_RasterFlags[3] = 1;
    const RasterState flagged(flagsOnly);
    BlendStateDesc alphaBlend;
    alphaBlend.m_RenderTargetBlend[0].m_BlendEnable = true;
    alphaBlend.m_RenderTargetBlend[0].m_SrcBlend = GL_SRC_ALPHA;
    alphaBlend.m_RenderTargetBlend[0].m_DestBlend = GL_ONE_MINUS_SRC_ALPHA;
    const BlendState blended(alphaBlend);

    struct Case {
        const char* name;
        std::function<void()> action;
        Calls expected;
        // What the change left in GL.
        std::function<void()> verify = [] {};
    };
    const std::vector<Case> cases = {
        {"default depth-stencil", [&] { Immediate().SetDepthStencilState(&States().GetDefaultDepthStencilState()); }, {}},
        {"default raster", [&] { Immediate().SetRasterState(&States().GetDefaultRasterState()); }, {}},
        {"default blend", [&] { Immediate().SetBlendState(&States().GetDefaultBlendState()); }, {}},
        // Compared like every field, though GL takes it only with stencil on.
        {"stencil reference only", [&] { Immediate().SetDepthStencilState(&otherRef); }, DepthStencilCalls(false)},
        {"same again", [&] { Immediate().SetDepthStencilState(&otherRef); }, {}},
        {"back to the default", [&] { Immediate().SetDepthStencilState(&States().GetDefaultDepthStencilState()); },
         DepthStencilCalls(false)},
        {"back-face culling", [&] { Immediate().SetRasterState(&culled); },
         {"glEnable", "glCullFace", "glDisable", "glLineWidth"},
         [] { EXPECT_EQ(GetInteger(GL_CULL_FACE_MODE), GL_BACK); }},
        {"culling again", [&] { Immediate().SetRasterState(&culled); }, {}},
        {"a flag GL has no switch for", [&] { Immediate().SetRasterState(&flagged); },
         {"glEnable", "glCullFace", "glDisable", "glLineWidth"}},
        {"alpha blending", [&] { Immediate().SetBlendState(&blended); },
         {"glDisable", "glEnable", "glBlendFuncSeparate", "glBlendEquationSeparate", "glColorMask"}, [] {
             EXPECT_TRUE(glIsEnabled(GL_BLEND));
             EXPECT_EQ(GetInteger(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
             EXPECT_EQ(GetInteger(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
             EXPECT_EQ(GetInteger(GL_BLEND_DST_ALPHA), GL_ZERO);
         }},
        {"blending again", [&] { Immediate().SetBlendState(&blended); }, {}},
        {"the drawable, bound already", [&] { Context().SetRenderTargets(nullptr); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.action();
        EXPECT_EQ(m_recorder.Take(), c.expected);
        c.verify();
    }
    EXPECT_EQ(Cache().m_RasterStateDesc, flagsOnly);
    EXPECT_EQ(GetInteger(GL_CULL_FACE_MODE), GL_FRONT);
}

TEST_F(StateCacheTest, BothStencilFacesTakeTheFrontFaceValues)
{
    DepthStencilStateDesc desc;
    desc.m_StencilEnable = true;
    desc.m_StencilRef = 3;
    desc.m_StencilReadMask = 0x0F;
    desc.m_StencilWriteMask = 0xF0;
    desc.m_FrontFace = StencilFaceDesc{GL_KEEP, GL_INCR, GL_REPLACE, GL_EQUAL};
    desc.m_BackFace = StencilFaceDesc{GL_ZERO, GL_ZERO, GL_ZERO, GL_NEVER};
    const DepthStencilState state(desc);
    Immediate().SetDepthStencilState(&state);
    EXPECT_EQ(m_recorder.Take(), DepthStencilCalls(true));
    for (const auto& [func, ref, mask, fail, depthFail, pass] :
         {std::array<GLenum, 6>{GL_STENCIL_FUNC, GL_STENCIL_REF, GL_STENCIL_VALUE_MASK, GL_STENCIL_FAIL,
                                GL_STENCIL_PASS_DEPTH_FAIL, GL_STENCIL_PASS_DEPTH_PASS},
          std::array<GLenum, 6>{GL_STENCIL_BACK_FUNC, GL_STENCIL_BACK_REF, GL_STENCIL_BACK_VALUE_MASK,
                                GL_STENCIL_BACK_FAIL, GL_STENCIL_BACK_PASS_DEPTH_FAIL,
                                GL_STENCIL_BACK_PASS_DEPTH_PASS}}) {
        EXPECT_EQ(GetInteger(func), GL_EQUAL);
        EXPECT_EQ(GetInteger(ref), 3);
        EXPECT_EQ(GetInteger(mask), 0x0F);
        EXPECT_EQ(GetInteger(fail), GL_KEEP);
        EXPECT_EQ(GetInteger(depthFail), GL_INCR);
        EXPECT_EQ(GetInteger(pass), GL_REPLACE);
    }
    EXPECT_EQ(GetInteger(GL_STENCIL_WRITEMASK), 0xF0);
    EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));

    // The next frame starts from the default description, in GL too.
    Context().EndFrame();
    ASSERT_TRUE(Context().BeginFrame());
    EXPECT_EQ(Cache().m_DepthStencilStateDesc, DepthStencilStateDesc());
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
}

TEST(GLStateCacheResetTest, ResetsForgetTheirShareAndKeepTheStencilOperations)
{
    GLStateCache cache;
    cache.m_GLProgram = 5;
    cache.m_GLTextures[2] = 9;
    cache.m_ActiveTextureSlot = 2;
    cache.m_VAO = 1;
    cache.m_Viewport = {1, 2, 3, 4};
    cache.m_ScissorEnable = true;
    cache.m_RasterStateDesc.m_CullMode = 0;
    cache.m_DepthStencilStateDesc.m_StencilEnable = true;
    cache.m_DepthStencilStateDesc.m_FrontFace.m_StencilFunc = GL_EQUAL;
    cache.m_DepthStencilStateDesc.m_BackFace.m_StencilPassOp = GL_INCR;

    cache.Reset(false);
    EXPECT_EQ(cache.m_GLProgram, 5u) << "bindings carry over between frames";
    EXPECT_EQ(cache.m_GLTextures[2], 9u);
    EXPECT_EQ(cache.m_VAO, 1u);
    EXPECT_EQ(cache.m_Viewport, (std::array<int32_t, 4>{0, 0, 0, 0}));
    EXPECT_FALSE(cache.m_ScissorEnable);
    EXPECT_EQ(cache.m_RasterStateDesc, RasterStateDesc());
    EXPECT_FALSE(cache.m_DepthStencilStateDesc.m_StencilEnable);
    EXPECT_EQ(cache.m_DepthStencilStateDesc.m_FrontFace.m_StencilFunc, static_cast<uint32_t>(GL_EQUAL));
    EXPECT_EQ(cache.m_DepthStencilStateDesc.m_BackFace.m_StencilPassOp, static_cast<uint32_t>(GL_INCR));

    cache.Reset(true);
    EXPECT_EQ(cache.m_GLProgram, 0u);
    EXPECT_EQ(cache.m_GLTextures[2], 0u);
    EXPECT_EQ(cache.m_ActiveTextureSlot, 0u);
    EXPECT_EQ(cache.m_GLTextureTargets[2], static_cast<uint32_t>(GL_TEXTURE_2D));
    EXPECT_EQ(cache.m_VAO, 0u);
    EXPECT_EQ(cache.m_DepthStencilStateDesc.m_FrontFace.m_StencilFunc, static_cast<uint32_t>(GL_EQUAL));
}

TEST_F(StateCacheTest, ViewportDepthRangeAndScissorReachGLOnlyWhenTheyChange)
{
    const Viewport full{0, 0, 64, 32, 0.0f, 1.0f};
    Viewport nearHalf = full;
    nearHalf.m_MaxDepth = 0.5f;
    struct Case {
        const char* name;
        std::function<void()> action;
        Calls expected;
    };
    const std::vector<Case> cases = {
        // The frame start set GL's viewport without recording it.
        {"the drawable's viewport", [&] { Context().SetViewports(&full, 1); }, {"glViewport"}},
        {"same viewport", [&] { Context().SetViewports(&full, 1); }, {}},
        {"depth range only", [&] { Context().SetViewports(&nearHalf, 1); }, {"glDepthRangef"}},
        {"scissor on", [&] { Immediate().SetScissor(true, 1, 2, 3, 4); }, {"glEnable", "glScissor"}},
        {"same scissor", [&] { Immediate().SetScissor(true, 1, 2, 3, 4); }, {}},
        {"scissor moved", [&] { Immediate().SetScissor(true, 2, 2, 3, 4); }, {"glScissor"}},
        {"scissor off", [&] { Immediate().SetScissor(false, 0, 0, 0, 0); }, {"glDisable"}},
        {"scissor off again", [&] { Immediate().SetScissor(false, 0, 0, 0, 0); }, {}},
        {"scissor on at the last rectangle", [&] { Immediate().SetScissor(true, 2, 2, 3, 4); }, {"glEnable"}},
    };
    for (const Case& c : cases) {
        c.action();
        EXPECT_EQ(m_recorder.Take(), c.expected) << c.name;
    }
    GLint scissor[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    EXPECT_EQ(std::vector<GLint>(scissor, scissor + 4), (std::vector<GLint>{2, 2, 3, 4}));
    GLfloat range[2] = {};
    glGetFloatv(GL_DEPTH_RANGE, range);
    EXPECT_EQ(range[1], 0.5f);

    // Every frame starts from the drawable's viewport, unrecorded, and
    // without scissor.
    Context().EndFrame();
    ASSERT_TRUE(Context().BeginFrame());
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    m_recorder.Take();
    Context().SetViewports(&full, 1);
    EXPECT_EQ(m_recorder.Take(), (Calls{"glViewport"}));
}

TEST_F(StateCacheTest, AnOutputMergerStateAppliesItsViewportScissorAndTarget)
{
    OutputMergerState state;
    state.m_Viewports.push_back(Viewport{4, 4, 16, 8, 0.0f, 1.0f});
    state.m_ScissorRects.push_back(ScissorRect{5, 5, 2, 2});
    Immediate().SetOutputMergerState(&state);
    EXPECT_EQ(m_recorder.Take(), (Calls{"glViewport", "glEnable", "glScissor"}));
    Immediate().SetOutputMergerState(&state);
    EXPECT_EQ(m_recorder.Take(), Calls{});
    state.m_ScissorRects.clear();
    Immediate().SetOutputMergerState(&state);
    EXPECT_EQ(m_recorder.Take(), (Calls{"glDisable"}));
    Immediate().SetOutputMergerState(nullptr);
    EXPECT_EQ(m_recorder.Take(), Calls{});
}

TEST_F(StateCacheTest, ClearsUseTheFirstColourAndAlwaysReachGL)
{
    const Vector4 colours[3] = {Vector4(1.0f, 0.0f, 0.0f, 1.0f), Vector4(0.0f, 1.0f, 0.0f, 1.0f),
                                Vector4(0.0f, 0.0f, 1.0f, 1.0f)};
    Context().ClearColour(colours, 3);
    EXPECT_EQ(m_recorder.Take(), (Calls{"glClearColor", "glClear"}));
    EXPECT_EQ(ReadPixel(5, 5), (std::array<uint8_t, 4>{255, 0, 0, 255}));
    Context().ClearDepthStencil(0, 0, 1.0f);
    EXPECT_EQ(m_recorder.Take(), (Calls{"glClear"})) << "no flags still clears nothing, through GL";
    Context().ClearDepthStencil(7, CLEAR_DEPTH | CLEAR_STENCIL, 0.25f);
    EXPECT_EQ(m_recorder.Take(), (Calls{"glClearDepthf", "glClearStencil", "glClear"}));
    GLfloat depth = 0.0f;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depth);
    EXPECT_EQ(depth, 0.25f);
    EXPECT_EQ(GetInteger(GL_STENCIL_CLEAR_VALUE), 7);
}

TEST_F(StateCacheTest, TextureUnitsChangeOnlyForAnotherTextureAndUnitZeroKeepsTheInvalidOne)
{
    render::Texture2D texture;
    render::TextureDesc desc;
    desc.m_Width = 2;
    desc.m_Height = 2;
    desc.m_Format = render::FORMAT_RGBA8;
    const uint8_t texels[16] = {};
    const void* pData = texels;
    // The device's own objects (invalid texture, copy programs) before.
    const uint64_t base = m_fixture.m_device->GetTotalGPUMemory();
    ASSERT_TRUE(texture.Create(desc, &pData, sizeof(texels)));
    EXPECT_EQ(m_fixture.m_device->GetTotalGPUMemory(), base + 16u);
    m_recorder.Take();

    const render::Texture2D& invalid = Immediate().GetInvalidTexture();
    Immediate().BindTexture(0, invalid);
    EXPECT_EQ(m_recorder.Take(), Calls{}) << "unit 0 holds it already";
    Immediate().BindTexture(3, texture);
    EXPECT_EQ(m_recorder.Take(), (Calls{"glActiveTexture", "glBindTexture"}));
    EXPECT_EQ(GetInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE3);
    EXPECT_EQ(GetInteger(GL_TEXTURE_BINDING_2D), static_cast<GLint>(texture.GetNativeTextureId()));
    Immediate().BindTexture(3, texture);
    EXPECT_EQ(m_recorder.Take(), Calls{});

    // Bindings carry over into the next frame.
    Context().EndFrame();
    ASSERT_TRUE(Context().BeginFrame());
    m_recorder.Take();
    Immediate().BindTexture(3, texture);
    EXPECT_EQ(m_recorder.Take(), Calls{});

    Immediate().UnbindTexture(invalid.GetNativeTextureId());
    EXPECT_EQ(m_recorder.Take(), Calls{}) << "unit 0 is never searched";
    Immediate().UnbindTexture(texture.GetNativeTextureId() + 100);
    EXPECT_EQ(m_recorder.Take(), Calls{}) << "a name on no unit";
    // Destroying the texture makes the cache forget it.
    const uint32_t name = texture.GetNativeTextureId();
    texture.Destroy("");
    EXPECT_EQ(m_recorder.Take(), (Calls{"glDeleteTextures", "glActiveTexture", "glBindTexture"}));
    EXPECT_EQ(Cache().m_GLTextures[3], 0u);
    EXPECT_FALSE(glIsTexture(name));
    EXPECT_EQ(m_fixture.m_device->GetTotalGPUMemory(), base);
}

TEST_F(StateCacheTest, ClearsAndBindingsOutsideTheRulesAreFatal)
{
    BlendStateDesc noWrites;
    noWrites.m_RenderTargetBlend[0].m_RenderTargetWriteMask = 0;
    const BlendState masked(noWrites);
    const Vector4 black;
    EXPECT_DEATH(
        {
            Immediate().SetBlendState(&masked);
            Context().ClearColour(&black, 1);
        },
        "Colour writes must be enabled for colour clears to work");
    EXPECT_DEATH(
        {
            Immediate().SetDepthStencilState(&States().GetDepthStencilState(CommonRenderStates::DEPTH_STENCIL_DISABLED));
            Context().ClearDepthStencil(0, CLEAR_DEPTH, 1.0f);
        },
        "Depth writes must be enabled for depth clears to work");
    const Viewport two[2] = {};
    EXPECT_DEATH(Context().SetViewports(two, 2), "numViewports <= MAX_RENDER_TARGET_TEXTURES");
    EXPECT_DEATH(Immediate().SetScissor(true, -1, 0, 4, 4), "x >= 0");
    EXPECT_DEATH(Immediate().BindTexture(GLStateCache::MAX_TEXTURE_UNITS, Immediate().GetInvalidTexture()),
                 "outside range");
    EXPECT_DEATH(Immediate().BindTexture(static_cast<uint32_t>(m_fixture.m_device->GetDeviceCaps().m_MaxTextureImageUnits),
                                         Immediate().GetInvalidTexture()),
                 "outside range");
    Context().EndFrame();
    EXPECT_DEATH(Context().SetViewports(two, 1), "m_InsideBeginEnd");
    EXPECT_DEATH(Context().ClearColour(&black, 1), "m_InsideBeginEnd");
}

} // namespace
