#pragma once
// The client switches that developer console commands flip and that last
// for the run. Kept by the console, so that a rebuild of the command table
// keeps them. What the world view reads (the environment overrides, the
// draw-world and render-self switches, the sky-box flag, which is its
// colour fade's) the client keeps itself.

#include <cstdint>

namespace zun {

struct ConsoleSwitches {
    bool m_showCoord = false;
    bool m_drawModels = true;
    bool m_drawGround = true;
    bool m_drawMinimap = true;
    int32_t m_clickboxMode = 1;
    // debugspam alternates its kind from the second call on.
    int32_t m_spamCount = 0;
    // Render-debug commands are registered only with this set (a launch
    // switch the live build refuses).
    bool m_renderDebug = false;
};

} // namespace zun
