#include "projects/etclient/script/ScriptErrorReporter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zun {
namespace {

int64_t g_nowMs = 0;
int64_t FakeClock()
{
    return g_nowMs;
}

TEST(ScriptErrorReporter, SendsEachDistinctTraceOnceWithinTheAllowance)
{
    g_nowMs = 0;
    std::mutex mutex;
    std::vector<std::string> sent;
    ScriptErrorReporter reporter(
        [&](const vmk::string& trace) {
            std::lock_guard lock(mutex);
            sent.emplace_back(trace);
        },
        &FakeClock);
    EXPECT_TRUE(reporter.Submit("a"));
    EXPECT_FALSE(reporter.Submit("a"));
    EXPECT_TRUE(reporter.Submit("b"));
    EXPECT_TRUE(reporter.Submit("c"));
    // The burst is spent: "d" waits for the allowance, and is not
    // remembered, so it goes later.
    EXPECT_FALSE(reporter.Submit("d"));
    g_nowMs += ScriptErrorReporter::INTERVAL_MS;
    EXPECT_TRUE(reporter.Submit("d"));
    EXPECT_FALSE(reporter.Submit("e"));
    ASSERT_TRUE(reporter.WaitIdle(10000));
    std::lock_guard lock(mutex);
    EXPECT_EQ(sent, (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST(ScriptErrorReporter, AStalledSendDoesNotStallTheCaller)
{
    // Shared with the worker, which may outlive the test's scope.
    struct Gate {
        std::mutex mutex;
        std::condition_variable released;
        bool release = false;
        std::atomic<int> started{0};
    };
    auto pGate = std::make_shared<Gate>();
    g_nowMs = 0;
    {
        ScriptErrorReporter reporter(
            [pGate](const vmk::string&) {
                ++pGate->started;
                std::unique_lock lock(pGate->mutex);
                pGate->released.wait(lock, [&] { return pGate->release; });
            },
            &FakeClock);
        // Submissions against a send that never returns come back at once
        // (a blocking one would hang here until the ctest timeout).
        for (int i = 0; i < 50; ++i) {
            g_nowMs += ScriptErrorReporter::INTERVAL_MS;
            reporter.Submit("trace " + std::to_string(i));
        }
        EXPECT_LE(pGate->started.load(), 1);
        // The reporter goes while its send is stuck.
    }
    std::lock_guard lock(pGate->mutex);
    pGate->release = true;
    pGate->released.notify_all();
}

} // namespace
} // namespace zun
