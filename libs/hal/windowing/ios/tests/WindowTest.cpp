#include "libs/hal/windowing/ios/OpenGLViewBacking.h"
#include "libs/hal/windowing/ios/WindowBacking.h"
#include "libs/hal/windowing/ios/tests/WindowFixture.h"
#include "platform/uikit/app/ApplicationDelegate.h"
#include "platform/uikit/app/NativeWindow.h"
#include "platform/uikit/app/SyntheticEvents.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace zun;
using namespace zun::testing_windowing;

struct SizeCase {
    uint32_t descWidth;
    uint32_t descHeight;
    float scale;
    float width;
    float height;
};

class WindowSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(WindowSizeTest, SizeIsTheDescriptionTimesTheScaleRoundedHalfAwayFromZero)
{
    const SizeCase& c = GetParam();
    TestApp app;
    AppInitParams params;
    params.m_Scale = c.scale;
    Window window(app, params, DescOf(c.descWidth, c.descHeight));
    EXPECT_EQ(window.GetWidth(), c.width);
    EXPECT_EQ(window.GetHeight(), c.height);
    EXPECT_EQ(window.GetDesc().m_Width, c.descWidth) << "the description is kept as given";

    const platform::NativeWindow& native = window.GetNativeWindow();
    EXPECT_EQ(native.GetFrame().size.width, c.width);
    EXPECT_FLOAT_EQ(static_cast<float>(native.GetContentScaleFactor()), 1.0f / c.scale);
    EXPECT_TRUE(native.IsVisible());
    EXPECT_EQ(platform::Application::Shared().GetKeyWindow(), &native);
    int32_t pixelWidth = 0;
    int32_t pixelHeight = 0;
    native.GetPixelSize(pixelWidth, pixelHeight);
    EXPECT_EQ(pixelWidth, static_cast<int32_t>(c.width / c.scale));
    EXPECT_EQ(pixelHeight, static_cast<int32_t>(c.height / c.scale));
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowSizeTest,
                         ::testing::Values(SizeCase{390, 844, 0.5f, 195.0f, 422.0f},
                                           SizeCase{13, 7, 0.5f, 7.0f, 4.0f},
                                           SizeCase{1170, 2532, 1.0f / 3.0f, 390.0f, 844.0f},
                                           SizeCase{640, 480, 1.0f, 640.0f, 480.0f}));

class WindowTest : public ::testing::Test {
protected:
    WindowTest() : m_window(m_app, ParamsForScale(1.0f), DescOf(1024, 500))
    {
        m_onResize = [this](const float& width, const float& height) {
            m_resizes.push_back({width, height});
            return m_resizeResult;
        };
        m_window.resize.Subscribe(&m_onResize);
    }
    ~WindowTest() override { m_window.resize.Unsubscribe(&m_onResize); }

    TestApp m_app;
    Window m_window;
    Window::ResizeEvent::Callback m_onResize;
    std::vector<std::pair<float, float>> m_resizes;
    bool m_resizeResult = false;
};

TEST_F(WindowTest, SetSizeRecordsTheSizeRoundsTheDescriptionAndReportsTheRaise)
{
    EXPECT_FALSE(m_window.SetSize(10.5f, 2.5f));
    EXPECT_EQ(m_window.GetWidth(), 10.5f);
    EXPECT_EQ(m_window.GetDesc().m_Width, 11u);
    EXPECT_EQ(m_window.GetDesc().m_Height, 3u);
    m_resizeResult = true;
    EXPECT_TRUE(m_window.SetSize(300.0f, 200.0f));
    EXPECT_EQ(m_resizes, (std::vector<std::pair<float, float>>{{10.5f, 2.5f}, {300.0f, 200.0f}}));
}

TEST_F(WindowTest, MinimumSizeGrowsOnlyWhatIsTooSmall)
{
    m_window.SetMinimumSize(800, 600);
    EXPECT_EQ(m_resizes, (std::vector<std::pair<float, float>>{{1024.0f, 600.0f}}));
    EXPECT_EQ(m_window.GetDesc().m_MinWidth, 800);
    EXPECT_EQ(m_window.GetDesc().m_MinHeight, 600);

    m_resizes.clear();
    m_window.SetSize(1024.0f, 768.0f);
    m_resizes.clear();
    m_window.SetMinimumSize(800, 700);
    EXPECT_TRUE(m_resizes.empty()) << "a window large enough only records the minimum";
    EXPECT_EQ(m_window.GetDesc().m_MinHeight, 700);
}

TEST(WindowSafeAreaTest, InsetsAreTruncatedPointsTimesTheScaleAndChangesReachTheCallback)
{
    TestApp app;
    Window window(app, ParamsForScale(3.0f), DescOf(1170, 2532));
    int calls = 0;
    window.SetSafeAreaCallback([&calls] { ++calls; });

    window.GetNativeWindow().SetSafeAreaInsets(platform::EdgeInsets{47.0, 0.0, 34.0, 0.0});
    EXPECT_EQ(calls, 1);
    int32_t left = -1;
    int32_t top = -1;
    int32_t right = -1;
    int32_t bottom = -1;
    window.GetSafeAreaInsets(left, top, right, bottom);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(top, 141);
    EXPECT_EQ(right, 0);
    EXPECT_EQ(bottom, 102);

    window.GetNativeWindow().SetSafeAreaInsets(platform::EdgeInsets{47.9, 0.5, 0.0, 20.75});
    window.GetSafeAreaInsets(left, top, right, bottom);
    EXPECT_EQ(top, 141) << "points are truncated before the scale";
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, 60);
    EXPECT_EQ(calls, 2);
}

TEST(WindowDeathTest, AWindowWithoutAViewIsFatal)
{
    TestApp app;
    Window window(app, ParamsForScale(1.0f), DescOf(64, 48));
    EXPECT_DEATH(window.IsFullscreen(), "m_data != nullptr");
    EXPECT_DEATH(window.SetView(nullptr), "m_data != nullptr");
}

TEST(WindowDeathTest, ASafeAreaChangeForAControllerWithoutItsWindowIsFatal)
{
    WindowBacking backing(nullptr);
    EXPECT_DEATH(backing.ViewSafeAreaInsetsDidChange(), "m_window");
}

TEST(WindowViewTest, TheViewBecomesTheRootViewAndKeepsTheWindowScale)
{
    WindowWithView fixture(100.0f, 50.0f, 2.0f);
    platform::View* pRoot = fixture.m_window->GetNativeWindow().GetRootView();
    EXPECT_EQ(pRoot, fixture.m_view->GetBacking().get());
    EXPECT_EQ(pRoot->GetContentScaleFactor(), 2.0);
    EXPECT_FALSE(fixture.m_window->IsFullscreen());
    EXPECT_TRUE(fixture.m_window->IsActive());
    float width = 0.0f;
    float height = 0.0f;
    fixture.m_view->GetSize(&width, &height);
    EXPECT_EQ(width, 100.0f);
    EXPECT_EQ(height, 50.0f);
    EXPECT_EQ(fixture.m_hal.GetParentView().get(), pRoot) << "the view hosts the keyboard's field";
}

TEST(WindowCloseTest, ClosingRaisesQuitAndAnUnhandledCloseEndsTheRunLoop)
{
    WindowWithView fixture(64.0f, 48.0f, 1.0f);
    int quits = 0;
    bool handled = true;
    Window::QuitEvent::Callback onQuit = [&] {
        ++quits;
        return handled;
    };
    fixture.m_window->quit.Subscribe(&onQuit);
    platform::Application& application = platform::Application::Shared();

    platform::synthetic::WindowEvent(fixture.m_window->GetNativeWindow(), platform::synthetic::WindowEventKind::CLOSE);
    WindowWithView::Deliver();
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(application.IsTerminating()) << "the application quits on its own terms";

    handled = false;
    platform::synthetic::WindowEvent(fixture.m_window->GetNativeWindow(), platform::synthetic::WindowEventKind::CLOSE);
    WindowWithView::Deliver();
    EXPECT_EQ(quits, 2);
    EXPECT_TRUE(application.IsTerminating());
    fixture.m_window->quit.Unsubscribe(&onQuit);
}

class RecordingDelegate final : public platform::ApplicationDelegate {
public:
    bool ApplicationDidFinishLaunching() override { return true; }
};

TEST(WindowDelegateTest, TheWindowBecomesTheDelegatesWindow)
{
    RecordingDelegate delegate;
    platform::Application::Shared().SetDelegate(&delegate);
    {
        TestApp app;
        Window window(app, ParamsForScale(1.0f), DescOf(64, 48));
        EXPECT_EQ(delegate.GetWindow().get(), &window.GetNativeWindow());
        EXPECT_TRUE(delegate.GetWindow()->IsVisible());
    }
    EXPECT_EQ(delegate.GetWindow()->GetRootViewController(), nullptr)
        << "a window that is gone leaves no controller behind";
    delegate.SetWindow(nullptr);
    platform::Application::Shared().SetDelegate(nullptr);
}

} // namespace
