#pragma once
// Sends the traces of failed scripts to the error-report service from a
// worker thread, so that the logic thread never waits on the network. A
// hook that fails every tick must not become fifty requests a second:
// each distinct trace goes once, at most a few a minute, and traces beyond
// the queue or the memory of sent ones are dropped (docs/client-script-limits.md).
//
// Submit is called on the logic thread; the send runs on the worker. At
// destruction a send still waiting on the network is left to finish on its
// own (its state outlives the reporter), so shutdown never hangs on it.

#include "libs/vmk/Containers.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace zun {

class ScriptErrorReporter {
public:
    using Sender = std::function<void(const vmk::string& trace)>;
    using Clock = int64_t (*)();

    static constexpr size_t MAX_QUEUED = 8;
    static constexpr size_t MAX_REMEMBERED = 1024;
    // The send allowance: a burst of this many, then one per interval.
    static constexpr int32_t BURST = 3;
    static constexpr int64_t INTERVAL_MS = 20000;

    // `clock` in milliseconds (null: the steady clock).
    explicit ScriptErrorReporter(Sender sender, Clock clock = nullptr);
    ~ScriptErrorReporter();
    ScriptErrorReporter(const ScriptErrorReporter&) = delete;
    ScriptErrorReporter& operator=(const ScriptErrorReporter&) = delete;

    // Queues the trace unless it was seen before, the allowance is spent or
    // the queue is full; never blocks on a send. True when queued.
    bool Submit(std::string_view trace);
    // Waits up to `timeoutMs` for the queue to empty and no send to run
    // (tests).
    bool WaitIdle(int64_t timeoutMs);

private:
    struct State;
    void StartWorker();

    std::shared_ptr<State> m_pState;
    Clock m_clock;
    int64_t m_allowance;
    int64_t m_lastRefillMs;
    bool m_started = false;
};

} // namespace zun
