#pragma once
// The client switches that developer console commands flip and that last
// for the run. Kept by the console, so that a rebuild of the command table
// keeps them.

#include <cstdint>

namespace zun {

struct ConsoleSwitches {
    bool m_drawLocalPlayer = true;
    bool m_mouseOverText = false;
    bool m_antiDrag = false;
    bool m_showCoord = false;
    bool m_hardError = false;
    bool m_skybox = true;
    bool m_skyboxColourOverride = false;
    bool m_fog = true;
    bool m_fogIntensityOverride = false;
    bool m_fogDistanceOverride = false;
    bool m_rendering = true;
    bool m_drawModels = true;
    bool m_drawGround = true;
    bool m_drawMinimap = true;
    bool m_drawWorld = true;
    int32_t m_clickboxMode = 1;
    int32_t m_minimapMarker = 0;
    // debugspam alternates its kind from the second call on.
    int32_t m_spamCount = 0;
    // Render-debug commands are registered only with this set (a launch
    // switch the live build refuses).
    bool m_renderDebug = false;
};

} // namespace zun
