#include "libs/hal/network/PingService.h"

#include "libs/hal/network/IcmpEcho.h"
#include "libs/hal/thread/ThisThread.h"
#include "libs/vmk/Assert.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zun {

namespace {

using Clock = std::chrono::steady_clock;

// Shared by every worker of every service, so that concurrent probes never
// send the same sequence number.
std::atomic<uint16_t> g_nextSequence{0};

// The process's service. Never destroyed: workers that are still ending at
// exit must not find it gone.
struct ProcessState {
    std::mutex m_mutex;
    vmk::shared_ptr<PingService> m_service;
    std::atomic<PingService::Probe> m_probe{nullptr};
};

ProcessState& GetProcessState()
{
    static ProcessState* s_pState = new ProcessState();
    return *s_pState;
}

class SocketCloser {
public:
    explicit SocketCloser(int descriptor) : m_descriptor(descriptor) {}
    ~SocketCloser() { close(m_descriptor); }
    SocketCloser(const SocketCloser&) = delete;
    SocketCloser& operator=(const SocketCloser&) = delete;

private:
    int m_descriptor;
};

} // namespace

PingService::PingService(int32_t timeoutMs, Probe probe, std::chrono::steady_clock::duration idleLimit)
    : m_timeoutMs(timeoutMs)
    , m_probe(probe != nullptr ? probe : &PingService::IcmpProbe)
    , m_idleLimit(idleLimit)
{
}

PingService::~PingService()
{
    Stop();
    while (m_aliveCount.load(std::memory_order_acquire) > 0) {
        {
            std::lock_guard<std::mutex> lock(m_workMutex);
            m_workCondition.notify_all();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(1));
    }
}

void PingService::Stop()
{
    m_stop.store(true, std::memory_order_release);
    std::lock_guard<std::mutex> lock(m_workMutex);
    m_workCondition.notify_all();
}

bool PingService::GetPing(const IPAddress& address, IPAddress& resultAddress, bool& failed, int32_t& milliseconds)
{
    if (IsStopping()) {
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_mapMutex);
        const auto found = m_results.find(address);
        if (found != m_results.end() && found->second.m_done) {
            resultAddress = found->first;
            failed = found->second.m_failed;
            milliseconds = failed ? -1 : found->second.m_milliseconds;
            return true;
        }
    }
    Request(address);
    return false;
}

void PingService::Request(const IPAddress& address)
{
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        for (const IPAddress& queued : m_queue) {
            if (queued == address) {
                return;
            }
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_mapMutex);
        if (m_results.find(address) != m_results.end()) {
            return;
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_queue.push_back(address);
    }
    SpawnWorkers(1);
}

void PingService::SpawnWorkers(uint32_t count)
{
    // Decided under the work mutex: a worker looks for work, counts itself
    // waiting and waits all while holding it, so a worker counted as waiting
    // is either asleep, and the notification wakes it, or not yet looking,
    // and it will find the work queued before this call.
    std::lock_guard<std::mutex> lock(m_workMutex);
    for (uint32_t i = 0; i < count; ++i) {
        if (IsStopping()) {
            continue;
        }
        if (m_waitingCount.load(std::memory_order_relaxed) > 0) {
            m_workCondition.notify_one();
            continue;
        }
        // The busy slots are the workers alive: a worker frees its slot under
        // this mutex just before it ends.
        uint32_t slot = 0;
        while (slot < MAX_WORKERS && m_slots[slot].m_busy) {
            ++slot;
        }
        if (slot == MAX_WORKERS) {
            continue;
        }
        // A new worker counts as waiting until it runs.
        m_aliveCount.fetch_add(1);
        m_waitingCount.fetch_add(1);
        WorkerSlot& entry = m_slots[slot];
        entry.m_busy = true;
        entry.m_slotNumber = static_cast<int32_t>(slot);
        entry.m_service = shared_from_this();
        entry.m_thread = std::thread([this, slot] { WorkerBody(slot); });
    }
}

bool PingService::TakeWork(IPAddress& address)
{
    {
        std::lock_guard<std::mutex> queueLock(m_queueMutex);
        if (!m_queue.empty()) {
            address = m_queue.front();
            m_queue.erase(m_queue.begin());
            // Known as started before it leaves the queue's lock, so that a
            // question in between does not queue it again.
            std::lock_guard<std::mutex> mapLock(m_mapMutex);
            PingResult& result = m_results[address];
            result.m_started = true;
            result.m_milliseconds = 0;
            return true;
        }
    }
    std::lock_guard<std::mutex> mapLock(m_mapMutex);
    for (auto& [key, result] : m_results) {
        if (!result.m_started) {
            result.m_started = true;
            result.m_milliseconds = 0;
            address = key;
            return true;
        }
    }
    return false;
}

void PingService::WorkerBody(uint32_t slot)
{
    char name[MAX_THREAD_NAME_LENGTH + 1];
    snprintf(name, sizeof(name), "Ping %d", static_cast<int>(slot));
    this_thread::SetName(name);

    auto lastWork = Clock::now();
    std::unique_lock<std::mutex> lock(m_workMutex);
    // Spawned as waiting; every change of the count is made under the lock.
    m_waitingCount.fetch_sub(1);
    while (!IsStopping()) {
        IPAddress address;
        if (TakeWork(address)) {
            // Never hold the work mutex while probing.
            lock.unlock();
            const int32_t milliseconds = PingOnce(address);
            lastWork = Clock::now();
            {
                std::lock_guard<std::mutex> mapLock(m_mapMutex);
                PingResult& result = m_results[address];
                result.m_milliseconds = milliseconds;
                result.m_failed = milliseconds == -1;
                result.m_done = true;
            }
            lock.lock();
            continue;
        }
        const auto idleEnd = lastWork + m_idleLimit;
        if (Clock::now() >= idleEnd) {
            break;
        }
        if (const IdleHook hook = m_idleHook.load(std::memory_order_acquire)) {
            hook(*this);
        }
        m_waitingCount.fetch_add(1);
        m_workCondition.wait_until(lock, idleEnd);
        m_waitingCount.fetch_sub(1);
    }

    WorkerSlot& entry = m_slots[slot];
    entry.m_thread.detach();
    vmk::shared_ptr<PingService> self = std::move(entry.m_service);
    entry.m_busy = false;
    entry.m_slotNumber = -1;
    lock.unlock();
    // The last touch of the service's members: the destructor waits for it.
    m_aliveCount.fetch_sub(1, std::memory_order_release);
    // May destroy the service, on this thread.
    self.reset();
}

uint32_t PingService::GetQueuedCount() const
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return static_cast<uint32_t>(m_queue.size());
}

int32_t PingService::PingOnce(const IPAddress& address) const
{
    return m_probe(address, m_timeoutMs);
}

int32_t PingService::IcmpProbe(const IPAddress& address, int32_t timeoutMs)
{
    if (address.GetType() != IPAddress::IPV4) {
        return -1;
    }
    // Refused (EACCES) unless net.ipv4.ping_group_range admits our group.
    const int descriptor = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (descriptor == -1) {
        return -1;
    }
    SocketCloser closer(descriptor);

    const uint16_t sequence = g_nextSequence.fetch_add(1, std::memory_order_relaxed);
    uint8_t request[icmp::ECHO_REQUEST_SIZE];
    icmp::BuildEchoRequest(static_cast<uint16_t>(getpid() & 0xFFFF), sequence, request);

    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = 0;
    memcpy(&target.sin_addr, address.GetBytes(), 4);

    const auto start = Clock::now();
    for (;;) {
        const ssize_t sent = sendto(descriptor, request, sizeof(request), MSG_NOSIGNAL,
                                    reinterpret_cast<const sockaddr*>(&target), sizeof(target));
        if (sent == static_cast<ssize_t>(sizeof(request))) {
            break;
        }
        if (sent == -1 && errno == EINTR) {
            continue;
        }
        return -1;
    }

    const auto deadline = start + std::chrono::milliseconds(timeoutMs);
    uint8_t reply[icmp::REPLY_BUFFER_SIZE];
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return -1;
        }
        pollfd entry{descriptor, POLLIN, 0};
        const int ready = poll(&entry, 1, static_cast<int>(left));
        if (ready == -1 && errno == EINTR) {
            continue;
        }
        if (ready == -1) {
            return -1;
        }
        if (ready == 0) {
            continue; // the deadline check ends the wait
        }
        const ssize_t received = recv(descriptor, reply, sizeof(reply), MSG_DONTWAIT);
        if (received == -1) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) {
                continue;
            }
            return -1;
        }
        switch (icmp::MatchEchoReply(reply, static_cast<uint32_t>(received), sequence)) {
        case icmp::ReplyMatch::Match:
            return static_cast<int32_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
        case icmp::ReplyMatch::TooShort:
            return -1;
        case icmp::ReplyMatch::Foreign:
            break;
        }
    }
}

vmk::shared_ptr<PingService> PingService::AcquireProcessService()
{
    ProcessState& state = GetProcessState();
    std::lock_guard<std::mutex> lock(state.m_mutex);
    if (!state.m_service) {
        state.m_service = vmk::make_shared<PingService>(PROCESS_TIMEOUT_MS, state.m_probe.load());
    }
    return state.m_service;
}

vmk::shared_ptr<PingService> PingService::GetProcessService()
{
    ProcessState& state = GetProcessState();
    std::lock_guard<std::mutex> lock(state.m_mutex);
    return state.m_service;
}

void PingService::StopProcessService()
{
    vmk::shared_ptr<PingService> service;
    {
        ProcessState& state = GetProcessState();
        std::lock_guard<std::mutex> lock(state.m_mutex);
        service = std::move(state.m_service);
        if (service) {
            service->Stop();
        }
    }
    // Dropped outside the process mutex: the last reference ends the service,
    // which waits for its workers.
}

bool PingService::GetProcessPing(const IPAddress& address, bool& failed, int32_t& milliseconds)
{
    ProcessState& state = GetProcessState();
    std::lock_guard<std::mutex> lock(state.m_mutex);
    if (!state.m_service) {
        return false;
    }
    IPAddress resultAddress;
    return state.m_service->GetPing(address, resultAddress, failed, milliseconds);
}

void PingService::SetProcessProbe(Probe probe)
{
    GetProcessState().m_probe.store(probe);
}

} // namespace zun
