#include "libs/hal/thread/ThisThread.h"
#include "libs/hal/thread/ThreadEvent.h"
#include "libs/hal/thread/ThreadLocalMap.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace zun;

struct AltStackView {
    bool m_enabled = false;
    size_t m_size = 0;
    uintptr_t m_base = 0;
};

AltStackView ReadAltStack()
{
    stack_t current{};
    sigaltstack(nullptr, &current);
    AltStackView view;
    view.m_enabled = (current.ss_flags & SS_DISABLE) == 0;
    view.m_size = current.ss_size;
    view.m_base = reinterpret_cast<uintptr_t>(current.ss_sp);
    return view;
}

TEST(ThreadCreation, StdThreadGetsItsAlternateSignalStack)
{
    if (!IsThreadCreationInterposed()) {
        GTEST_SKIP() << "thread creation is not interposed in this build";
    }
    AltStackView seen;
    uintptr_t recorded = 0;
    std::thread([&] {
        seen = ReadAltStack();
        recorded = this_thread::GetAlternateSignalStack();
    }).join();
    EXPECT_TRUE(seen.m_enabled);
    EXPECT_EQ(seen.m_size, ALTERNATE_SIGNAL_STACK_SIZE);
    EXPECT_EQ(seen.m_base, recorded);
}

void* ReportAltStack(void* pOut)
{
    *static_cast<AltStackView*>(pOut) = ReadAltStack();
    return pOut;
}

TEST(ThreadCreation, DirectEntryGivesTheStackInEveryBuild)
{
    AltStackView seen;
    pthread_t thread;
    ASSERT_EQ(CreatePThread(&thread, nullptr, &ReportAltStack, &seen), 0);
    void* result = nullptr;
    ASSERT_EQ(pthread_join(thread, &result), 0);
    EXPECT_EQ(result, &seen);
    EXPECT_TRUE(seen.m_enabled);
    EXPECT_EQ(seen.m_size, ALTERNATE_SIGNAL_STACK_SIZE);
}

void* ExitEarly(void*)
{
    pthread_exit(reinterpret_cast<void*>(7));
}

TEST(ThreadCreation, ThreadLeavingThroughPthreadExitStillEnds)
{
    pthread_t thread;
    ASSERT_EQ(CreatePThread(&thread, nullptr, &ExitEarly, nullptr), 0);
    void* result = nullptr;
    ASSERT_EQ(pthread_join(thread, &result), 0);
    EXPECT_EQ(result, reinterpret_cast<void*>(7));
}

std::string SystemName()
{
    char name[64] = {};
    return pthread_getname_np(pthread_self(), name, sizeof(name)) == 0 ? name : "(unreadable)";
}

// The name reaches the system too, cut to the 15 bytes it keeps.
TEST(ThisThread, NamesAreCutToFifteenBytesHereAndInTheSystem)
{
    struct Case {
        const char* m_given;
        const char* m_expected;
    };
    const Case cases[] = {
        {"Logic thread", "Logic thread"},
        {"ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO"},
        {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_given);
        std::string unnamed;
        std::string name;
        std::string systemName;
        std::thread([&] {
            unnamed = this_thread::GetName();
            this_thread::SetName(c.m_given);
            name = this_thread::GetName();
            systemName = SystemName();
        }).join();
        EXPECT_EQ(unnamed, "");
        EXPECT_EQ(name, c.m_expected);
        EXPECT_EQ(systemName, c.m_expected);
    }
}

// The process's first thread keeps the process's name in the system.
TEST(ThisThread, TheFirstThreadKeepsTheProcessName)
{
    const std::string before = SystemName();
    const std::string kept = this_thread::GetName();
    this_thread::SetName("Renamed first");
    EXPECT_STREQ(this_thread::GetName(), "Renamed first");
    EXPECT_EQ(SystemName(), before);
    this_thread::SetName(kept.c_str());
}

TEST(ThisThread, MainThreadIdentity)
{
    EXPECT_TRUE(this_thread::IsMainThread());
    bool onWorker = true;
    uint64_t workerId = 0;
    std::thread([&] {
        onWorker = this_thread::IsMainThread();
        workerId = this_thread::GetId();
    }).join();
    EXPECT_FALSE(onWorker);
    EXPECT_NE(workerId, this_thread::GetId());
    EXPECT_EQ(this_thread::GetId(), this_thread::GetId());
}

TEST(ThisThread, RegisterMainThreadOnceUnlessForced)
{
    // Runs on the test's main thread, which is the loading thread.
    this_thread::RegisterMainThread(false);
    EXPECT_STREQ(this_thread::GetName(), "Main");
    const uintptr_t first = this_thread::GetAlternateSignalStack();
    EXPECT_NE(first, 0u);

    this_thread::SetName("Renamed");
    this_thread::RegisterMainThread(false);
    EXPECT_STREQ(this_thread::GetName(), "Renamed");
    EXPECT_EQ(this_thread::GetAlternateSignalStack(), first);

    this_thread::RegisterMainThread(true);
    EXPECT_STREQ(this_thread::GetName(), "Main");
    EXPECT_NE(this_thread::GetAlternateSignalStack(), first);
    EXPECT_EQ(ReadAltStack().m_base, this_thread::GetAlternateSignalStack());
    EXPECT_TRUE(this_thread::IsMainThread());
}

int g_released = 0;
void* g_lastReleased = nullptr;
void Release(void* value)
{
    ++g_released;
    g_lastReleased = value;
}

TEST(ThreadLocalMap, SetReplaceAndRemove)
{
    g_released = 0;
    int keyA = 0;
    int a = 1;
    int b = 2;
    std::thread([&] {
        ThreadLocalMap::Set(&keyA, nullptr, &Release); // absent key, null value: nothing
        EXPECT_EQ(ThreadLocalMap::Get(&keyA), nullptr);
        EXPECT_EQ(g_released, 0);

        ThreadLocalMap::Set(&keyA, &a, &Release);
        EXPECT_EQ(ThreadLocalMap::Get(&keyA), &a);
        ThreadLocalMap::Set(&keyA, &b, &Release); // replaces, releasing the old value
        EXPECT_EQ(g_released, 1);
        EXPECT_EQ(g_lastReleased, &a);
        ThreadLocalMap::Set(&keyA, nullptr, &Release); // removes, releasing the value
        EXPECT_EQ(g_released, 2);
        EXPECT_EQ(g_lastReleased, &b);
        EXPECT_EQ(ThreadLocalMap::Get(&keyA), nullptr);
    }).join();
}

TEST(ThreadLocalMap, ThreadEndReleasesEntriesWithAReleaseFunction)
{
    g_released = 0;
    int keys[2];
    int value = 3;
    int other = 4;
    bool seenElsewhere = true;
    std::thread([&] {
        ThreadLocalMap::Set(&keys[0], &value, &Release);
        ThreadLocalMap::Set(&keys[1], &other, nullptr);
    }).join();
    std::thread([&] { seenElsewhere = ThreadLocalMap::Get(&keys[0]) != nullptr; }).join();
    EXPECT_EQ(g_released, 1);
    EXPECT_EQ(g_lastReleased, &value);
    EXPECT_FALSE(seenElsewhere);
}

TEST(ThreadEvent, ManualResetSemantics)
{
    ThreadEvent event;
    EXPECT_FALSE(event.WaitFor(std::chrono::milliseconds(1)));
    std::thread setter([&] { event.Set(); });
    event.Wait();
    setter.join();
    event.Wait(); // stays set
    EXPECT_TRUE(event.WaitFor(std::chrono::milliseconds(0)));
    event.Reset();
    EXPECT_FALSE(event.IsSet());
}

TEST(ThisThread, SleepWaitsAtLeastTheTime)
{
    const auto start = std::chrono::steady_clock::now();
    this_thread::SleepMs(20);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
    this_thread::SleepMs(0);
    this_thread::SleepMs(-5);
}

} // namespace
