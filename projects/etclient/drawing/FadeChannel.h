#pragma once
// One value of the world view's fades: it moves linearly from a start value
// at a start time to a target at an end time, and retargeting starts from
// the value shown at that moment, so a fade that is changed half-way goes on
// smoothly. Times are milliseconds, compared unsigned.

#include <array>
#include <cstddef>
#include <cstdint>

namespace zun {

template <size_t N>
struct FadeChannel {
    using Value = std::array<float, N>;

    uint64_t m_startMs = 0;
    Value m_start{};
    uint64_t m_endMs = 0;
    Value m_target{};

    Value At(uint64_t nowMs) const
    {
        if (nowMs >= m_endMs) {
            return m_target;
        }
        if (nowMs < m_startMs) {
            return m_start;
        }
        const float f = static_cast<float>(static_cast<double>(nowMs - m_startMs) /
                                           static_cast<double>(m_endMs - m_startMs));
        Value value{};
        for (size_t i = 0; i < N; ++i) {
            value[i] = m_start[i] + (m_target[i] - m_start[i]) * f;
        }
        return value;
    }

    // Fades to `target` over `durationMs` from now; 0 jumps to it.
    void FadeTo(const Value& target, uint64_t nowMs, uint32_t durationMs)
    {
        if (durationMs == 0) {
            m_target = target;
            m_endMs = 0;
            return;
        }
        m_start = At(nowMs);
        m_startMs = nowMs;
        m_target = target;
        m_endMs = nowMs + durationMs;
    }
};

} // namespace zun
