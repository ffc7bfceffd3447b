// The graphics application on the headless driver: start-up creates the
// window, view, contexts and built-in shaders and calls Init with the
// context locked; frames run the due updates and render; shutdown refuses
// the wrong order; the update-continue callable holds updates over.

#include "libs/framework/graphicsapp/GraphicsApp.h"
#include "libs/hal/render/BuiltInShaderLibrary.h"
#include "libs/hal/render/RenderContext.h"
#include "libs/hal/render/RenderContextDesc.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/windowing/ios/OpenGLView.h"
#include "libs/hal/windowing/ios/Window.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using namespace zun;

class TestGraphicsApp final : public GraphicsApp {
public:
    bool Init(const AppInitParams&) override
    {
        RenderContext* pContext = RenderDevice::Instance().GetCurrentThreadRenderContext();
        m_contextLockedInInit = pContext != nullptr && pContext->IsLocked();
        m_shadersInInit = BuiltInShaderLibrary::Exists();
        return m_initResult;
    }
    void FixedUpdate(bool last) override { m_updates.push_back(last); }
    void Render(float) override
    {
        ++m_renders;
        m_inFixedUpdateWhileRendering = IsInFixedUpdate();
    }
    void LateInit() override { ++m_lateInits; }
    // As the client application: an immediate context on the main thread.
    void ConfigureRenderDevice(RenderContextDesc& desc) override { desc.m_DeferredContext = false; }
    void RunUpdates(uint32_t count) { RunFixedUpdates(count, false); }

    bool m_initResult = true;
    bool m_contextLockedInInit = false;
    bool m_shadersInInit = false;
    bool m_inFixedUpdateWhileRendering = true;
    int m_renders = 0;
    int m_lateInits = 0;
    std::vector<bool> m_updates;
};

AppInitParams SmallScreen()
{
    AppInitParams params;
    params.m_Width = 64;
    params.m_Height = 48;
    params.m_Scale = 1.0f;
    return params;
}

TEST(GraphicsAppTest, StartUpFramesAndShutdownInOrder)
{
    TestGraphicsApp app;
    ASSERT_TRUE(app.MainInit(SmallScreen()));
    EXPECT_TRUE(app.m_contextLockedInInit);
    EXPECT_TRUE(app.m_shadersInInit);
    ASSERT_NE(app.GetWindow(), nullptr);
    ASSERT_NE(app.GetView(), nullptr);
    EXPECT_EQ(app.GetWindowDesc().m_Width, 64u);
    EXPECT_EQ(app.GetWindowDesc().m_Height, 48u);

    for (int frame = 0; frame < 3; ++frame) {
        app.MainUpdate(0.016f);
    }
    EXPECT_EQ(app.m_lateInits, 1);
    EXPECT_EQ(app.m_renders, 3);
    EXPECT_FALSE(app.m_inFixedUpdateWhileRendering);
    EXPECT_EQ(app.GetTimer().GetFramesRendered(), 4u);
    EXPECT_TRUE(app.IsFirstFrameDone());
    RenderContext* pContext = RenderDevice::Instance().GetRenderThreadRenderContext();
    ASSERT_NE(pContext, nullptr);
    EXPECT_FALSE(pContext->IsLocked()) << "the context is locked only inside a frame";

    EXPECT_DEATH(app.MainWindowShutdown(), "Call MainShutdown\\(\\) before calling MainWindowShutdown\\(\\)!");
    app.MainShutdown();
    EXPECT_FALSE(RenderDevice::Exists());
    EXPECT_FALSE(BuiltInShaderLibrary::Exists());
    app.MainWindowShutdown();
    EXPECT_EQ(app.GetWindow(), nullptr);
}

TEST(GraphicsAppTest, AFailedInitUnlocksTheContextAndFailsStartUp)
{
    TestGraphicsApp app;
    app.m_initResult = false;
    EXPECT_FALSE(app.MainInit(SmallScreen()));
    RenderContext* pContext = RenderDevice::Instance().GetRenderThreadRenderContext();
    ASSERT_NE(pContext, nullptr);
    EXPECT_FALSE(pContext->IsLocked());
    app.MainShutdown();
    app.MainWindowShutdown();
}

TEST(GraphicsAppTest, TheUpdateContinueCallableHoldsTheRestOver)
{
    TestGraphicsApp app;
    int asked = 0;
    app.SetUpdateContinueCallback([&asked] {
        ++asked;
        return false;
    });
    const uint32_t before = app.GetTimer().GetUpdatesDone();
    app.RunUpdates(3);
    EXPECT_EQ(app.m_updates, (std::vector<bool>{false}));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(app.GetTimer().GetUpdatesDone(), before + 1) << "the other two stay due";

    app.SetUpdateContinueCallback({});
    app.m_updates.clear();
    app.RunUpdates(3);
    EXPECT_EQ(app.m_updates, (std::vector<bool>{false, false, true})) << "only the last is marked last";
}

TEST(GraphicsAppTest, TheWindowSizeComesFromPointsOverTheScale)
{
    struct Case {
        uint32_t width, height;
        float scale;
        uint32_t pixelWidth, pixelHeight;
    };
    const Case cases[] = {{390, 844, 1.0f / 3.0f, 1170, 2532}, {1024, 768, 0.5f, 2048, 1536}, {320, 240, 1.0f, 320, 240}};
    for (const Case& c : cases) {
        TestGraphicsApp app;
        AppInitParams params;
        params.m_Width = c.width;
        params.m_Height = c.height;
        params.m_Scale = c.scale;
        app.SetInitParams(params);
        EXPECT_EQ(app.GetWindowDesc().m_Width, c.pixelWidth);
        EXPECT_EQ(app.GetWindowDesc().m_Height, c.pixelHeight);
        // Set once: later parameters leave the description alone.
        params.m_Width = 10;
        app.SetInitParams(params);
        EXPECT_EQ(app.GetWindowDesc().m_Width, c.pixelWidth);
    }
}

TEST(GraphicsAppTest, TheClientsWindowDescriptionIsKeptAndItsSizeWaitsForAWindow)
{
    TestGraphicsApp app;
    WindowDesc desc;
    desc.m_Width = 1089;
    desc.m_Height = 671;
    desc.m_GameAreaWidth = 1024;
    desc.m_GameAreaHeight = 768;
    desc.m_SavedPosition = {1, 2, 3};
    // Before the window exists the size is not taken: the window is made at
    // the screen's size.
    app.SetWindowDesc(desc);
    app.MainWindowInit(SmallScreen());
    EXPECT_EQ(app.GetWindowDesc().m_Width, 64u);
    EXPECT_EQ(app.GetWindowDesc().m_Height, 48u);
    EXPECT_EQ(app.GetWindowDesc().m_GameAreaWidth, 1024u);
    EXPECT_EQ(app.GetWindowDesc().m_GameAreaHeight, 768u);
    EXPECT_EQ(app.GetWindowDesc().m_SavedPosition, (vmk::vector<uint8_t>{1, 2, 3}));

    // Once it exists, the size goes to the window.
    float seenWidth = 0.0f;
    float seenHeight = 0.0f;
    Window::ResizeEvent::Callback onResize = [&](float width, float height) {
        seenWidth = width;
        seenHeight = height;
        return false;
    };
    app.GetWindow()->resize.Subscribe(&onResize);
    desc.m_Width = 200;
    desc.m_Height = 100;
    app.SetWindowDesc(desc);
    app.GetWindow()->resize.Unsubscribe(&onResize);
    EXPECT_EQ(app.GetWindowDesc().m_Width, 200u);
    EXPECT_EQ(app.GetWindow()->GetDesc().m_Width, 200u);
    EXPECT_EQ(seenWidth, 200.0f);
    EXPECT_EQ(seenHeight, 100.0f);
    app.MainWindowShutdown();
}

TEST(GraphicsAppTest, TheWindowsQuitEventRequestsQuit)
{
    TestGraphicsApp app;
    app.MainWindowInit(SmallScreen());
    app.SetRunning(true);
    EXPECT_TRUE(app.GetWindow()->quit.Raise());
    EXPECT_FALSE(app.IsRunning());
    // The view-size check with an unchanged view changes nothing.
    app.CheckViewSize();
    EXPECT_EQ(app.GetWindowDesc().m_Width, 64u);
    app.MainWindowShutdown();
}

} // namespace
