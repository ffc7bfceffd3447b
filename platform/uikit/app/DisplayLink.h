#pragma once
// Stand-in for the display link: calls its target once per display refresh
// from the main run loop, at the screen's refresh rate (or a preferred
// lower one). A frame that comes late is not made up for: the next one is
// due a whole period after the late one. Main thread only.

#include <cstdint>
#include <functional>

namespace zun::platform {

class DisplayLink {
public:
    using Target = std::function<void(DisplayLink&)>;

    explicit DisplayLink(Target target);
    ~DisplayLink();

    DisplayLink(const DisplayLink&) = delete;
    DisplayLink& operator=(const DisplayLink&) = delete;

    // The first call comes on the next run-loop turn.
    void AddToRunLoop();
    // No more calls, also from inside one.
    void Invalidate();
    bool IsInRunLoop() const { return m_inRunLoop; }

    // 0 (the default) means the screen's maximum.
    void SetPreferredFramesPerSecond(int32_t framesPerSecond);
    // Steady-clock seconds of the current call.
    double GetTimestamp() const { return static_cast<double>(m_timestampNs) * 1e-9; }
    // Seconds between calls.
    double GetDuration() const { return static_cast<double>(GetPeriodNs()) * 1e-9; }

    // Called by the application.
    int64_t GetNextFireNs() const { return m_nextFireNs; }
    void Fire(int64_t nowNs);

private:
    int64_t GetPeriodNs() const;

    Target m_target;
    int32_t m_preferredFramesPerSecond = 0;
    int64_t m_nextFireNs = 0;
    int64_t m_timestampNs = 0;
    bool m_inRunLoop = false;
};

} // namespace zun::platform
