#pragma once
// The archive worker's clocks, timers and limits. The defaults are the
// product's; tests shorten the timers and drive the clock.

#include <cstdint>

namespace zun {

struct Xr4WorkerSettings {
    // Monotonic milliseconds; null: the steady clock.
    int64_t (*m_pClockMs)() = nullptr;
    // The worker's tick once configured.
    int32_t m_updateIntervalMs = 5;
    // Least time between two connection attempts.
    int64_t m_reconnectDelayMs = 1000;
    // A connection without bytes for this long is cut.
    int64_t m_idleCutMs = 30000;
    // Whole-transfer limit of each HTTP request.
    uint32_t m_httpTimeLimitSeconds = 10;
    // Largest container a TCP reply may announce.
    uint32_t m_maxContainerBytes = 64u << 20;
};

} // namespace zun
