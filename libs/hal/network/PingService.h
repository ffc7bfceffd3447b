#pragma once
// Round-trip times to the peers of the archive connections, measured by up
// to 16 worker threads ("Ping %d") with one ICMP echo request per address.
// The first question about an address queues a measurement; later questions
// return its milliseconds, or -1 when it failed. A finished measurement is
// kept for the life of the service.
//
// One service exists in the process at a time (ProcessService below): the
// first archive connection creates it and destroying a connection stops it.

#include "libs/hal/network/IPAddress.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/SmallContainers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace zun {

struct PingResult {
    bool m_started = false;
    bool m_done = false;
    bool m_failed = false;
    // -1 before a measurement, 0 while one runs.
    int32_t m_milliseconds = -1;
};

class PingService : public vmk::enable_shared_from_this<PingService> {
public:
    static constexpr uint32_t MAX_WORKERS = 16;
    static constexpr int32_t PROCESS_TIMEOUT_MS = 1000;
    // A worker without work for this long ends.
    static constexpr std::chrono::seconds WORKER_IDLE_LIMIT{5};

    // Measures one address: milliseconds, or -1. The ICMP probe by default;
    // tests give their own.
    using Probe = int32_t (*)(const IPAddress& address, int32_t timeoutMs);

    // Called by a worker that found no work, holding the work mutex, just
    // before it counts itself waiting and waits. For tests, which widen that
    // window with it.
    using IdleHook = void (*)(PingService& service);

    explicit PingService(int32_t timeoutMs, Probe probe = &PingService::IcmpProbe,
                         std::chrono::steady_clock::duration idleLimit = WORKER_IDLE_LIMIT);
    // Stops, wakes the workers and waits until none is alive.
    ~PingService();
    PingService(const PingService&) = delete;
    PingService& operator=(const PingService&) = delete;

    // False while stopping. True with the result when the address has a
    // finished measurement (milliseconds -1 when it failed); otherwise
    // requests one and returns false.
    bool GetPing(const IPAddress& address, IPAddress& resultAddress, bool& failed, int32_t& milliseconds);
    // Queues the address unless it is queued or known already; wakes a
    // waiting worker or starts one.
    void Request(const IPAddress& address);
    // Starts up to `count` workers (never more than MAX_WORKERS alive, none
    // while the service stops); where a worker waits, wakes it instead.
    void SpawnWorkers(uint32_t count);
    void SetIdleHook(IdleHook hook) { m_idleHook.store(hook, std::memory_order_release); }
    // One measurement with this service's probe and time limit.
    int32_t PingOnce(const IPAddress& address) const;
    void Stop();

    bool IsStopping() const { return m_stop.load(std::memory_order_acquire); }
    int32_t GetAliveCount() const { return m_aliveCount.load(std::memory_order_acquire); }
    int32_t GetWaitingCount() const { return m_waitingCount.load(std::memory_order_acquire); }
    uint32_t GetQueuedCount() const;
    int32_t GetTimeoutMs() const { return m_timeoutMs; }

    // One ICMP echo exchange over an unprivileged datagram socket: the
    // milliseconds, or -1 (IPv6, no socket allowed, send failure, no reply
    // within the time limit).
    static int32_t IcmpProbe(const IPAddress& address, int32_t timeoutMs);

    // The process's service, under the process-wide mutex. Acquire creates
    // it (timeout PROCESS_TIMEOUT_MS) when there is none.
    static vmk::shared_ptr<PingService> AcquireProcessService();
    static vmk::shared_ptr<PingService> GetProcessService();
    // Stops the process's service and lets it go; it ends when its workers
    // have let go of it.
    static void StopProcessService();
    // Asks the process's service about an address (false with no service).
    static bool GetProcessPing(const IPAddress& address, bool& failed, int32_t& milliseconds);
    // The probe of process services created from now on (null restores the
    // ICMP probe). For tests.
    static void SetProcessProbe(Probe probe);

private:
    struct WorkerSlot {
        bool m_busy = false;
        int32_t m_slotNumber = -1;
        std::thread m_thread;
        vmk::shared_ptr<PingService> m_service;
    };

    void WorkerBody(uint32_t slot);
    bool TakeWork(IPAddress& address);

    const int32_t m_timeoutMs;
    const Probe m_probe;
    const std::chrono::steady_clock::duration m_idleLimit;
    std::atomic<IdleHook> m_idleHook{nullptr};
    WorkerSlot m_slots[MAX_WORKERS];
    std::atomic<int32_t> m_aliveCount{0};
    std::atomic<int32_t> m_waitingCount{0};
    // Guards the slots and carries the wake-ups of waiting workers.
    std::mutex m_workMutex;
    std::condition_variable m_workCondition;
    mutable std::mutex m_mapMutex;
    vmk::flat_map<IPAddress, PingResult> m_results;
    mutable std::mutex m_queueMutex;
    // Peers are few: the queue lives inside the service.
    vmk::small_vector<IPAddress, 128> m_queue;
    std::atomic<bool> m_stop{false};
};

} // namespace zun
