#include "libs/framework/baseapp/BaseApp.h"
#include "libs/framework/baseapp/LogConfig.h"
#include "libs/hal/thread/ThisThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zun::testing_baseapp {

__attribute__((noinline)) void FailCheckInsideTheApplication(int value)
{
    ZUN_ASSERT(value > 3);
    asm volatile("" ::: "memory");
}

__attribute__((noinline)) void FailCheckWithMessage(int value)
{
    ZUN_ASSERT_MSG(value > 3, "value %d is too small", value);
    asm volatile("" ::: "memory");
}

__attribute__((noinline)) void FailWithoutExpression()
{
    ZUN_FAIL("gave up after %d tries", 7);
}

} // namespace zun::testing_baseapp

namespace {

using namespace zun;
using Clock = std::chrono::steady_clock;

constexpr auto DEADLINE = std::chrono::seconds(20);

class TestApp final : public BaseApp {
public:
    void Update() override { ++m_updates; }
    bool Init(const AppInitParams& params) override
    {
        m_initWidth = params.m_Width;
        return m_initResult;
    }

    int m_updates = 0;
    uint32_t m_initWidth = 0;
    bool m_initResult = true;
};

// Thread-safe record of the order in which tasks ran.
class RunLog {
public:
    void Add(int value)
    {
        std::lock_guard lock(m_mutex);
        m_values.push_back(value);
    }
    std::vector<int> Get() const
    {
        std::lock_guard lock(m_mutex);
        return m_values;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<int> m_values;
};

// Drains on the calling (main) thread until `done` or the deadline.
bool DrainUntil(BaseApp& app, const std::function<bool()>& done)
{
    const auto end = Clock::now() + DEADLINE;
    while (!done()) {
        if (Clock::now() > end) {
            return false;
        }
        app.RunMainThreadTasks();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

bool WaitUntil(const std::function<bool()>& done)
{
    const auto end = Clock::now() + DEADLINE;
    while (!done()) {
        if (Clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

TEST(BaseApp, InstallsItsAssertHandlerForItsLifetime)
{
    AssertHandler* const before = GetTopAssertHandler();
    {
        TestApp app;
        EXPECT_NE(GetTopAssertHandler(), before);
    }
    EXPECT_EQ(GetTopAssertHandler(), before);
}

TEST(BaseApp, AFailedCheckIsWrittenWithItsCallStackBeforeTheProgramStops)
{
    const struct {
        std::function<void()> m_fail;
        const char* m_expected;
    } cases[] = {
        {[] { testing_baseapp::FailCheckInsideTheApplication(2); },
         "\\[MAIN\\] libs/framework/baseapp/tests/BaseAppTest.cpp\\([0-9]+\\)\nvalue > 3 - Assertion failed!\n\n"
         ",-- callstack .*FailCheckInsideTheApplication"},
        {[] { testing_baseapp::FailCheckWithMessage(1); },
         "\nvalue > 3 - value 1 is too small\n,-- callstack .*FailCheckWithMessage"},
        {[] { testing_baseapp::FailWithoutExpression(); },
         "BaseAppTest.cpp\\([0-9]+\\)\ngave up after 7 tries\n,-- callstack .*FailWithoutExpression"},
    };
    for (const auto& c : cases) {
        EXPECT_DEATH(
            {
                TestApp app;
                c.m_fail();
            },
            c.m_expected);
    }
}

TEST(BaseApp, ReportTextWithAndWithoutExpression)
{
    auto compose = [](const char* expression, const char* format, ...) {
        va_list args;
        va_start(args, format);
        const vmk::string text = BaseAppAssertHandler::ComposeReport(expression, format, args, "<stack>");
        va_end(args);
        return std::string(text);
    };
    EXPECT_EQ(compose("a == b", nullptr), "a == b - Assertion failed!\n\n<stack>");
    EXPECT_EQ(compose(nullptr, nullptr), "Assertion failed!\n\n<stack>");
    EXPECT_EQ(compose("p", "id %d", 4), "p - id 4\n<stack>");
    EXPECT_EQ(compose(nullptr, "%s", "text"), "text\n<stack>");
}

TEST(BaseApp, ThreadTagsNameTheMainThreadNamedThreadsAndOthers)
{
    vmk::string mainTag;
    LogConfig::Get().FormatThreadTag(mainTag);
    EXPECT_EQ(mainTag, "[MAIN]");
    std::string named;
    std::string unnamed;
    std::thread([&] {
        this_thread::SetName("Logic thread");
        vmk::string tag;
        AppendDefaultThreadTag(tag);
        named = std::string(tag);
    }).join();
    std::thread([&] {
        vmk::string tag;
        AppendDefaultThreadTag(tag);
        unnamed = std::string(tag);
    }).join();
    EXPECT_EQ(named, "[Logic thread]");
    ASSERT_GE(unnamed.size(), 6u);
    EXPECT_EQ(unnamed.find_first_not_of("0123456789ABCDEF", 1), unnamed.size() - 1) << unnamed;
    EXPECT_EQ(LogConfig::Get().m_severityThreshold, 6);
    EXPECT_TRUE(LogConfig::Get().m_channels.empty());
    EXPECT_FALSE(LogConfig::Get().m_logFile.IsOpen());
}

TEST(BaseApp, BaseOperationsAndMainInitCopyTheParameters)
{
    TestApp app;
    EXPECT_FALSE(app.IsRunning());
    EXPECT_FALSE(app.IsQuitRequested());
    EXPECT_EQ(app.GetExitCode(), 0);
    EXPECT_EQ(app.GetInput(), nullptr);
    EXPECT_EQ(app.GetWindow(), nullptr);
    EXPECT_FALSE(app.GetView());
    EXPECT_FALSE(app.GetExtraFramesRequested());
    EXPECT_TRUE(app.GetInDisplayLinkFrame());
    EXPECT_EQ(app.GetInitParams().m_ReferenceWidth, 1280u);

    AppInitParams params;
    params.m_Width = 390;
    params.m_Scale = 1.0f / 3.0f;
    const char* argv[] = {"quorl", "302"};
    params.m_SystemInitParams = SystemInitParams(2, argv);
    EXPECT_TRUE(app.MainInit(params));
    EXPECT_EQ(app.m_initWidth, 390u);
    params.m_SystemInitParams.GetArguments().assign(1, vmk::string("other"));
    params.m_Width = 1;
    EXPECT_EQ(app.GetInitParams().m_Width, 390u);
    EXPECT_EQ(app.GetInitParams().m_Scale, 1.0f / 3.0f);
    EXPECT_EQ(std::string(app.GetInitParams().m_SystemInitParams.GetArguments()[1]), "302");

    app.m_initResult = false;
    EXPECT_FALSE(app.MainInit(params));
    EXPECT_EQ(app.GetInitParams().m_Width, 1u) << "the parameters are copied before Init runs";
}

TEST(BaseApp, SettingAViewIsFatal)
{
    TestApp app;
    EXPECT_DEATH(app.SetView(vmk::shared_ptr<OpenGLView>()), "BaseApp.cpp\\([0-9]+\\)");
}

TEST(BaseApp, TheRunningFlagIsSeenByOtherThreads)
{
    TestApp app;
    std::atomic<bool> sawRunning{false};
    std::atomic<bool> sawStopped{false};
    std::thread reader([&] {
        WaitUntil([&] { return app.IsRunning(); });
        sawRunning = true;
        WaitUntil([&] { return !app.IsRunning(); });
        sawStopped = true;
    });
    app.SetRunning(true);
    ASSERT_TRUE(WaitUntil([&] { return sawRunning.load(); }));
    app.SetRunning(false);
    reader.join();
    EXPECT_TRUE(sawStopped);
}

TEST(MainThreadTasks, PostedOnTheMainThreadRunAtOnceAndNestedPostsRunInside)
{
    TestApp app;
    RunLog log;
    app.PostMainThreadTask([&](BaseApp& self) {
        EXPECT_EQ(&self, &app);
        log.Add(1);
        self.PostMainThreadTask([&](BaseApp&) { log.Add(2); });
        log.Add(3);
    });
    EXPECT_EQ(log.Get(), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(app.PostMainThreadTaskAndWait([&](BaseApp&) { log.Add(4); }));
    EXPECT_EQ(log.Get().back(), 4);
    EXPECT_EQ(app.GetQueuedMainThreadTaskCount(), 0u);
}

TEST(MainThreadTasks, SixTasksFromAWorkerRunInOrderAtTheNextDrain)
{
    TestApp app;
    RunLog log;
    std::thread worker([&] {
        for (int i = 0; i < 6; ++i) {
            app.PostMainThreadTask([&log, i](BaseApp&) { log.Add(i); });
        }
    });
    worker.join();
    EXPECT_TRUE(log.Get().empty()) << "nothing runs before the drain";
    EXPECT_EQ(app.GetQueuedMainThreadTaskCount(), 6u);
    app.MainUpdate(0.016f);
    EXPECT_EQ(log.Get(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(app.m_updates, 1) << "Update runs after the tasks";
    app.RunMainThreadTasks();
    EXPECT_EQ(log.Get().size(), 6u);
}

TEST(MainThreadTasks, PostsMadeWhileDrainingRunInTheSameDrain)
{
    TestApp app;
    RunLog log;
    std::atomic<bool> posted{false};
    std::thread worker;
    std::thread([&] {
        app.PostMainThreadTask([&](BaseApp&) {
            log.Add(1);
            // A worker posts while the main thread is inside the drain.
            worker = std::thread([&] {
                app.PostMainThreadTask([&](BaseApp&) { log.Add(2); });
                posted = true;
            });
            WaitUntil([&] { return posted.load(); });
        });
    }).join();
    app.RunMainThreadTasks();
    worker.join();
    EXPECT_EQ(log.Get(), (std::vector<int>{1, 2}));
}

TEST(MainThreadTasks, LeftoversAreDiscardedUnrunWhenTheApplicationGoes)
{
    auto marker = std::make_shared<int>(0);
    std::atomic<int> ran{0};
    {
        TestApp app;
        std::thread([&] {
            for (int i = 0; i < 5; ++i) {
                app.PostMainThreadTask([marker, &ran](BaseApp&) { ++ran; });
            }
        }).join();
        EXPECT_EQ(marker.use_count(), 6);
    }
    EXPECT_EQ(ran.load(), 0);
    EXPECT_EQ(marker.use_count(), 1) << "the discarded tasks were destroyed";
}

TEST(MainThreadTasks, PostAndWaitFromAWorkerReturnsAfterTheTaskRan)
{
    TestApp app;
    std::atomic<bool> returned{false};
    bool result = false;
    int value = 0;
    std::thread worker([&] {
        int onWorkerStack = 5;
        result = app.PostMainThreadTaskAndWait([&](BaseApp&) {
            EXPECT_TRUE(this_thread::IsMainThread());
            value = onWorkerStack * 2;
        });
        returned = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return app.GetQueuedMainThreadTaskCount() == 1; }));
    EXPECT_FALSE(returned.load()) << "the poster waits for the drain";
    ASSERT_TRUE(DrainUntil(app, [&] { return returned.load(); }));
    worker.join();
    EXPECT_TRUE(result);
    EXPECT_EQ(value, 10);
}

TEST(MainThreadTasks, StoppingTheQueueReleasesWaitingPosters)
{
    TestApp app;
    std::atomic<int> ran{0};
    std::atomic<int> released{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 3; ++i) {
        workers.emplace_back([&] {
            if (!app.PostMainThreadTaskAndWait([&](BaseApp&) { ++ran; })) {
                ++released;
            }
        });
    }
    ASSERT_TRUE(WaitUntil([&] { return app.GetQueuedMainThreadTaskCount() == 3; }));
    app.StopMainThreadTasks();
    for (auto& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(released.load(), 3);
    EXPECT_EQ(ran.load(), 0);

    // After the stop, posts from other threads neither queue nor wait.
    bool late = true;
    std::thread([&] {
        app.PostMainThreadTask([&](BaseApp&) { ++ran; });
        late = app.PostMainThreadTaskAndWait([&](BaseApp&) { ++ran; });
    }).join();
    EXPECT_FALSE(late);
    EXPECT_EQ(app.GetQueuedMainThreadTaskCount(), 0u);
    app.RunMainThreadTasks();
    EXPECT_EQ(ran.load(), 0);
}

TEST(MainThreadTasks, DestroyingTheApplicationReleasesAWaitingPoster)
{
    auto app = std::make_unique<TestApp>();
    std::atomic<bool> result{true};
    std::thread worker([&] { result = app->PostMainThreadTaskAndWait([](BaseApp&) {}); });
    ASSERT_TRUE(WaitUntil([&] { return app->GetQueuedMainThreadTaskCount() == 1; }));
    app.reset();
    worker.join();
    EXPECT_FALSE(result.load());
}

TEST(MainThreadTasks, DrainingOffTheMainThreadIsFatal)
{
    TestApp app;
    EXPECT_DEATH(std::thread([&] { app.RunMainThreadTasks(); }).join(),
                 "zun::this_thread::IsMainThread\\(\\)");
}

} // namespace
