#include "libs/hal/render/DeviceCallback.h"
#include "libs/hal/render/DeviceOnEndFrame.h"
#include "libs/hal/render/OGL/tests/GLTestSupport.h"
#include "libs/hal/windowing/ios/OpenGLViewBacking.h"
#include "platform/opengles/eagl/GLContext.h"
#include "platform/uikit/app/NativeWindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace zun;
using namespace zun::render_testing;

using Pixel = std::array<uint8_t, 4>;

// Draws full-screen quads at a given depth with plain GL, then gives GL
// back to the state cache's view (no program, no array buffer, attribute 0
// off).
class QuadPainter {
public:
    QuadPainter()
    {
        const char* vertexSource = "#version 100\n"
                                   "attribute vec2 aPosition;\n"
                                   "uniform float uDepth;\n"
                                   "void main() { gl_Position = vec4(aPosition, uDepth, 1.0); }\n";
        const char* pixelSource = "#version 100\n"
                                  "precision mediump float;\n"
                                  "uniform vec4 uColour;\n"
                                  "void main() { gl_FragColor = uColour; }\n";
        m_program = glCreateProgram();
        for (const auto& [type, source] : {std::pair{GLenum(GL_VERTEX_SHADER), vertexSource},
                                           std::pair{GLenum(GL_FRAGMENT_SHADER), pixelSource}}) {
            const GLuint shader = glCreateShader(type);
            glShaderSource(shader, 1, &source, nullptr);
            glCompileShader(shader);
            GLint compiled = 0;
            glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
            EXPECT_EQ(compiled, GL_TRUE);
            glAttachShader(m_program, shader);
            glDeleteShader(shader);
        }
        glBindAttribLocation(m_program, 0, "aPosition");
        glLinkProgram(m_program);
        GLint linked = 0;
        glGetProgramiv(m_program, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
        // Clockwise: the default raster state culls counter-clockwise
        // (GL_FRONT) faces.
        const float corners[] = {-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f, 1.0f};
        glGenBuffers(1, &m_buffer);
        glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
        glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    ~QuadPainter()
    {
        glDeleteBuffers(1, &m_buffer);
        glDeleteProgram(m_program);
    }

    // `ndcDepth` -1 near to 1 far; with the default depth range the window
    // depth is (ndcDepth + 1) / 2.
    void Draw(float ndcDepth, const Vector4& colour)
    {
        glUseProgram(m_program);
        glUniform1f(glGetUniformLocation(m_program, "uDepth"), ndcDepth);
        glUniform4f(glGetUniformLocation(m_program, "uColour"), colour.x, colour.y, colour.z, colour.w);
        glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glDrawArrays(PRIMITIVE_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glUseProgram(0);
    }

private:
    GLuint m_program = 0;
    GLuint m_buffer = 0;
};

// The pixel of a texture's level 0 at (0, 0), read through a framebuffer.
Pixel ReadTexel(uint32_t texture)
{
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    const Pixel texel = ReadPixel(0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    return texel;
}

// Runs one frame that clears the drawable to `colour` and returns the pixel
// read back in the frame, or nothing when the frame did not begin.
bool ClearFrame(RenderContext& context, const Vector4& colour, Pixel& pixel)
{
    context.Lock();
    const bool began = context.BeginFrame();
    if (began) {
        context.SetRenderTargets(nullptr);
        context.ClearColour(&colour, 1);
        pixel = ReadPixel(3, 2);
    }
    context.EndFrame();
    context.Present();
    context.Unlock();
    return began;
}

class RecordingCallback final : public DeviceCallback {
public:
    explicit RecordingCallback(std::vector<std::string>& events, int32_t priority = 1)
        : DeviceCallback(true, priority)
        , m_events(events)
    {
    }
    void OnDeviceReset(bool afterReset) override
    {
        const RenderContext* pContext = RenderDevice::Instance().GetRenderThreadRenderContext();
        m_events.push_back(std::string(afterReset ? "after" : "before") +
                           (pContext->IsDeviceResetInProgress() ? " in reset" : ""));
    }
    void OnViewResize(const ViewResizeInfo& info) override
    {
        m_events.push_back("resize " + std::to_string(info.m_Width) + "x" + std::to_string(info.m_Height));
    }

private:
    std::vector<std::string>& m_events;
};

class EndFrameCounter final : public DeviceOnEndFrame {
public:
    EndFrameCounter() : DeviceOnEndFrame(true) {}
    void OnEndFrame() override { ++m_calls; }
    int m_calls = 0;
};

TEST(RenderContextTest, InitMakesTheDeviceObjectsAndLeavesTheDrawableClearedAndReady)
{
    RenderFixture fixture(2.0f);
    ASSERT_TRUE(fixture.m_initialised);
    RenderDevice& device = *fixture.m_device;
    RenderContext& context = fixture.Context();
    EXPECT_EQ(device.GetCurrentThreadRenderContext(), &context);
    EXPECT_TRUE(device.IsRenderThread());
    EXPECT_EQ(device.GetReadyState(), RenderContextReadyState::STATE_READY);
    EXPECT_EQ(context.GetDesc().m_Width, 128u);
    EXPECT_EQ(context.GetDesc().m_Height, 64u);
    EXPECT_EQ(context.GetAPIMajorVersion(), 2);
    EXPECT_EQ(context.GetAPIMinorVersion(), 0);
    EXPECT_FALSE(context.IsLocked());
    EXPECT_FALSE(device.GetGLRenderer().empty());
    EXPECT_EQ(device.GetGPUVendor(), RenderDevice::GetGPUVendorCode(device.GetGLVendor()));
    EXPECT_TRUE(device.GetDeviceCaps().m_CapsInitialised);
    EXPECT_GT(device.GetPhysicalMemoryMB(), 0u);
    EXPECT_EQ(context.GetContextResetId(), 2u) << "one creation of the device objects";

    const ImmediateRenderContext& immediate = context.GetImmediateContext();
    EXPECT_EQ(immediate.GetDefaultVAO().GetNativeVAO(), 1u);
    EXPECT_EQ(immediate.GetStateCache().m_VAO, 1u);
    GLint boundVAO = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &boundVAO);
    EXPECT_EQ(boundVAO, 1);
    ASSERT_TRUE(immediate.GetInvalidTexture().IsCreated());
    EXPECT_EQ(immediate.GetStateCache().m_GLTextures[0], immediate.GetInvalidTexture().GetNativeTextureId());
    EXPECT_EQ(ReadTexel(immediate.GetInvalidTexture().GetNativeTextureId()), (Pixel{255, 0, 255, 255}));
    EXPECT_NE(immediate.GetResolver(), nullptr);
    EXPECT_EQ(device.GetGPUMemoryZoneMonitor().GetZoneObjectBytes("RootZone", ""), 3u + 32u)
        << "the 1 x 1 RGB invalid texture and the resolver's quad";

    GLint framebuffer = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    EXPECT_EQ(framebuffer, 0);
    EXPECT_EQ(ReadPixel(0, 0), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(ReadPixel(127, 63), (Pixel{0, 0, 0, 0}));
}

TEST(RenderContextTest, ClearsColourAndDepthAndReadsThemBack)
{
    RenderFixture fixture;
    ASSERT_TRUE(fixture.m_initialised);
    RenderContext& context = fixture.Context();
    QuadPainter painter;

    context.Lock();
    ASSERT_TRUE(context.BeginFrame());
    const Viewport viewport{0, 0, 64, 32, 0.0f, 1.0f};
    context.SetViewports(&viewport, 1);
    context.SetRenderTargets(nullptr);
    const Vector4 colour(0.25f, 0.5f, 0.75f, 1.0f);
    context.ClearColour(&colour, 1);
    EXPECT_EQ(ReadPixel(0, 0), (Pixel{64, 128, 191, 255}));
    EXPECT_EQ(ReadPixel(63, 31), (Pixel{64, 128, 191, 255}));

    // The default depth state tests GL_LESS and writes: with the depth
    // cleared to 0.5, a quad at depth 0.6 is hidden and one at 0.4 shows.
    context.ClearDepthStencil(0, CLEAR_DEPTH | CLEAR_STENCIL, 0.5f);
    painter.Draw(0.2f, Vector4(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(ReadPixel(10, 10), (Pixel{64, 128, 191, 255})) << "behind the cleared depth";
    painter.Draw(-0.2f, Vector4(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(ReadPixel(10, 10), (Pixel{255, 0, 0, 255})) << "in front of the cleared depth";
    painter.Draw(-0.1f, Vector4(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(ReadPixel(10, 10), (Pixel{255, 0, 0, 255})) << "behind the depth the red quad wrote";

    context.ClearDepthStencil(0, CLEAR_DEPTH, 1.0f);
    painter.Draw(0.9f, Vector4(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(ReadPixel(10, 10), (Pixel{0, 255, 0, 255})) << "the depth clear reached GL";
    context.EndFrame();
    context.Present();
    context.Unlock();
}

TEST(RenderContextTest, LosingTheContextStopsFramesUntilItIsActiveAgain)
{
    RenderFixture fixture;
    ASSERT_TRUE(fixture.m_initialised);
    RenderDevice& device = *fixture.m_device;
    RenderContext& context = fixture.Context();
    EndFrameCounter endFrames;
    Pixel pixel{};

    // What the application does when it resigns active.
    context.RunOnContextThread([](RenderContext& c) {
        c.GetImmediateContext().SetReadyState(RenderContextReadyState::STATE_LOST);
        c.Finish();
    });
    EXPECT_EQ(device.GetReadyState(), RenderContextReadyState::STATE_LOST);
    EXPECT_FALSE(ClearFrame(context, Vector4(1.0f, 0.0f, 0.0f, 1.0f), pixel));
    EXPECT_FALSE(context.GetImmediateContext().IsInsideBeginEnd());
    device.CallEndFrameCallbacks();
    EXPECT_EQ(endFrames.m_calls, 0) << "no end of frame while lost";

    // And when it becomes active: the drawable and the objects survived.
    context.RunOnContextThread(
        [](RenderContext& c) { c.GetImmediateContext().SetReadyState(RenderContextReadyState::STATE_READY); });
    ASSERT_TRUE(ClearFrame(context, Vector4(0.0f, 1.0f, 0.0f, 1.0f), pixel));
    EXPECT_EQ(pixel, (Pixel{0, 255, 0, 255}));
    EXPECT_TRUE(context.GetImmediateContext().GetInvalidTexture().IsCreated());
    device.CallEndFrameCallbacks();
    EXPECT_EQ(endFrames.m_calls, 1);
}

TEST(RenderContextTest, ResetRebuildsTheGLContextAndTheDeviceObjectsAndDrawsAgain)
{
    RenderFixture fixture;
    ASSERT_TRUE(fixture.m_initialised);
    RenderDevice& device = *fixture.m_device;
    RenderContext& context = fixture.Context();
    std::vector<std::string> events;
    RecordingCallback listener(events);
    // An object of the old GL context, made behind the device's back.
    GLuint oldTexture = 0;
    glGenTextures(1, &oldTexture);
    glBindTexture(GL_TEXTURE_2D, oldTexture);
    ASSERT_TRUE(glIsTexture(oldTexture));
    context.RestoreTextureBinding();
    const uint64_t oldResetId = context.GetContextResetId();

    ASSERT_TRUE(context.Reset(context.GetDesc()));
    EXPECT_EQ(events, (std::vector<std::string>{"before in reset", "after in reset"}));
    EXPECT_FALSE(context.IsDeviceResetInProgress());
    EXPECT_FALSE(glIsTexture(oldTexture)) << "a new GL context";
    EXPECT_EQ(context.GetContextResetId(), oldResetId + 1);
    EXPECT_EQ(context.GetReadyState(), RenderContextReadyState::STATE_READY);
    const ImmediateRenderContext& immediate = context.GetImmediateContext();
    EXPECT_EQ(immediate.GetDefaultVAO().GetNativeVAO(), 1u) << "the new GL context starts its names again";
    ASSERT_TRUE(immediate.GetInvalidTexture().IsCreated());
    EXPECT_EQ(ReadTexel(immediate.GetInvalidTexture().GetNativeTextureId()), (Pixel{255, 0, 255, 255}));
    EXPECT_EQ(device.GetGPUMemoryZoneMonitor().GetZoneObjectBytes("RootZone", ""), 3u + 32u)
        << "the old texture's and quad's records went with them";

    Pixel pixel{};
    ASSERT_TRUE(ClearFrame(context, Vector4(0.0f, 0.0f, 1.0f, 1.0f), pixel));
    EXPECT_EQ(pixel, (Pixel{0, 0, 255, 255}));
}

TEST(RenderContextTest, AFailedPresentResetsTheContextWhichStaysLostWithoutADrawable)
{
    RenderFixture fixture;
    ASSERT_TRUE(fixture.m_initialised);
    RenderContext& context = fixture.Context();
    std::vector<std::string> events;
    RecordingCallback listener(events);

    // The view leaves its window: nothing to present into any more.
    fixture.m_window->GetNativeWindow().SetRootViewController(nullptr);
    context.Lock();
    ASSERT_TRUE(context.BeginFrame());
    context.EndFrame();
    context.Present();
    context.Unlock();
    EXPECT_EQ(events, (std::vector<std::string>{"before in reset"})) << "no after for a failed reset";
    EXPECT_EQ(context.GetReadyState(), RenderContextReadyState::STATE_LOST);
    EXPECT_EQ(context.GetImmediateContext().GetGLContext(), nullptr);
    Pixel pixel{};
    EXPECT_FALSE(ClearFrame(context, Vector4(1.0f, 1.0f, 1.0f, 1.0f), pixel));
}

TEST(RenderContextTest, AViewOutsideAWindowMakesInitFailAndLeavesTheContextLost)
{
    RenderFixture fixture(1.0f, false);
    auto loose = vmk::make_shared<OpenGLView>(nullptr, nullptr, 0.0f, 0.0f, 16.0f, 16.0f);
    RenderContextDesc desc;
    desc.m_DeferredContext = false;
    loose->UpdateDrawableSize(desc);
    EXPECT_FALSE(fixture.m_device->CreateRenderContexts(desc));
    EXPECT_EQ(fixture.m_device->GetReadyState(), RenderContextReadyState::STATE_LOST);
    EXPECT_FALSE(fixture.m_device->IsRenderContextInit());
    EXPECT_EQ(fixture.Immediate().GetGLContext(), nullptr);
}

TEST(RenderContextTest, ViewResizeListenersHearOfAChangedDrawableSizeOrWhenForced)
{
    RenderFixture fixture;
    ASSERT_TRUE(fixture.m_initialised);
    RenderContext& context = fixture.Context();
    std::vector<std::string> events;
    RecordingCallback listener(events);

    context.CheckViewResize(false);
    EXPECT_TRUE(events.empty()) << "nothing changed";
    fixture.m_view->GetBacking()->SetFrame(platform::Rect{platform::Point{}, platform::Size{40.0, 20.0}});
    context.CheckViewResize(false);
    context.CheckViewResize(false);
    EXPECT_EQ(events, (std::vector<std::string>{"resize 40x20"}));
    EXPECT_EQ(context.GetDesc().m_Width, 40u);
    context.CheckViewResize(true);
    EXPECT_EQ(events, (std::vector<std::string>{"resize 40x20", "resize 40x20"}));
}

TEST(RenderContextTest, EndOfFrameListenersRunInRegistrationOrderFromACopyOfTheList)
{
    RenderFixture fixture;
    ASSERT_TRUE(fixture.m_initialised);
    std::vector<std::string> log;
    struct Named final : DeviceOnEndFrame {
        Named(const char* name, std::vector<std::string>& log, bool registerNow = true)
            : DeviceOnEndFrame(registerNow)
            , m_name(name)
            , m_log(log)
        {
        }
        void OnEndFrame() override
        {
            m_log.push_back(m_name);
            if (m_onEndFrame) {
                m_onEndFrame();
            }
        }
        std::string m_name;
        std::vector<std::string>& m_log;
        std::function<void()> m_onEndFrame;
    };
    Named a("a", log);
    Named b("b", log);
    Named c("c", log);
    Named late("late", log, false);
    a.m_onEndFrame = [&] { late.Register(); };
    fixture.m_device->CallEndFrameCallbacks();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"})) << "one registered meanwhile waits a frame";

    log.clear();
    a.m_onEndFrame = nullptr;
    a.Unregister();
    a.Unregister();
    fixture.m_device->CallEndFrameCallbacks();
    EXPECT_EQ(log, (std::vector<std::string>{"late", "b", "c"})) << "the last one took the removed one's place";
}

TEST(RenderContextTest, CommandsRunAtOnceOnTheContextThread)
{
    RenderFixture fixture;
    ASSERT_TRUE(fixture.m_initialised);
    RenderContext& context = fixture.Context();
    int runs = 0;
    context.ExecuteOrRecord([&runs](RenderContext&) { ++runs; });
    EXPECT_TRUE(context.RunOnContextThread(
        [&runs](RenderContext& c) {
            EXPECT_TRUE(c.IsLocked());
            ++runs;
        },
        true));
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(context.IsLocked());
    EXPECT_EQ(context.GetPendingCommandCount(), 0u);

    std::thread other([&fixture] {
        EXPECT_EQ(fixture.m_device->GetCurrentThreadRenderContext(), nullptr);
        EXPECT_FALSE(fixture.m_device->IsRenderThread());
        EXPECT_FALSE(fixture.Context().IsContextThread());
    });
    other.join();
}

TEST(RenderContextTest, MisusesOfTheContextAreFatal)
{
    RenderFixture fixture;
    ASSERT_TRUE(fixture.m_initialised);
    RenderContext& context = fixture.Context();
    EXPECT_DEATH(context.Unlock(), "m_lockCounter >= 0");
    EXPECT_DEATH(context.Present(), "IsLocked");
    EXPECT_DEATH(context.ReplaceView(fixture.m_view), "ImmediateRenderContext_OGL_EAGL");
    EXPECT_DEATH(fixture.m_device->CreateRenderContexts(fixture.m_desc), "already created");

    RenderContextDesc secondary = fixture.m_desc;
    secondary.m_SecondaryContext = true;
    EXPECT_DEATH(context.GetImmediateContext().ChangeDesc(secondary), "m_SecondaryContext");
    RenderContextDesc deferred = fixture.m_desc;
    deferred.m_DeferredContext = true;
    EXPECT_DEATH(context.GetImmediateContext().ChangeDesc(deferred), "m_DeferredContext == oldDesc");
}

TEST(RenderContextTest, TheDeviceRefusesDescriptionsItCannotServe)
{
    RenderFixture fixture(1.0f, false);
    RenderContextDesc deferred = fixture.m_desc;
    deferred.m_DeferredContext = true;
    EXPECT_DEATH(fixture.m_device->CreateRenderContexts(deferred), "Deferred render contexts are not built");
    RenderContextDesc secondary = fixture.m_desc;
    secondary.m_SecondaryContext = true;
    EXPECT_DEATH(fixture.m_device->CreateRenderContexts(secondary), "m_SecondaryContext");
    EXPECT_DEATH(RenderDevice(), "Trying to create singleton twice");
    {
        ImmediateRenderContext ready;
        ready.SetReadyState(RenderContextReadyState::STATE_LOST);
    }
    EXPECT_DEATH(
        {
            ImmediateRenderContext ready;
            ready.SetReadyState(RenderContextReadyState::STATE_READY);
        },
        "m_ReadyState == RenderContextReadyState::STATE_LOST");
}

} // namespace
