#include "projects/etclient/script/ScriptErrorReporter.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <algorithm>
#include <unordered_set>

namespace zun {

namespace {

int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr int64_t SHUTDOWN_WAIT_MS = 500;

} // namespace

struct ScriptErrorReporter::State {
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<vmk::string> m_queue;
    bool m_stop = false;
    bool m_sending = false;
    bool m_exited = false;
    Sender m_sender;
    // Hashes of the traces sent (or queued).
    std::unordered_set<uint64_t> m_sent;
};

ScriptErrorReporter::ScriptErrorReporter(Sender sender, Clock clock)
    : m_pState(std::make_shared<State>())
    , m_clock(clock != nullptr ? clock : &SteadyMs)
    , m_allowance(BURST)
    , m_lastRefillMs(m_clock())
{
    m_pState->m_sender = std::move(sender);
}

void ScriptErrorReporter::StartWorker()
{
    // Started with the first report: most runs never need it.
    m_started = true;
    std::thread([pState = m_pState]() {
        std::unique_lock lock(pState->m_mutex);
        for (;;) {
            pState->m_wake.wait(lock, [&] { return pState->m_stop || !pState->m_queue.empty(); });
            if (pState->m_stop) {
                break;
            }
            vmk::string trace = std::move(pState->m_queue.front());
            pState->m_queue.pop_front();
            pState->m_sending = true;
            lock.unlock();
            if (pState->m_sender) {
                pState->m_sender(trace);
            }
            lock.lock();
            pState->m_sending = false;
            pState->m_idle.notify_all();
        }
        pState->m_exited = true;
        pState->m_idle.notify_all();
    }).detach();
}

ScriptErrorReporter::~ScriptErrorReporter()
{
    if (!m_started) {
        return;
    }
    std::unique_lock lock(m_pState->m_mutex);
    m_pState->m_stop = true;
    m_pState->m_queue.clear();
    m_pState->m_wake.notify_all();
    // A send stuck on the network finishes later against the shared state.
    m_pState->m_idle.wait_for(lock, std::chrono::milliseconds(SHUTDOWN_WAIT_MS),
                              [&] { return m_pState->m_exited; });
}

bool ScriptErrorReporter::Submit(std::string_view trace)
{
    const int64_t now = m_clock();
    if (now - m_lastRefillMs >= INTERVAL_MS) {
        const int64_t refills = (now - m_lastRefillMs) / INTERVAL_MS;
        m_allowance = std::min<int64_t>(BURST, m_allowance + refills);
        m_lastRefillMs += refills * INTERVAL_MS;
    }
    const uint64_t hash = std::hash<std::string_view>{}(trace);
    std::lock_guard lock(m_pState->m_mutex);
    State& state = *m_pState;
    if (state.m_sent.count(hash) != 0 || state.m_sent.size() >= MAX_REMEMBERED) {
        return false;
    }
    if (m_allowance <= 0 || state.m_queue.size() >= MAX_QUEUED) {
        // Not remembered: the same failure may be reported once the
        // allowance is back.
        return false;
    }
    if (!m_started) {
        StartWorker();
    }
    --m_allowance;
    state.m_sent.insert(hash);
    state.m_queue.emplace_back(trace);
    state.m_wake.notify_one();
    return true;
}

bool ScriptErrorReporter::WaitIdle(int64_t timeoutMs)
{
    std::unique_lock lock(m_pState->m_mutex);
    return m_pState->m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [&] { return m_pState->m_queue.empty() && !m_pState->m_sending; });
}

} // namespace zun
