#pragma once
// The World's state held once for the program: the draw distance, the
// rasteriser, the current level, the visibility inputs and the tile click.
// The visibility map itself stays in WorldVisibility.cpp. Internal to the
// World's sources.

#include <cstdint>

namespace zun::tidemark {

class Rasteriser3D;

struct WorldShared {
    int32_t m_drawDistance = 25;
    Rasteriser3D* m_pRasteriser = nullptr;
    // The World that set the rasteriser: its destruction forgets it, so
    // that nothing draws through a rasteriser gone with its World.
    const void* m_pRasteriserOwner = nullptr;
    int32_t m_currentLevel = 0;

    // Visibility inputs (m_hasBaseY false until the first InitVisibility).
    bool m_hasBaseY = false;
    int32_t m_baseY[9] = {};
    int32_t m_minY = 0;
    int32_t m_maxY = 0;
    int32_t m_viewWidth = 0;
    int32_t m_viewHeight = 0;

    // The tile click.
    bool m_clickPending = false;
    bool m_clickWalk = false;
    int32_t m_clickX = 0;
    int32_t m_clickY = 0;
    int32_t m_clickedX = -1;
    int32_t m_clickedZ = -1;
    int32_t m_clickedLevel = -1;

    // The draw.
    int32_t m_drawCycle = 0;
};

WorldShared& GetWorldShared();
// Zeroes the whole visibility map.
void ClearWorldVisibility();
// The 181 x 181 plane of pitch step p and yaw step y.
const uint8_t* GetWorldVisibilitySlice(int32_t pitchStep, int32_t yawStep);

} // namespace zun::tidemark
