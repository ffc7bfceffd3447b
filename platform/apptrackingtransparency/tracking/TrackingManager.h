#pragma once
// Stand-in for the platform's tracking-consent prompt: the person's answer
// is a status (the platform's values below, or any other number a newer
// system may add) that arrives on the prompt's own queue, not the main
// thread. Tests set the answer. Any thread.

#include "platform/dispatch/queue/SerialQueue.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace zun::platform {

constexpr uint32_t TRACKING_NOT_DETERMINED = 0;
constexpr uint32_t TRACKING_RESTRICTED = 1;
constexpr uint32_t TRACKING_DENIED = 2;
constexpr uint32_t TRACKING_AUTHORIZED = 3;

class TrackingManager {
public:
    static TrackingManager& Shared();

    void RequestTrackingAuthorization(std::function<void(uint32_t status)> answer);

    // Tests.
    void SetAnswer(uint32_t status) { m_answer = status; }
    uint32_t GetRequestCount() const { return m_requests; }
    void Flush() { m_queue.Flush(); }

private:
    TrackingManager() : m_queue("TrackingConsent") {}

    std::atomic<uint32_t> m_answer{TRACKING_AUTHORIZED};
    std::atomic<uint32_t> m_requests{0};
    SerialQueue m_queue;
};

} // namespace zun::platform
