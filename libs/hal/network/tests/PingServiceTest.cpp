#include "libs/hal/network/PingService.h"

#include "libs/hal/network/tests/SocketTestSupport.h"
#include "libs/hal/thread/ThisThread.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

namespace {

using zun::IPAddress;
using zun::PingService;
using namespace zun::test;

// A probe that holds every measurement until opened, and records the
// addresses it measured and the names of the threads that measured them.
struct ProbeGate {
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    int m_inside = 0;
    std::map<std::string, int> m_calls;
    std::vector<std::string> m_threadNames;
    int32_t m_result = 7;

    void Reset(bool open, int32_t result)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = open;
        m_inside = 0;
        m_calls.clear();
        m_threadNames.clear();
        m_result = result;
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    bool WaitInside(int count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, DEADLINE, [&] { return m_inside >= count; });
    }
    int Calls(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls[text];
    }
};

ProbeGate g_gate;

int32_t GatedProbe(const IPAddress& address, int32_t)
{
    std::unique_lock<std::mutex> lock(g_gate.m_mutex);
    ++g_gate.m_calls[std::string(address.ToString().view())];
    g_gate.m_threadNames.emplace_back(zun::this_thread::GetName());
    ++g_gate.m_inside;
    g_gate.m_changed.notify_all();
    g_gate.m_changed.wait_for(lock, DEADLINE, [] { return g_gate.m_open; });
    --g_gate.m_inside;
    return g_gate.m_result;
}

IPAddress Address(const std::string& text)
{
    IPAddress address;
    EXPECT_TRUE(IPAddress::FromText(text.c_str(), address));
    return address;
}

struct Answer {
    bool m_ready = false;
    bool m_failed = false;
    int32_t m_milliseconds = -2;
};

Answer Ask(PingService& service, const IPAddress& address)
{
    Answer answer;
    IPAddress resultAddress;
    answer.m_ready = service.GetPing(address, resultAddress, answer.m_failed, answer.m_milliseconds);
    if (answer.m_ready) {
        EXPECT_EQ(resultAddress, address);
    }
    return answer;
}

// Waits until the service has let every worker go and is gone.
void ReleaseAndWait(vmk::shared_ptr<PingService>& service)
{
    vmk::weak_ptr<PingService> watch = service;
    service->Stop();
    service.reset();
    EXPECT_TRUE(WaitUntil([&] { return watch.expired(); }));
}

TEST(PingService, FirstQuestionQueuesLaterOnesAnswer)
{
    g_gate.Reset(false, 7);
    auto service = vmk::make_shared<PingService>(1000, &GatedProbe);
    const IPAddress peer = Address("192.0.2.10");

    EXPECT_FALSE(Ask(*service, peer).m_ready);
    ASSERT_TRUE(g_gate.WaitInside(1));
    // Asked again while the measurement runs: no second measurement.
    EXPECT_FALSE(Ask(*service, peer).m_ready);
    EXPECT_EQ(service->GetQueuedCount(), 0u);
    g_gate.Open();

    Answer answer;
    ASSERT_TRUE(WaitUntil([&] { return (answer = Ask(*service, peer)).m_ready; }));
    EXPECT_FALSE(answer.m_failed);
    EXPECT_EQ(answer.m_milliseconds, 7);
    EXPECT_EQ(g_gate.Calls("192.0.2.10"), 1);
    {
        std::lock_guard<std::mutex> lock(g_gate.m_mutex);
        ASSERT_EQ(g_gate.m_threadNames.size(), 1u);
        EXPECT_EQ(g_gate.m_threadNames[0], "Ping 0");
    }
    ReleaseAndWait(service);
}

TEST(PingService, FailedMeasurementsAnswerMinusOne)
{
    g_gate.Reset(true, -1);
    auto service = vmk::make_shared<PingService>(1000, &GatedProbe);
    const IPAddress peer = Address("192.0.2.11");
    Answer answer;
    ASSERT_TRUE(WaitUntil([&] { return (answer = Ask(*service, peer)).m_ready; }));
    EXPECT_TRUE(answer.m_failed);
    EXPECT_EQ(answer.m_milliseconds, -1);
    // Finished measurements stay: no new one.
    EXPECT_TRUE(Ask(*service, peer).m_ready);
    EXPECT_EQ(g_gate.Calls("192.0.2.11"), 1);
    ReleaseAndWait(service);
}

TEST(PingService, SixteenBusyWorkersLeaveFurtherRequestsQueued)
{
    g_gate.Reset(false, 3);
    auto service = vmk::make_shared<PingService>(1000, &GatedProbe);
    constexpr int COUNT = PingService::MAX_WORKERS + 3;
    for (int i = 0; i < COUNT; ++i) {
        EXPECT_FALSE(Ask(*service, Address("192.0.2." + std::to_string(100 + i))).m_ready);
        // Each request finds no waiting worker once the others are busy.
        ASSERT_TRUE(g_gate.WaitInside(std::min(i + 1, static_cast<int>(PingService::MAX_WORKERS))));
    }
    EXPECT_EQ(service->GetAliveCount(), static_cast<int32_t>(PingService::MAX_WORKERS));
    EXPECT_EQ(service->GetQueuedCount(), 3u);

    g_gate.Open();
    for (int i = 0; i < COUNT; ++i) {
        const IPAddress address = Address("192.0.2." + std::to_string(100 + i));
        Answer answer;
        ASSERT_TRUE(WaitUntil([&] { return (answer = Ask(*service, address)).m_ready; })) << i;
        EXPECT_EQ(answer.m_milliseconds, 3);
    }
    EXPECT_LE(service->GetAliveCount(), static_cast<int32_t>(PingService::MAX_WORKERS));
    ReleaseAndWait(service);
}

// Holds the first worker that finds no work, with the work mutex, until a
// request has been queued: the request then meets a worker that is about to
// count itself waiting.
struct IdleWindow {
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_armed = false;
    bool m_inside = false;
};

IdleWindow g_window;

void HoldIdleWorkerUntilQueued(PingService& service)
{
    {
        std::unique_lock<std::mutex> lock(g_window.m_mutex);
        if (!g_window.m_armed) {
            return;
        }
        g_window.m_armed = false;
        g_window.m_inside = true;
        g_window.m_changed.notify_all();
    }
    WaitUntil([&] { return service.GetQueuedCount() > 0; });
}

// A request that arrives while the only worker is between its empty look
// for work and its wait is answered at once, not when the worker's idle
// limit ends its wait (here: never within the test's deadline).
TEST(PingService, ARequestMeetingAWorkerAboutToWaitWakesIt)
{
    g_gate.Reset(true, 4);
    auto service = vmk::make_shared<PingService>(1000, &GatedProbe, std::chrono::hours(1));
    {
        std::lock_guard<std::mutex> lock(g_window.m_mutex);
        g_window.m_armed = true;
        g_window.m_inside = false;
    }
    service->SetIdleHook(&HoldIdleWorkerUntilQueued);
    // The worker measures this one, then finds no more work.
    EXPECT_FALSE(Ask(*service, Address("192.0.2.40")).m_ready);
    {
        std::unique_lock<std::mutex> lock(g_window.m_mutex);
        ASSERT_TRUE(g_window.m_changed.wait_for(lock, DEADLINE, [] { return g_window.m_inside; }));
    }
    const IPAddress late = Address("192.0.2.41");
    EXPECT_FALSE(Ask(*service, late).m_ready);
    Answer answer;
    ASSERT_TRUE(WaitUntil([&] { return (answer = Ask(*service, late)).m_ready; }));
    EXPECT_EQ(answer.m_milliseconds, 4);
    EXPECT_EQ(service->GetAliveCount(), 1);
    ReleaseAndWait(service);
}

TEST(PingService, IPv6FailsAtOnceWithTheIcmpProbe)
{
    auto service = vmk::make_shared<PingService>(1000);
    const IPAddress peer = Address("2001:db8::1");
    Answer answer;
    ASSERT_TRUE(WaitUntil([&] { return (answer = Ask(*service, peer)).m_ready; }));
    EXPECT_TRUE(answer.m_failed);
    EXPECT_EQ(answer.m_milliseconds, -1);
    ReleaseAndWait(service);
}

TEST(PingService, StoppedServiceAnswersNothingAndEndsItsWorkers)
{
    g_gate.Reset(false, 5);
    auto service = vmk::make_shared<PingService>(1000, &GatedProbe);
    EXPECT_FALSE(Ask(*service, Address("192.0.2.20")).m_ready);
    ASSERT_TRUE(g_gate.WaitInside(1));
    service->Stop();
    EXPECT_FALSE(Ask(*service, Address("192.0.2.21")).m_ready);
    EXPECT_EQ(service->GetQueuedCount(), 0u);

    // The worker holds the service until its measurement ends.
    vmk::weak_ptr<PingService> watch = service;
    service.reset();
    EXPECT_FALSE(watch.expired());
    g_gate.Open();
    EXPECT_TRUE(WaitUntil([&] { return watch.expired(); }));
    EXPECT_EQ(g_gate.Calls("192.0.2.21"), 0);
}

TEST(PingService, ProcessServiceComesAndGoes)
{
    PingService::StopProcessService();
    EXPECT_FALSE(PingService::GetProcessService());
    bool failed = false;
    int32_t milliseconds = 0;
    EXPECT_FALSE(PingService::GetProcessPing(Address("192.0.2.30"), failed, milliseconds));

    g_gate.Reset(true, 9);
    PingService::SetProcessProbe(&GatedProbe);
    vmk::shared_ptr<PingService> first = PingService::AcquireProcessService();
    EXPECT_EQ(PingService::AcquireProcessService().get(), first.get());
    EXPECT_EQ(first->GetTimeoutMs(), PingService::PROCESS_TIMEOUT_MS);
    ASSERT_TRUE(WaitUntil([&] { return PingService::GetProcessPing(Address("192.0.2.30"), failed, milliseconds); }));
    EXPECT_EQ(milliseconds, 9);

    PingService::StopProcessService();
    EXPECT_TRUE(first->IsStopping());
    EXPECT_FALSE(PingService::GetProcessService());
    vmk::shared_ptr<PingService> second = PingService::AcquireProcessService();
    EXPECT_NE(second.get(), first.get());
    EXPECT_FALSE(second->IsStopping());
    PingService::StopProcessService();
    PingService::SetProcessProbe(nullptr);
    ReleaseAndWait(first);
    ReleaseAndWait(second);
}

} // namespace
