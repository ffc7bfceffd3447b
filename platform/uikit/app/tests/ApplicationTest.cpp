#include "libs/hal/thread/ThisThread.h"
#include "platform/dispatch/queue/MainQueue.h"
#include "platform/systemconfiguration/reachability/Reachability.h"
#include "platform/uikit/app/AlertController.h"
#include "platform/uikit/app/Application.h"
#include "platform/uikit/app/ApplicationDelegate.h"
#include "platform/uikit/app/DisplayLink.h"
#include "platform/uikit/app/NativeWindow.h"
#include "platform/uikit/app/SyntheticEvents.h"
#include "platform/uikit/app/View.h"
#include "platform/uikit/app/ViewController.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace zun::platform;
using Lines = std::vector<std::string>;
class RecordingDelegate final : public ApplicationDelegate {
public:
    bool ApplicationDidFinishLaunching() override
    {
        m_lines.push_back("launch");
        if (m_launchResult) {
            m_window = vmk::make_shared<NativeWindow>(Rect{{}, {64.0, 48.0}});
            m_window->MakeKeyAndVisible();
            m_link = std::make_unique<DisplayLink>([this](DisplayLink& link) {
                m_lines.push_back("frame");
                if (++m_frames == 3) {
                    link.Invalidate();
                    Application::Shared().TerminateWithSuccess();
                }
            });
            m_link->AddToRunLoop();
        }
        return m_launchResult;
    }
    void ApplicationWillResignActive() override { m_lines.push_back("resign"); }
    void ApplicationDidBecomeActive() override { m_lines.push_back("active"); }
    void ApplicationDidEnterBackground() override { m_lines.push_back("background"); }
    void ApplicationWillEnterForeground() override { m_lines.push_back("foreground"); }
    void ApplicationWillTerminate() override { m_lines.push_back("terminate"); }

    bool m_launchResult = true;
    Lines m_lines;
    int m_frames = 0;
    vmk::shared_ptr<NativeWindow> m_window;
    std::unique_ptr<DisplayLink> m_link;
};

TEST(ApplicationTest, WorkHandedToTheMainQueueRunsOnTheNextTurn)
{
    bool ranOnMain = false;
    std::thread worker([&ranOnMain] {
        DispatchToMain([&ranOnMain] { ranOnMain = zun::this_thread::IsMainThread(); });
    });
    worker.join();
    // The queued work ends the turn's wait at once.
    Application::Shared().RunOnce(60000);
    EXPECT_TRUE(ranOnMain);
}

TEST(ApplicationTest, RunLaunchesFiresTheDisplayLinkAndTerminates)
{
    RecordingDelegate delegate;
    EXPECT_EQ(Application::Shared().Run(delegate), 0);
    EXPECT_EQ(delegate.m_lines, (Lines{"launch", "frame", "frame", "frame", "terminate"}));
    EXPECT_GT(delegate.m_link->GetDuration(), 0.0);
    Application::Shared().SetDelegate(nullptr);
}

TEST(ApplicationTest, AFailedLaunchEndsTheRun)
{
    RecordingDelegate delegate;
    delegate.m_launchResult = false;
    EXPECT_EQ(Application::Shared().Run(delegate), 1);
    EXPECT_EQ(delegate.m_lines, (Lines{"launch", "terminate"}));
    Application::Shared().SetDelegate(nullptr);
}

TEST(ApplicationTest, FocusAndMinimisingDriveTheActiveState)
{
    RecordingDelegate delegate;
    Application& application = Application::Shared();
    application.SetDelegate(&delegate);
    NativeWindow window(Rect{{}, {32.0, 32.0}});
    ASSERT_TRUE(window.IsValid());
    synthetic::WindowEvent(window, synthetic::WindowEventKind::FOCUS_LOST);
    synthetic::WindowEvent(window, synthetic::WindowEventKind::MINIMIZED);
    synthetic::WindowEvent(window, synthetic::WindowEventKind::RESTORED);
    synthetic::WindowEvent(window, synthetic::WindowEventKind::FOCUS_GAINED);
    synthetic::WindowEvent(window, synthetic::WindowEventKind::FOCUS_LOST);
    application.RunOnce(0);
    EXPECT_EQ(delegate.m_lines, (Lines{"resign", "background", "foreground", "active", "resign"}));
    EXPECT_FALSE(application.IsActive());
    synthetic::WindowEvent(window, synthetic::WindowEventKind::FOCUS_GAINED);
    application.RunOnce(0);
    EXPECT_TRUE(application.IsActive());
    application.SetDelegate(nullptr);
}

// A turn waiting for events ends when another thread pushes one into the
// window system's queue, and delivers it in that turn. Without a window
// server the run loop waits on its own watch of the queue: an event the
// watch missed would keep the turn waiting for its whole 30 s.
TEST(ApplicationTest, AnEventPushedDuringTheWaitEndsItAtOnce)
{
    struct Case {
        const char* m_name;
        int32_t m_delayMs;
    };
    const Case cases[] = {
        {"pushed while the turn waits", 50},
        {"pushed as the turn starts", 0},
    };
    RecordingDelegate delegate;
    Application& application = Application::Shared();
    application.SetDelegate(&delegate);
    NativeWindow window(Rect{{}, {32.0, 32.0}});
    ASSERT_TRUE(window.IsValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        delegate.m_lines.clear();
        std::thread pusher([&window, &c] {
            std::this_thread::sleep_for(std::chrono::milliseconds(c.m_delayMs));
            synthetic::WindowEvent(window, synthetic::WindowEventKind::FOCUS_LOST);
        });
        const auto start = std::chrono::steady_clock::now();
        // A turn that found nothing yet waits again, as Run's loop does.
        for (int32_t turn = 0; turn < 2 && delegate.m_lines.empty(); ++turn) {
            application.RunOnce(30000);
        }
        const auto waited = std::chrono::steady_clock::now() - start;
        pusher.join();
        EXPECT_EQ(delegate.m_lines, (Lines{"resign"}));
        EXPECT_LT(waited, std::chrono::seconds(10));
        synthetic::WindowEvent(window, synthetic::WindowEventKind::FOCUS_GAINED);
        application.RunOnce(0);
        EXPECT_TRUE(application.IsActive());
    }
    application.SetDelegate(nullptr);
}

TEST(ApplicationTest, WorkDeferredFromATurnRunsOnTheNext)
{
    Application& application = Application::Shared();
    Lines lines;
    application.PerformOnNextTurn([&] {
        lines.push_back("first");
        application.PerformOnNextTurn([&] { lines.push_back("second"); });
    });
    application.RunOnce(0);
    EXPECT_EQ(lines, (Lines{"first"}));
    application.RunOnce(0);
    EXPECT_EQ(lines, (Lines{"first", "second"}));
}

TEST(ApplicationTest, RunLoopTurnsDeliverReachability)
{
    ReachabilityTarget* pTarget = CreateReachabilityWithName("www.example.org");
    std::vector<uint32_t> delivered;
    SetReachabilityCallback(
        pTarget, [](ReachabilityTarget*, uint32_t flags, void* pInfo) {
            static_cast<std::vector<uint32_t>*>(pInfo)->push_back(flags);
        },
        &delivered);
    ScheduleReachabilityWithMainRunLoop(pTarget);
    EXPECT_TRUE(delivered.empty());
    uint32_t flags = 0;
    GetReachabilityFlags(pTarget, &flags);
    Application::Shared().RunOnce(0);
    EXPECT_EQ(delivered, std::vector<uint32_t>{flags});
    ReleaseReachability(pTarget);
}

TEST(DisplayLinkTest, FiresOncePerDueTurnAndNeverCatchesUp)
{
    Application& application = Application::Shared();
    int fires = 0;
    DisplayLink link([&fires](DisplayLink&) { ++fires; });
    link.AddToRunLoop();
    application.RunOnce(0);
    EXPECT_EQ(fires, 1) << "due on the first turn";

    // Several periods late: one call, and the next a whole period after it.
    zun::this_thread::SleepMs(static_cast<int>(link.GetDuration() * 1000.0 * 4.0));
    application.RunOnce(0);
    EXPECT_EQ(fires, 2);
    EXPECT_NEAR(static_cast<double>(link.GetNextFireNs()) - link.GetTimestamp() * 1e9, link.GetDuration() * 1e9, 1e4);

    link.Invalidate();
    zun::this_thread::SleepMs(static_cast<int>(link.GetDuration() * 1000.0 * 2.0));
    application.RunOnce(0);
    EXPECT_EQ(fires, 2);
}

TEST(NativeWindowTest, AUserResizeMovesTheFrameAndTheRootView)
{
    NativeWindow window(Rect{{}, {100.0, 50.0}});
    window.SetContentScaleFactor(2.0);
    auto controller = vmk::make_shared<ViewController>();
    auto root = vmk::make_shared<View>(Rect{{}, {1.0, 1.0}});
    window.SetRootViewController(controller);
    controller->SetView(root);
    EXPECT_EQ(root->GetFrame().size.width, 100.0) << "the root view takes the window's bounds";
    EXPECT_EQ(root->GetWindow(), &window);

    synthetic::Resize(window, 300, 120);
    Application::Shared().RunOnce(0);
    EXPECT_EQ(window.GetFrame().size.width, 150.0);
    EXPECT_EQ(window.GetFrame().size.height, 60.0);
    EXPECT_EQ(root->GetFrame().size.width, 150.0);
    int32_t width = 0;
    int32_t height = 0;
    window.GetPixelSize(width, height);
    EXPECT_EQ(width, 300);
    EXPECT_EQ(height, 120);

    controller->SetView(nullptr);
    EXPECT_EQ(root->GetWindow(), nullptr);
}

TEST(AlertTest, AHeadlessAlertStaysUpUntilAnActionIsChosen)
{
    ViewController controller;
    Lines lines;
    auto alert =
        vmk::make_shared<AlertController>("Device Token", "Device token copied to clipboard", AlertStyle::ALERT);
    alert->AddAction("OK", AlertActionStyle::DEFAULT, [&lines] { lines.push_back("ok"); });
    alert->AddAction("Cancel", AlertActionStyle::CANCEL, nullptr);
    controller.PresentViewController(alert, true);
    EXPECT_EQ(controller.GetPresentedViewController(), alert);

    auto second = vmk::make_shared<AlertController>("Second", "", AlertStyle::ALERT);
    controller.PresentViewController(second, true);
    EXPECT_EQ(controller.GetPresentedViewController(), alert) << "one alert at a time";
    EXPECT_FALSE(second->IsPresented());

    alert->ChooseAction(5);
    EXPECT_TRUE(alert->IsPresented());
    alert->ChooseAction(0);
    EXPECT_EQ(lines, (Lines{"ok"}));
    EXPECT_FALSE(alert->IsPresented());
    EXPECT_EQ(controller.GetPresentedViewController(), nullptr);
    alert->ChooseAction(0);
    EXPECT_EQ(lines.size(), 1u) << "a closed alert does nothing";
}

} // namespace
