// The application delegate on the headless driver: the launch record (the
// argument list of a launch URL, the scale without the reference-size
// rule), the display-link frames with and without extra frames,
// termination after the running flag clears, and a second Shutdown.

#include "shell/AppDelegate.h"

#include "libs/clientapp/ClientApp.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/thread/ThreadPool.h"
#include "libs/vmk/AutoSingleton.h"
#include "platform/uikit/app/Application.h"
#include "platform/uikit/app/Screen.h"

#include <gtest/gtest.h>

namespace {

using namespace zun;

class AppDelegateTest : public ::testing::Test {
protected:
    void SetUp() override { platform::Screen::Main().Configure(320.0, 240.0, 1.0); }
    void TearDown() override
    {
        vmk::AutoSingleton<ThreadPool>::Destroy();
        platform::Screen::Main().Configure(platform::Screen::DEFAULT_WIDTH, platform::Screen::DEFAULT_HEIGHT, 1.0);
    }
};

TEST_F(AppDelegateTest, ALaunchURLMakesATwoElementArgumentList)
{
    const char* arguments[] = {"quorl", "1", "2"};
    AppDelegate delegate(3, arguments);
    ASSERT_TRUE(delegate.Launch("quorl-jav://world/12"));
    const vmk::vector<vmk::string>& list = delegate.GetLaunchArguments();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], "quorl");
    EXPECT_EQ(list[1], "quorl-jav://world/12");
    ASSERT_NE(delegate.GetApplication(), nullptr);
    EXPECT_TRUE(delegate.GetApplication()->IsRunning());
    EXPECT_EQ(GetApplication(), delegate.GetApplication());
    delegate.Shutdown();
    EXPECT_EQ(delegate.GetApplication(), nullptr);
    EXPECT_EQ(GetApplication(), nullptr);
    delegate.Shutdown(); // a second time finds nothing to do
}

TEST_F(AppDelegateTest, WithoutTheReferenceRuleTheScaleIsTheScreens)
{
    platform::Screen::Main().Configure(160.0, 120.0, 2.0);
    const char* arguments[] = {"quorl"};
    AppDelegate delegate(1, arguments);
    ASSERT_TRUE(delegate.Launch(nullptr));
    const AppInitParams& params = delegate.GetInitParams();
    EXPECT_EQ(params.m_ReferenceWidth, 0u);
    EXPECT_FLOAT_EQ(params.m_Scale, 0.5f);
    EXPECT_EQ(params.m_Width, 160u);
    EXPECT_EQ(params.m_Height, 120u);
    EXPECT_EQ(delegate.GetLaunchArguments().size(), 1u);
    delegate.Shutdown();
}

TEST_F(AppDelegateTest, DisplayRefreshesRunFramesUntilTheRunningFlagClears)
{
    const char* arguments[] = {"quorl"};
    AppDelegate delegate(1, arguments);
    ASSERT_TRUE(delegate.Launch(nullptr));
    ClientApp& app = *delegate.GetApplication();

    delegate.DisplayLinkRenderCallback();
    EXPECT_EQ(delegate.GetFramesRun(), 1u);
    EXPECT_TRUE(app.GetInDisplayLinkFrame());

    // While the application keeps asking: ten frames, only the first one
    // the display-link frame.
    app.SetExtraFramesRequested(true);
    delegate.DisplayLinkRenderCallback();
    EXPECT_EQ(delegate.GetFramesRun(), 11u);
    EXPECT_FALSE(app.GetInDisplayLinkFrame());
    app.SetExtraFramesRequested(false);

    app.RequestQuit();
    delegate.DisplayLinkRenderCallback();
    EXPECT_EQ(delegate.GetFramesRun(), 11u) << "no frame once the running flag is clear";
    EXPECT_TRUE(platform::Application::Shared().IsTerminating());

    // The run loop's end shuts down.
    delegate.ApplicationWillTerminate();
    EXPECT_EQ(delegate.GetApplication(), nullptr);
}

TEST_F(AppDelegateTest, ResignAndBecomeActiveMarkTheContextLostAndReady)
{
    const char* arguments[] = {"quorl"};
    AppDelegate delegate(1, arguments);
    ASSERT_TRUE(delegate.Launch(nullptr));
    delegate.DisplayLinkRenderCallback();
    delegate.ApplicationWillResignActive();
    EXPECT_EQ(RenderDevice::Instance().GetReadyState(), RenderContextReadyState::STATE_LOST);
    // A frame while lost still meets the logic thread, without drawing.
    delegate.DisplayLinkRenderCallback();
    delegate.ApplicationDidBecomeActive();
    EXPECT_EQ(RenderDevice::Instance().GetReadyState(), RenderContextReadyState::STATE_READY);
    delegate.DisplayLinkRenderCallback();
    EXPECT_EQ(delegate.GetFramesRun(), 3u);
    delegate.Shutdown();
}

} // namespace
