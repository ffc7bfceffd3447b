#pragma once
// One falling particle of the console's background effect. Positions are
// relative to the effect area's corner, y growing downwards.

#include <cstdint>

namespace zun {

struct ConsoleParticle {
    float m_x = 0.0f;
    float m_y = 0.0f;
    // Centre of the sideways sway.
    float m_baseX = 0.0f;
    // Pixels per second.
    float m_fallSpeed = 0.0f;
    // Sway phase, 0 to 90.
    float m_phase = 0.0f;
    // Sideways pixels per second; 0 except for particles of a gust.
    float m_driftSpeed = 0.0f;
    // Opacity, 0 to 119.
    uint8_t m_alpha = 0;
};

} // namespace zun
