// The World's shared state: the draw distance, the visibility map the draw
// culls squares with, and the tile click.

#include "libs/tidemark/quorl3/dash3d/World.h"
#include "libs/tidemark/quorl3/dash3d/WorldShared.h"
#include "libs/tidemark/quorl3/graphics/Rasteriser3D.h"
#include "libs/tidemark/quorl3/graphics/Trig.h"

#include <algorithm>
#include <cstring>

namespace zun::tidemark {

namespace {

constexpr int32_t VIS_SIDE = World::VISIBILITY_SIDE;
// Samples reach one tile beyond the map on each side: offsets -91..90.
constexpr int32_t SAMPLE_SIDE = World::MAX_DRAW_DISTANCE * 2 + 2;
constexpr int32_t SAMPLE_PITCHES = 9;

// Both buffers are sized for the largest draw distance, so a change of
// distance allocates nothing. The samples are kept as one plane per pitch
// and yaw step (x offset outer), which lets the map combine whole rows.
uint8_t g_visibilityMap[World::PITCH_STEPS][World::YAW_STEPS][VIS_SIDE][VIS_SIDE];
uint8_t g_visibilitySamples[SAMPLE_PITCHES][World::YAW_STEPS][SAMPLE_SIDE][SAMPLE_SIDE];

WorldShared g_worldShared;

// Whether the point (X, h, Z) relative to the camera lands on the view for
// the given trig values. 64-bit: a tall camera's products pass 32 bits.
bool IsSampleOnScreen(int64_t x, int64_t h, int64_t z, int64_t sp, int64_t cp, int64_t sy, int64_t cy,
                      int64_t farDistance, const WorldShared& shared)
{
    const int64_t tmp = (cy * z - sy * x) >> 16;
    const int64_t pzFull = sp * h + cp * tmp;
    if (pzFull < int64_t(50) * 65536) {
        return false;
    }
    const int64_t pz = pzFull >> 16;
    if (pz > farDistance) {
        return false;
    }
    const int64_t px = ((sy * z + cy * x) >> 16) << 7;
    const int64_t py = ((cp * h - sp * tmp) >> 16) << 7;
    const int64_t screenX = shared.m_viewWidth / 2 + px / pz;
    const int64_t screenY = shared.m_viewHeight / 2 + py / pz;
    return screenX >= 0 && screenX <= shared.m_viewWidth && screenY >= 0 && screenY <= shared.m_viewHeight;
}

} // namespace

WorldShared& GetWorldShared()
{
    return g_worldShared;
}

void ClearWorldVisibility()
{
    std::memset(g_visibilityMap, 0, sizeof(g_visibilityMap));
}

const uint8_t* GetWorldVisibilitySlice(int32_t pitchStep, int32_t yawStep)
{
    return &g_visibilityMap[std::clamp(pitchStep, 0, World::PITCH_STEPS - 1)][yawStep & (World::YAW_STEPS - 1)][0]
                           [0];
}

uint8_t World::GetVisibility(int32_t pitchStep, int32_t yawStep, int32_t dx, int32_t dz)
{
    if (pitchStep < 0 || pitchStep >= PITCH_STEPS || yawStep < 0 || yawStep >= YAW_STEPS ||
        dx < -MAX_DRAW_DISTANCE || dx > MAX_DRAW_DISTANCE || dz < -MAX_DRAW_DISTANCE || dz > MAX_DRAW_DISTANCE) {
        return 0;
    }
    const int32_t d = g_worldShared.m_drawDistance;
    if (dx + d < 0 || dx + d >= VIS_SIDE || dz + d < 0 || dz + d >= VIS_SIDE) {
        return 0;
    }
    return g_visibilityMap[pitchStep][yawStep][dx + d][dz + d];
}

bool World::InitVisibility(const int32_t* baseY, int32_t count, int32_t minY, int32_t maxY, int32_t width,
                           int32_t height)
{
    if (baseY == nullptr || count != BASE_Y_COUNT) {
        g_sceneWarnings.Warn("visibility needs %d camera heights, %d given", BASE_Y_COUNT, count);
        return false;
    }
    WorldShared& shared = g_worldShared;
    std::copy(baseY, baseY + BASE_Y_COUNT, shared.m_baseY);
    shared.m_hasBaseY = true;
    shared.m_minY = minY;
    shared.m_maxY = maxY;
    shared.m_viewWidth = width;
    shared.m_viewHeight = height;
    std::memset(g_visibilitySamples, 0, sizeof(g_visibilitySamples));

    const int32_t* pSin = Trig::GetSinTable();
    const int32_t* pCos = Trig::GetCosTable();
    const int32_t d = shared.m_drawDistance;
    const int64_t farDistance = shared.m_pRasteriser != nullptr ? shared.m_pRasteriser->GetDrawDistance()
                                                                 : int64_t(d) * Rasteriser3D::TILE_DEPTH;
    for (int32_t p = 0; p < SAMPLE_PITCHES; ++p) {
        const int32_t pitch = 128 + 32 * p;
        const int64_t sp = pSin[pitch];
        const int64_t cp = pCos[pitch];
        for (int32_t y = 0; y < YAW_STEPS; ++y) {
            const int32_t yaw = 64 * y;
            const int64_t sy = pSin[yaw];
            const int64_t cy = pCos[yaw];
            for (int32_t k = -(d + 1); k <= d; ++k) {
                uint8_t* row = g_visibilitySamples[p][y][k + MAX_DRAW_DISTANCE + 1];
                for (int32_t l = -(d + 1); l <= d; ++l) {
                    bool on = false;
                    for (int64_t t = -int64_t(minY); t <= maxY && !on; t += 128) {
                        on = IsSampleOnScreen(int64_t(k) * 128, int64_t(baseY[p]) + t, int64_t(l) * 128, sp, cp, sy,
                                              cy, farDistance, shared);
                    }
                    row[l + MAX_DRAW_DISTANCE + 1] = on ? 1 : 0;
                }
            }
        }
    }

    // A cell is visible when any of its 36 samples is: its 3 x 3 sample
    // neighbourhood at two pitch steps and two yaw steps. The yaw pairs with
    // the next step round the turn (31 with 0).
    static uint8_t s_combined[SAMPLE_SIDE][SAMPLE_SIDE];
    static uint8_t s_rows[SAMPLE_SIDE][SAMPLE_SIDE];
    const int32_t lo = MAX_DRAW_DISTANCE + 1 - (d + 1);
    const int32_t hi = MAX_DRAW_DISTANCE + 1 + d; // inclusive
    for (int32_t p = 0; p < PITCH_STEPS; ++p) {
        for (int32_t y = 0; y < YAW_STEPS; ++y) {
            const int32_t y2 = (y + 1) % YAW_STEPS;
            for (int32_t k = lo; k <= hi; ++k) {
                const uint8_t* a = g_visibilitySamples[p][y][k];
                const uint8_t* b = g_visibilitySamples[p][y2][k];
                const uint8_t* c = g_visibilitySamples[p + 1][y][k];
                const uint8_t* e = g_visibilitySamples[p + 1][y2][k];
                for (int32_t l = lo; l <= hi; ++l) {
                    s_combined[k][l] = uint8_t(a[l] | b[l] | c[l] | e[l]);
                }
            }
            // Along z, then along x.
            for (int32_t k = lo; k <= hi; ++k) {
                for (int32_t l = lo + 1; l < hi; ++l) {
                    s_rows[k][l] = uint8_t(s_combined[k][l - 1] | s_combined[k][l] | s_combined[k][l + 1]);
                }
            }
            for (int32_t dx = -d; dx < d; ++dx) {
                const int32_t k = dx + MAX_DRAW_DISTANCE + 1;
                uint8_t* out = g_visibilityMap[p][y][dx + d];
                for (int32_t dz = -d; dz < d; ++dz) {
                    const int32_t l = dz + MAX_DRAW_DISTANCE + 1;
                    out[dz + d] = uint8_t(s_rows[k - 1][l] | s_rows[k][l] | s_rows[k + 1][l]);
                }
            }
        }
    }
    return true;
}

void World::SetDrawDistance(int32_t tiles)
{
    WorldShared& shared = g_worldShared;
    shared.m_drawDistance = std::clamp(tiles, MIN_DRAW_DISTANCE, MAX_DRAW_DISTANCE);
    if (shared.m_pRasteriser != nullptr) {
        shared.m_pRasteriser->SetDrawDistance(shared.m_drawDistance);
    }
    if (shared.m_hasBaseY) {
        const int32_t baseY[BASE_Y_COUNT] = {shared.m_baseY[0], shared.m_baseY[1], shared.m_baseY[2],
                                             shared.m_baseY[3], shared.m_baseY[4], shared.m_baseY[5],
                                             shared.m_baseY[6], shared.m_baseY[7], shared.m_baseY[8]};
        InitVisibility(baseY, BASE_Y_COUNT, shared.m_minY, shared.m_maxY, shared.m_viewWidth, shared.m_viewHeight);
    }
}

int32_t World::GetDrawDistance()
{
    return g_worldShared.m_drawDistance;
}

Rasteriser3D* World::GetRasteriser()
{
    return g_worldShared.m_pRasteriser;
}

// ---- The tile click ----

void World::RequestClick(int32_t x, int32_t y, bool walk)
{
    WorldShared& shared = g_worldShared;
    // A tap must not overwrite a walk target that still waits.
    if (!walk && shared.m_clickWalk && shared.m_clickedX != -1) {
        return;
    }
    shared.m_clickPending = true;
    shared.m_clickWalk = walk;
    shared.m_clickX = x;
    shared.m_clickY = y;
    shared.m_clickedX = -1;
    shared.m_clickedZ = -1;
}

bool World::IsClickResolved()
{
    return g_worldShared.m_clickedX != -1 && g_worldShared.m_clickWalk;
}

void World::SetClickWanted()
{
    g_worldShared.m_clickWalk = true;
}

void World::ClearClick()
{
    g_worldShared.m_clickedX = -1;
    g_worldShared.m_clickWalk = false;
}

bool World::IsClickPending()
{
    return g_worldShared.m_clickPending;
}

int32_t World::GetClickedX()
{
    return g_worldShared.m_clickedX;
}

int32_t World::GetClickedZ()
{
    return g_worldShared.m_clickedZ;
}

int32_t World::GetClickedLevel()
{
    return g_worldShared.m_clickedLevel;
}

int32_t World::GetDrawCycle()
{
    return g_worldShared.m_drawCycle;
}

} // namespace zun::tidemark
