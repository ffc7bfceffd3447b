// The World's per-frame draw: the squares that can be seen are marked, the
// occluders facing the camera selected, then the squares are walked from the
// outer rings toward the camera, each started only once those beyond it are
// done, so the scene is drawn back to front without a depth sort.

#include "libs/tidemark/quorl3/dash3d/GroundTile.h"
#include "libs/tidemark/quorl3/dash3d/GroundTileModel.h"
#include "libs/tidemark/quorl3/dash3d/ModelLit.h"
#include "libs/tidemark/quorl3/dash3d/World.h"
#include "libs/tidemark/quorl3/dash3d/WorldShared.h"
#include "libs/tidemark/quorl3/graphics/ModelDrawer.h"
#include "libs/tidemark/quorl3/graphics/Trig.h"
#include "libs/vmk/WarningChannel.h"

#include <algorithm>

namespace zun::tidemark {

namespace {

// Per-direction tables, indexed by where the square lies from the camera
// tile: (west 0, same column 1, east 2) + (north 0, same row 3, south 6).
constexpr int32_t FAR_MASK[9] = {19, 55, 38, 155, 255, 110, 137, 205, 76};
constexpr int32_t CORNER_TRIGGER[9] = {160, 192, 80, 96, 0, 144, 80, 48, 160};
constexpr int32_t NEAR_MASK[9] = {76, 8, 137, 4, 0, 1, 38, 2, 19};
constexpr int32_t CORNER_MATCH_16[9] = {0, 0, 2, 0, 0, 2, 1, 1, 0};
constexpr int32_t CORNER_MATCH_32[9] = {2, 0, 0, 2, 0, 0, 0, 4, 4};
constexpr int32_t CORNER_MATCH_64[9] = {0, 4, 4, 8, 0, 0, 8, 0, 0};
constexpr int32_t CORNER_MATCH_OTHER[9] = {1, 1, 0, 0, 0, 8, 0, 0, 8};

constexpr int32_t DIAGONAL_DECOR = 256;
constexpr int32_t VIS_STRIDE = World::VISIBILITY_SIDE;

// The grid, for the walk's neighbour look-ups. The walk copies it into a
// local so the compiler keeps it in registers across stores to squares.
struct SquareGrid {
    const vmk::shared_ptr<Square>* pSquares = nullptr;
    uint32_t levels = 0;
    uint32_t width = 0;
    uint32_t height = 0;

    // The square at the coordinates, or null when they lie outside the
    // grid; one unsigned compare per coordinate also rejects negatives.
    Square* At(int32_t level, int32_t x, int32_t z) const
    {
        if (uint32_t(level) >= levels || uint32_t(x) >= width || uint32_t(z) >= height) {
            return nullptr;
        }
        return pSquares[(size_t(uint32_t(level)) * width + uint32_t(x)) * height + uint32_t(z)].get();
    }
    // A grid square's slot index. The draw reaches squares only through
    // the grid, and a square's coordinates are those of its slot.
    size_t IndexOf(const Square& s) const
    {
        return (size_t(uint32_t(s.m_level)) * width + uint32_t(s.m_x)) * height + uint32_t(s.m_z);
    }
    // The square at a slot index the caller has bounded (a neighbour inside
    // the window or the level below an existing one).
    Square* AtIndex(size_t index) const { return pSquares[index].get(); }
    bool IsUnfinishedAt(size_t index) const
    {
        const Square* pSquare = AtIndex(index);
        return pSquare != nullptr && pSquare->m_unfinished != 0;
    }
};

// The camera and window of the frame being drawn.
struct DrawFrame {
    int32_t camX = 0;
    int32_t camY = 0;
    int32_t camZ = 0;
    int32_t camTileX = 0;
    int32_t camTileZ = 0;
    int32_t pitchSin = 0;
    int32_t pitchCos = 0;
    int32_t yawSin = 0;
    int32_t yawCos = 0;
    const uint8_t* pVisibility = nullptr;
    int32_t drawDistance = 25;
    int32_t minTileX = 0;
    int32_t minTileZ = 0;
    int32_t maxTileX = 0;
    int32_t maxTileZ = 0;
    int32_t topLevel = 0;
    int32_t squaresRemaining = 0;
    // The frame's draw cycle and the current level, read once per frame.
    int32_t cycle = 0;
    int32_t currentLevel = 0;
    SquareGrid grid;
};

DrawFrame g_frame;

uint64_t SquareTypecode(int32_t x, int32_t z, int32_t level)
{
    return uint64_t((z << 7 & 0x3f80) | (x & 0x7f) | (level << 14 & 0xc000) | 0x40000);
}

int32_t ClampToInt32(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

int32_t Slope(int32_t bound, int32_t camera, int64_t distance)
{
    return ClampToInt32(((int64_t(bound) - camera) * 256) / distance);
}

bool IsModelHighlight(const HighlightRecord& record)
{
    return ((record.m_flags & HighlightRecord::FLAG_MODEL_OUTLINE) != 0 && record.m_outlineWidth > 0) ||
           ((record.m_flags & HighlightRecord::FLAG_MODEL_FILL) != 0 && record.m_fillAlpha > 0);
}

uint32_t ModelHighlightColour(const HighlightRecord& record)
{
    if ((record.m_flags & HighlightRecord::FLAG_MODEL_OUTLINE) != 0) {
        return uint32_t(record.m_colour) | (uint32_t(record.m_outlineWidth) << 16);
    }
    return record.m_colour;
}

int32_t TileOutline(const HighlightRecord& record)
{
    return (record.m_flags & HighlightRecord::FLAG_TILE_OUTLINE) != 0 ? record.m_outlineWidth : 0;
}

int32_t TileFill(const HighlightRecord& record)
{
    return (record.m_flags & HighlightRecord::FLAG_TILE_FILL) != 0 ? record.m_fillAlpha : 0;
}

int32_t ModelHeight(const vmk::shared_ptr<ModelSource>& model)
{
    return model ? model->m_height : 0;
}

} // namespace

// ---- Queue ----

void World::QueuePush(Square& square)
{
    if (square.IsQueued()) {
        square.m_pPrevious->m_pNext = square.m_pNext;
        square.m_pNext->m_pPrevious = square.m_pPrevious;
    }
    if (m_queue.m_pNext == nullptr) {
        m_queue.m_pNext = &m_queue;
        m_queue.m_pPrevious = &m_queue;
    }
    square.m_pPrevious = m_queue.m_pPrevious;
    square.m_pNext = &m_queue;
    m_queue.m_pPrevious->m_pNext = &square;
    m_queue.m_pPrevious = &square;
}

Square* World::QueuePop()
{
    SquareQueueNode* pNode = m_queue.m_pNext;
    if (pNode == nullptr || pNode == &m_queue) {
        return nullptr;
    }
    pNode->m_pPrevious->m_pNext = pNode->m_pNext;
    pNode->m_pNext->m_pPrevious = pNode->m_pPrevious;
    pNode->m_pNext = nullptr;
    pNode->m_pPrevious = nullptr;
    return static_cast<Square*>(pNode);
}

// ---- Frame ----

void World::Draw(SceneDrawer& drawer, int32_t camX, int32_t camY, int32_t camZ, int32_t pitch, int32_t yaw,
                 int32_t topLevel, TileHighlight* pTileHighlight)
{
    WorldShared& shared = GetWorldShared();
    DrawFrame& f = g_frame;
    m_pDrawer = &drawer;
    m_pModelDrawer = &drawer.GetModelDrawer();
    if (pTileHighlight != nullptr) {
        m_pTileHighlight = pTileHighlight;
    } else {
        m_ownTileHighlight.emplace(drawer);
        m_pTileHighlight = &*m_ownTileHighlight;
    }
    // Written through the count over the last frame's list, which keeps its
    // size until the frame ends (see EmitTypecode).
    m_drawnCount = 0;
    // Entries a previous frame left unflushed point at a scene that moved on.
    m_deferred.clear();

    f.camX = std::clamp(camX, 0, std::max(m_width * 128 - 1, 0));
    f.camY = camY;
    f.camZ = std::clamp(camZ, 0, std::max(m_height * 128 - 1, 0));
    drawer.SetCamera(f.camX, f.camY, f.camZ);

    ++shared.m_drawCycle;
    f.cycle = shared.m_drawCycle;
    f.currentLevel = shared.m_currentLevel;
    const int32_t clampedPitch = std::clamp(pitch, 128, 383);
    yaw &= Trig::MASK;
    const int32_t* pSin = Trig::GetSinTable();
    const int32_t* pCos = Trig::GetCosTable();
    f.pitchSin = pSin[clampedPitch];
    f.pitchCos = pCos[clampedPitch];
    f.yawSin = pSin[yaw];
    f.yawCos = pCos[yaw];
    f.pVisibility = GetWorldVisibilitySlice((clampedPitch - 128) / 32, yaw / 64);

    f.drawDistance = shared.m_drawDistance;
    const int32_t d = f.drawDistance;
    f.camTileX = f.camX / 128;
    f.camTileZ = f.camZ / 128;
    f.minTileX = std::max(f.camTileX - d, 0);
    f.minTileZ = std::max(f.camTileZ - d, 0);
    f.maxTileX = std::min(f.camTileX + d, m_width);
    f.maxTileZ = std::min(f.camTileZ + d, m_height);
    f.topLevel = topLevel;
    f.grid.pSquares = m_squares.data();
    f.grid.levels = uint32_t(std::max(m_levels, 0));
    f.grid.width = uint32_t(std::max(m_width, 0));
    f.grid.height = uint32_t(std::max(m_height, 0));

    const bool clickRequested = shared.m_clickPending;
    if (clickRequested) {
        drawer.RequestClick(shared.m_clickX, shared.m_clickY);
    }

    CullOccluders();

    // Levels with no square to draw in the window are left out of the ring
    // passes: nothing there could be visited.
    uint64_t emptyLevels = 0;
    // Locals, so the stores to squares do not make the compiler read the
    // frame again for every square.
    const int32_t frameCamY = f.camY;
    const int32_t minTileZ = f.minTileZ;
    const int32_t maxTileZ = f.maxTileZ;
    const int32_t visibilityOffsetZ = d - f.camTileZ;
    int32_t remaining = 0;
    for (int32_t level = m_minLevel; level < m_levels; ++level) {
        const int32_t remainingBefore = remaining;
        for (int32_t x = f.minTileX; x < f.maxTileX; ++x) {
            const uint8_t* pColumn = f.pVisibility + (x - f.camTileX + d) * VIS_STRIDE;
            const vmk::shared_ptr<Square>* pRow = &m_squares[size_t(SquareIndex(level, x, 0))];
            // The heights of the corners along this row, as GetCornerHeight
            // reads them: the window lies inside the grid.
            const int32_t* pHeights =
                m_pHeightMap != nullptr ? m_pHeightMap + (int64_t(level) * (m_width + 1) + x) * (m_height + 1)
                                        : nullptr;
            for (int32_t z = minTileZ; z < maxTileZ; ++z) {
                Square* pSquare = pRow[z].get();
                if (pSquare == nullptr) {
                    continue;
                }
                const bool hidden = pSquare->m_drawLevel > topLevel ||
                                    (pColumn[z + visibilityOffsetZ] == 0 &&
                                     int64_t(pHeights != nullptr ? pHeights[z] : 0) - frameCamY < 2000);
                if (hidden) {
                    pSquare->m_visible = 0;
                    pSquare->m_unfinished = 0;
                    pSquare->m_cornerFlags = 0;
                } else {
                    pSquare->m_visible = 1;
                    pSquare->m_unfinished = 1;
                    pSquare->m_locsPending = pSquare->m_locCount > 0 ? 1 : 0;
                    pSquare->m_cornerFlags = 0;
                    ++remaining;
                }
            }
        }
        if (remaining == remainingBefore && level < 64) {
            emptyLevels |= uint64_t(1) << level;
        }
    }
    f.squaresRemaining = remaining;

    bool finished = false;
    for (int32_t pass = 0; pass < 2 && !finished; ++pass) {
        const bool firstPass = pass == 0;
        for (int32_t level = m_minLevel; level < m_levels && !finished; ++level) {
            if (level < 64 && (emptyLevels >> level & 1) != 0) {
                continue;
            }
            for (int32_t i = -d; i <= 0 && !finished; ++i) {
                const int32_t x1 = f.camTileX + i;
                const int32_t x2 = f.camTileX - i;
                if (x1 < f.minTileX && x2 >= f.maxTileX) {
                    continue;
                }
                for (int32_t k = -d; k <= 0; ++k) {
                    const int32_t z1 = f.camTileZ + k;
                    const int32_t z2 = f.camTileZ - k;
                    auto visit = [&](int32_t x, int32_t z) {
                        Square* pSquare = SquareAt(level, x, z);
                        if (pSquare != nullptr && pSquare->m_visible != 0) {
                            DrawSquare(*pSquare, firstPass);
                        }
                    };
                    if (x1 >= f.minTileX) {
                        if (z1 >= f.minTileZ) {
                            visit(x1, z1);
                        }
                        if (z2 < f.maxTileZ) {
                            visit(x1, z2);
                        }
                    }
                    if (x2 < f.maxTileX) {
                        if (z1 >= f.minTileZ) {
                            visit(x2, z1);
                        }
                        if (z2 < f.maxTileZ) {
                            visit(x2, z2);
                        }
                    }
                    if (f.squaresRemaining == 0) {
                        finished = true;
                        break;
                    }
                }
            }
        }
    }
    if (!finished && f.squaresRemaining > 0 && !m_fillFailureWarned) {
        // Content can leave squares waiting on each other; the frame shows
        // what it drew.
        g_sceneWarnings.Warn("Render::Fill failure, some squares won't be rendered.");
        m_fillFailureWarned = true;
    }
    m_drawnTypecodes.resize(m_drawnCount);

    if (clickRequested) {
        shared.m_clickedX = drawer.GetClickedX();
        shared.m_clickedZ = drawer.GetClickedZ();
        shared.m_clickedLevel = drawer.GetClickedLevel();
        drawer.CancelClick();
    }
    shared.m_clickPending = false;
}

void World::GrowDrawnTypecodes()
{
    // The storage already there first (cleared once, when a frame lists
    // more than the last one), then twice as much.
    const size_t size = m_drawnTypecodes.size();
    m_drawnTypecodes.resize(size < m_drawnTypecodes.capacity()
                                ? m_drawnTypecodes.capacity()
                                : std::max<size_t>(size * 2, DRAWN_TYPECODES_RESERVE));
}

void World::CullOccluders()
{
    const DrawFrame& f = g_frame;
    const int32_t d = f.drawDistance;
    m_activeCount = 0;
    if (f.topLevel < 0 || f.topLevel >= std::min(m_levels, 4) || f.pVisibility == nullptr) {
        return;
    }
    const int32_t count = m_occluderCount[f.topLevel];
    auto anyVisible = [&](int32_t fromX, int32_t toX, int32_t fromZ, int32_t toZ) {
        fromX = std::max(fromX, 0);
        fromZ = std::max(fromZ, 0);
        toX = std::min(toX, 2 * d);
        toZ = std::min(toZ, 2 * d);
        for (int32_t tx = fromX; tx <= toX; ++tx) {
            for (int32_t tz = fromZ; tz <= toZ; ++tz) {
                if (f.pVisibility[tx * VIS_STRIDE + tz] != 0) {
                    return true;
                }
            }
        }
        return false;
    };
    for (int32_t i = 0; i < count && m_activeCount < OCCLUDERS_PER_LEVEL; ++i) {
        Occluder& o = m_occluders[size_t(f.topLevel * OCCLUDERS_PER_LEVEL + i)];
        const int32_t offsetMinX = o.m_minTileX - f.camTileX + d;
        const int32_t offsetMaxX = o.m_maxTileX - f.camTileX + d;
        const int32_t offsetMinZ = o.m_minTileZ - f.camTileZ + d;
        const int32_t offsetMaxZ = o.m_maxTileZ - f.camTileZ + d;
        if (o.m_type == Occluder::TYPE_X) {
            if (offsetMinX < 0 || offsetMinX > 2 * d || !anyVisible(offsetMinX, offsetMinX, offsetMinZ, offsetMaxZ)) {
                continue;
            }
            int64_t dist = int64_t(f.camX) - o.m_minX;
            if (dist > 32) {
                o.m_mode = 1;
            } else if (dist < -32) {
                o.m_mode = 2;
                dist = -dist;
            } else {
                continue;
            }
            o.m_zMinSlope = Slope(o.m_minZ, f.camZ, dist);
            o.m_zMaxSlope = Slope(o.m_maxZ, f.camZ, dist);
            o.m_yMinSlope = Slope(o.m_minY, f.camY, dist);
            o.m_yMaxSlope = Slope(o.m_maxY, f.camY, dist);
        } else if (o.m_type == Occluder::TYPE_Z) {
            if (offsetMinZ < 0 || offsetMinZ > 2 * d || !anyVisible(offsetMinX, offsetMaxX, offsetMinZ, offsetMinZ)) {
                continue;
            }
            int64_t dist = int64_t(f.camZ) - o.m_minZ;
            if (dist > 32) {
                o.m_mode = 3;
            } else if (dist < -32) {
                o.m_mode = 4;
                dist = -dist;
            } else {
                continue;
            }
            o.m_xMinSlope = Slope(o.m_minX, f.camX, dist);
            o.m_xMaxSlope = Slope(o.m_maxX, f.camX, dist);
            o.m_yMinSlope = Slope(o.m_minY, f.camY, dist);
            o.m_yMaxSlope = Slope(o.m_maxY, f.camY, dist);
        } else if (o.m_type == Occluder::TYPE_HORIZONTAL) {
            const int64_t dist = int64_t(o.m_minY) - f.camY;
            if (dist <= 128 || !anyVisible(offsetMinX, offsetMaxX, offsetMinZ, offsetMaxZ)) {
                continue;
            }
            o.m_mode = 5;
            o.m_xMinSlope = Slope(o.m_minX, f.camX, dist);
            o.m_xMaxSlope = Slope(o.m_maxX, f.camX, dist);
            o.m_zMinSlope = Slope(o.m_minZ, f.camZ, dist);
            o.m_zMaxSlope = Slope(o.m_maxZ, f.camZ, dist);
        } else {
            continue;
        }
        m_activeOccluders[size_t(m_activeCount++)] = &o;
    }
}

// ---- Occlusion ----

bool World::IsPointOccluded(int32_t x, int32_t y, int32_t z) const
{
    for (int32_t i = 0; i < m_activeCount; ++i) {
        const Occluder& o = *m_activeOccluders[size_t(i)];
        int64_t d = 0;
        switch (o.m_mode) {
        case 1:
        case 2: {
            d = o.m_mode == 1 ? int64_t(o.m_minX) - x : int64_t(x) - o.m_minX;
            if (d <= 0) {
                continue;
            }
            const int64_t minZ = o.m_minZ + ((d * o.m_zMinSlope) >> 8);
            const int64_t maxZ = o.m_maxZ + ((d * o.m_zMaxSlope) >> 8);
            const int64_t minY = o.m_minY + ((d * o.m_yMinSlope) >> 8);
            const int64_t maxY = o.m_maxY + ((d * o.m_yMaxSlope) >> 8);
            if (z >= minZ && z <= maxZ && y >= minY && y <= maxY) {
                return true;
            }
            break;
        }
        case 3:
        case 4: {
            d = o.m_mode == 3 ? int64_t(o.m_minZ) - z : int64_t(z) - o.m_minZ;
            if (d <= 0) {
                continue;
            }
            const int64_t minX = o.m_minX + ((d * o.m_xMinSlope) >> 8);
            const int64_t maxX = o.m_maxX + ((d * o.m_xMaxSlope) >> 8);
            const int64_t minY = o.m_minY + ((d * o.m_yMinSlope) >> 8);
            const int64_t maxY = o.m_maxY + ((d * o.m_yMaxSlope) >> 8);
            if (x >= minX && x <= maxX && y >= minY && y <= maxY) {
                return true;
            }
            break;
        }
        case 5: {
            d = int64_t(y) - o.m_minY;
            if (d <= 0) {
                continue;
            }
            const int64_t minX = o.m_minX + ((d * o.m_xMinSlope) >> 8);
            const int64_t maxX = o.m_maxX + ((d * o.m_xMaxSlope) >> 8);
            const int64_t minZ = o.m_minZ + ((d * o.m_zMinSlope) >> 8);
            const int64_t maxZ = o.m_maxZ + ((d * o.m_zMaxSlope) >> 8);
            if (x >= minX && x <= maxX && z >= minZ && z <= maxZ) {
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return false;
}

bool World::AreHidden(const int32_t (*points)[3], int32_t count) const
{
    for (int32_t i = 0; i < count; ++i) {
        if (!IsPointOccluded(points[i][0], points[i][1], points[i][2])) {
            return false;
        }
    }
    return true;
}

bool World::IsCornerOccluded(int32_t level, int32_t x, int32_t z, int32_t lift)
{
    const int32_t points[4][3] = {
        {x * 128 + 1, GetCornerHeight(level, x, z) - lift, z * 128 + 1},
        {x * 128 + 127, GetCornerHeight(level, x + 1, z) - lift, z * 128 + 1},
        {x * 128 + 127, GetCornerHeight(level, x + 1, z + 1) - lift, z * 128 + 127},
        {x * 128 + 1, GetCornerHeight(level, x, z + 1) - lift, z * 128 + 127},
    };
    return AreHidden(points, 4);
}

bool World::IsTileOccluded(int32_t level, int32_t x, int32_t z)
{
    if (m_activeCount == 0 || !IsInside(level, x, z)) {
        return false;
    }
    const int32_t cycle = GetWorldShared().m_drawCycle;
    int32_t& mark = m_occlusionCycle[size_t(SquareIndex(level, x, z))];
    if (mark == -cycle) {
        return false;
    }
    if (mark == cycle) {
        return true;
    }
    const bool hidden = IsCornerOccluded(level, x, z, 0);
    mark = hidden ? cycle : -cycle;
    return hidden;
}

bool World::IsWallOccluded(int32_t level, int32_t x, int32_t z, int32_t flags)
{
    if (!IsTileOccluded(level, x, z)) {
        return false;
    }
    const DrawFrame& f = g_frame;
    const int32_t X = x * 128;
    const int32_t Z = z * 128;
    const int32_t H = GetCornerHeight(level, x, z) - 1;
    const int32_t foot = H;
    const int32_t middle = H - 120;
    const int32_t top = H - 230;
    auto hidden = [this](int32_t px, int32_t py, int32_t pz) { return IsPointOccluded(px, py, pz); };
    // The two ends of one edge at the three heights; the foot only when the
    // camera is on the far side of it.
    auto edge = [&](bool footSeen, int32_t ax, int32_t az, int32_t bx, int32_t bz) {
        if (footSeen && (!hidden(ax, foot, az) || !hidden(bx, foot, bz))) {
            return false;
        }
        if (level > 0 && (!hidden(ax, middle, az) || !hidden(bx, middle, bz))) {
            return false;
        }
        return hidden(ax, top, az) && hidden(bx, top, bz);
    };
    switch (flags) {
    case 1:
        return edge(f.camX < X, X, Z, X, Z + 128);
    case 2:
        return edge(Z < f.camZ, X, Z + 128, X + 128, Z + 128);
    case 4:
        return edge(X < f.camX, X + 128, Z, X + 128, Z + 128);
    case 8:
        return edge(f.camZ < Z, X, Z, X + 128, Z);
    default:
        break;
    }
    if (!hidden(X + 64, H - 238, Z + 64)) {
        return false;
    }
    switch (flags) {
    case 16:
        return hidden(X, top, Z + 128);
    case 32:
        return hidden(X + 128, top, Z + 128);
    case 64:
        return hidden(X + 128, top, Z);
    case 128:
        return hidden(X, top, Z);
    default:
        return true;
    }
}

bool World::IsDecorOccluded(int32_t level, int32_t x, int32_t z, int32_t height)
{
    if (!IsTileOccluded(level, x, z)) {
        return false;
    }
    return IsCornerOccluded(level, x, z, height);
}

bool World::IsAreaOccluded(int32_t level, int32_t minX, int32_t maxX, int32_t minZ, int32_t maxZ, int32_t height)
{
    if (minX == maxX && minZ == maxZ) {
        return IsDecorOccluded(level, minX, minZ, height);
    }
    if (m_activeCount == 0 || level < 0 || level >= m_levels) {
        return false;
    }
    const int32_t cycle = GetWorldShared().m_drawCycle;
    for (int32_t x = std::max(minX, 0); x <= std::min(maxX, m_width - 1); ++x) {
        for (int32_t z = std::max(minZ, 0); z <= std::min(maxZ, m_height - 1); ++z) {
            if (m_occlusionCycle[size_t(SquareIndex(level, x, z))] == -cycle) {
                return false;
            }
        }
    }
    const int32_t y = GetCornerHeight(level, minX, minZ) - height;
    const int32_t points[4][3] = {
        {minX * 128 + 1, y, minZ * 128 + 2},
        {maxX * 128 - 1, y, minZ * 128 + 2},
        {minX * 128 + 1, y, maxZ * 128 - 1},
        {maxX * 128 - 1, y, maxZ * 128 - 1},
    };
    return AreHidden(points, 4);
}

// ---- Traversal ----

void World::DrawEntityModel(const vmk::shared_ptr<ModelSource>& entity, int32_t angle, int32_t relX, int32_t relY,
                            int32_t relZ, uint64_t typecode, const HighlightRecord& highlight)
{
    if (!entity) {
        return;
    }
    const DrawFrame& f = g_frame;
    const bool highlighted = IsModelHighlight(highlight);
    if (highlighted && (highlight.m_flags & FLAG_DEFERRED) != 0) {
        m_pModelDrawer->DrawModelInScene(*entity, angle, f.pitchSin, f.pitchCos, f.yawSin, f.yawCos, relX, relY,
                                         relZ, typecode, 0, 0, false);
        DeferredHighlight& entry = m_deferred.emplace_back();
        entry.m_kind = DeferredHighlight::Kind::MODEL;
        entry.m_entity = entity;
        entry.m_angle = angle;
        entry.m_relX = relX;
        entry.m_relY = relY;
        entry.m_relZ = relZ;
        entry.m_typecode = typecode;
        entry.m_highlight = highlight;
        return;
    }
    const int32_t alpha =
        highlighted && (highlight.m_flags & HighlightRecord::FLAG_MODEL_FILL) != 0 ? highlight.m_fillAlpha : 0;
    m_pModelDrawer->DrawModelInScene(*entity, angle, f.pitchSin, f.pitchCos, f.yawSin, f.yawCos, relX, relY, relZ,
                                     typecode, ModelHighlightColour(highlight), alpha, false);
}

void World::DrawGroundObjects(const GroundObjects& objects, int32_t height)
{
    const DrawFrame& f = g_frame;
    const int32_t relX = objects.m_x - f.camX;
    const int32_t relY = height - f.camY;
    const int32_t relZ = objects.m_z - f.camZ;
    DrawEntityModel(objects.m_model2, 0, relX, relY, relZ, objects.m_typecode, objects.m_highlight);
    DrawEntityModel(objects.m_model3, 0, relX, relY, relZ, objects.m_typecode, objects.m_highlight);
    DrawEntityModel(objects.m_model1, 0, relX, relY, relZ, objects.m_typecode, objects.m_highlight);
}

void World::DrawSquareHighlight(const Square& s, const SquareSlot& slot, int32_t level)
{
    // Square::GetHighlight's order, reading only the records the square
    // has: the records' highlights are set from outside the World.
    const uint32_t contents = slot.m_contents;
    const HighlightRecord* pRecord = nullptr;
    if ((contents & SquareSlot::TILE_HIGHLIGHT) != 0) {
        pRecord = &s.m_highlight;
    } else if ((contents & SquareSlot::GROUND_OBJECTS) != 0 && s.m_groundObjects->m_highlight.IsTileHighlight()) {
        pRecord = &s.m_groundObjects->m_highlight;
    } else if ((contents & SquareSlot::DECOR) != 0 && s.m_decor->m_highlight.IsTileHighlight()) {
        pRecord = &s.m_decor->m_highlight;
    } else if ((contents & SquareSlot::WALL) != 0 && s.m_wall->m_highlight.IsTileHighlight()) {
        pRecord = &s.m_wall->m_highlight;
    } else if ((contents & SquareSlot::GROUND_DECOR) != 0 && s.m_groundDecor->m_highlight.IsTileHighlight()) {
        pRecord = &s.m_groundDecor->m_highlight;
    }
    if (pRecord == nullptr) {
        return;
    }
    if ((pRecord->m_flags & FLAG_DEFERRED) != 0) {
        DeferredHighlight& entry = m_deferred.emplace_back();
        entry.m_kind = DeferredHighlight::Kind::LOC_SQUARES;
        entry.m_level = level;
        entry.m_x = s.m_x;
        entry.m_z = s.m_z;
        entry.m_sizeX = 1;
        entry.m_sizeZ = 1;
        entry.m_highlight = *pRecord;
        return;
    }
    const DrawFrame& f = g_frame;
    m_pTileHighlight->DrawSquare(*this, level, f.pitchSin, f.pitchCos, f.yawSin, f.yawCos, s.m_x * 128, s.m_z * 128,
                                 pRecord->m_colour, TileOutline(*pRecord), TileFill(*pRecord),
                                 TileHighlight::EDGE_SOUTH | TileHighlight::EDGE_EAST | TileHighlight::EDGE_NORTH |
                                     TileHighlight::EDGE_WEST);
}

void World::DrawLocHighlight(const Loc& loc, int32_t level)
{
    const HighlightRecord& record = loc.m_highlight;
    if (!record.IsTileHighlight()) {
        return;
    }
    const bool fromOrigin = (record.m_flags & FLAG_FROM_ORIGIN) != 0;
    const bool one = (record.m_flags & FLAG_ONE_SQUARE) != 0;
    const int32_t sizeX = one ? 1 : loc.m_footprint[2];
    const int32_t sizeZ = one ? 1 : loc.m_footprint[3];
    const int32_t x = fromOrigin ? loc.m_footprint[0] : loc.m_x;
    const int32_t z = fromOrigin ? loc.m_footprint[1] : loc.m_z;
    const bool everySquare = (record.m_flags & FLAG_EVERY_SQUARE) != 0;
    if ((record.m_flags & FLAG_DEFERRED) != 0) {
        DeferredHighlight& entry = m_deferred.emplace_back();
        entry.m_kind = fromOrigin ? DeferredHighlight::Kind::LOC_SQUARES : DeferredHighlight::Kind::CENTRED_SQUARES;
        entry.m_level = level;
        entry.m_x = x;
        entry.m_z = z;
        entry.m_sizeX = sizeX;
        entry.m_sizeZ = sizeZ;
        entry.m_highlight = record;
        return;
    }
    const DrawFrame& f = g_frame;
    if (fromOrigin) {
        m_pTileHighlight->DrawLocSquares(*this, level, f.pitchSin, f.pitchCos, f.yawSin, f.yawCos, x, z, sizeX, sizeZ,
                                         record.m_colour, TileOutline(record), TileFill(record), everySquare);
    } else {
        m_pTileHighlight->DrawCentredSquares(*this, level, f.pitchSin, f.pitchCos, f.yawSin, f.yawCos, x, z, sizeX,
                                             sizeZ, record.m_colour, TileOutline(record), TileFill(record),
                                             everySquare);
    }
}

void World::DrawFirstPart(Square& s, const SquareSlot& slot)
{
    const DrawFrame& f = g_frame;
    const int32_t x = s.m_x;
    const int32_t z = s.m_z;
    const int32_t L = s.m_initialLevel;
    const uint32_t contents = slot.m_contents;
    s.m_visible = 0;

    if ((contents & SquareSlot::BRIDGE) != 0) {
        const Square& b = *s.m_bridge;
        if (b.m_ground) {
            if (!IsTileOccluded(0, x, z)) {
                const GroundTile& t = *b.m_ground;
                m_pDrawer->DrawPlainTile(*this, 0, f.pitchSin, f.pitchCos, f.yawSin, f.yawCos, x, z, t.m_colourSW,
                                         t.m_colourSE, t.m_colourNE, t.m_colourNW, t.m_texture, 255);
            }
        } else if (b.m_groundModel && !IsTileOccluded(0, x, z)) {
            m_pDrawer->DrawShapedTile(*this, *b.m_groundModel, b.m_level, f.pitchSin, f.pitchCos, f.yawSin, f.yawCos,
                                      x, z);
        }
        if (b.m_wall) {
            const Wall& w = *b.m_wall;
            DrawEntityModel(w.m_modelA, 0, w.m_x - f.camX, w.m_height - f.camY, w.m_z - f.camZ, w.m_typecode,
                            w.m_highlight);
        }
        for (int32_t i = 0; i < b.m_locCount; ++i) {
            const Loc& loc = *b.m_locs[i];
            DrawEntityModel(loc.m_model, loc.m_angle, loc.m_x - f.camX, loc.m_height - f.camY, loc.m_z - f.camZ,
                            loc.m_typecode, loc.m_highlight);
        }
    }

    bool groundDrawn = false;
    // Without active occluders no tile is occluded: the common frame skips
    // the call.
    if ((contents & SquareSlot::GROUND) != 0) {
        if (m_activeCount == 0 || !IsTileOccluded(L, x, z)) {
            groundDrawn = true;
            if (!(slot.m_colours[2] == SceneDrawer::HIDDEN_COLOUR && s.m_level > f.currentLevel)) {
                m_pDrawer->DrawPlainTile(*this, L, f.pitchSin, f.pitchCos, f.yawSin, f.yawCos, x, z,
                                         slot.m_colours[0], slot.m_colours[1], slot.m_colours[2], slot.m_colours[3],
                                         slot.m_texture, 255);
            }
        }
        EmitTypecode(SquareTypecode(x, z, s.m_level));
    } else if ((contents & SquareSlot::GROUND_MODEL) != 0) {
        if (m_activeCount == 0 || !IsTileOccluded(L, x, z)) {
            groundDrawn = true;
            m_pDrawer->DrawShapedTile(*this, *s.m_groundModel, s.m_level, f.pitchSin, f.pitchCos, f.yawSin,
                                      f.yawCos, x, z);
        }
        EmitTypecode(SquareTypecode(x, z, s.m_level));
    } else if ((contents & (SquareSlot::WALL | SquareSlot::DECOR | SquareSlot::GROUND_DECOR |
                            SquareSlot::GROUND_OBJECTS)) != 0 ||
               s.m_locCount > 0) {
        EmitTypecode(SquareTypecode(x, z, s.m_level));
    }

    s.m_nearMask = 0;
    if ((contents & (SquareSlot::WALL | SquareSlot::DECOR)) != 0) {
        const int32_t i = (x < f.camTileX ? 0 : x == f.camTileX ? 1 : 2) +
                          (z > f.camTileZ ? 0 : z == f.camTileZ ? 3 : 6);
        const int32_t far = FAR_MASK[i];
        s.m_nearMask = NEAR_MASK[i];
        if ((contents & SquareSlot::WALL) != 0) {
            // The wall record is read only when a part of it is drawn.
            const int32_t typeA = slot.m_wallTypeA;
            const int32_t typeB = slot.m_wallTypeB;
            if ((typeA & CORNER_TRIGGER[i]) != 0) {
                switch (typeA) {
                case 16:
                    s.m_cornerFlags = 3;
                    s.m_cornerMatch = CORNER_MATCH_16[i];
                    break;
                case 32:
                    s.m_cornerFlags = 6;
                    s.m_cornerMatch = CORNER_MATCH_32[i];
                    break;
                case 64:
                    s.m_cornerFlags = 12;
                    s.m_cornerMatch = CORNER_MATCH_64[i];
                    break;
                default:
                    s.m_cornerFlags = 9;
                    s.m_cornerMatch = CORNER_MATCH_OTHER[i];
                    break;
                }
                s.m_cornerMatchOpposite = s.m_cornerFlags - s.m_cornerMatch;
            } else {
                s.m_cornerFlags = 0;
            }
            if (((typeA | typeB) & far) != 0) {
                const Wall& w = *s.m_wall;
                EmitTypecode(w.m_typecode);
                if ((typeA & far) != 0 && !IsWallOccluded(L, x, z, typeA)) {
                    DrawEntityModel(w.m_modelA, 0, w.m_x - f.camX, w.m_height - f.camY, w.m_z - f.camZ,
                                    w.m_typecode, w.m_highlight);
                }
                if ((typeB & far) != 0 && !IsWallOccluded(L, x, z, typeB)) {
                    DrawEntityModel(w.m_modelB, 0, w.m_x - f.camX, w.m_height - f.camY, w.m_z - f.camZ,
                                    w.m_typecode, w.m_highlight);
                }
            }
        }
        if ((contents & SquareSlot::DECOR) != 0) {
            const WallDecor& dcr = *s.m_decor;
            const int32_t heightA = ModelHeight(dcr.m_modelA);
            auto drawA = [&] {
                if (!IsDecorOccluded(L, x, z, heightA)) {
                    DrawEntityModel(dcr.m_modelA, 0, dcr.m_x + dcr.m_offsetX - f.camX, dcr.m_height - f.camY,
                                    dcr.m_z + dcr.m_offsetZ - f.camZ, dcr.m_typecode, dcr.m_highlight);
                }
            };
            if ((dcr.m_type & far) != 0) {
                EmitTypecode(dcr.m_typecode);
                drawA();
            } else if (dcr.m_type == DIAGONAL_DECOR) {
                const int32_t dx = dcr.m_x - f.camX;
                const int32_t dz = dcr.m_z - f.camZ;
                const int32_t sx = dcr.m_angle == 1 || dcr.m_angle == 2 ? -dx : dx;
                const int32_t sz = dcr.m_angle == 2 || dcr.m_angle == 3 ? -dz : dz;
                if (sz < sx) {
                    EmitTypecode(dcr.m_typecode);
                    drawA();
                } else if (dcr.m_modelB) {
                    EmitTypecode(dcr.m_typecode);
                    if (!IsDecorOccluded(L, x, z, heightA)) {
                        DrawEntityModel(dcr.m_modelB, 0, dcr.m_x - f.camX, dcr.m_height - f.camY, dcr.m_z - f.camZ,
                                        dcr.m_typecode, dcr.m_highlight);
                    }
                }
            }
        }
    }

    if ((contents & SquareSlot::GROUND_DECOR) != 0) {
        const GroundDecor& g = *s.m_groundDecor;
        EmitTypecode(g.m_typecode);
        if (groundDrawn) {
            DrawEntityModel(g.m_model, 0, g.m_x - f.camX, g.m_height - f.camY, g.m_z - f.camZ, g.m_typecode,
                            g.m_highlight);
        }
    }
    if ((contents & SquareSlot::GROUND_OBJECTS) != 0 && s.m_groundObjects->m_raise == 0) {
        EmitTypecode(s.m_groundObjects->m_typecode);
        if (groundDrawn) {
            DrawGroundObjects(*s.m_groundObjects, s.m_groundObjects->m_height);
        }
    }
    // Only a square with its own tile highlight or a record can have one.
    constexpr uint32_t MAY_HIGHLIGHT = SquareSlot::TILE_HIGHLIGHT | SquareSlot::GROUND_OBJECTS | SquareSlot::DECOR |
                                       SquareSlot::WALL | SquareSlot::GROUND_DECOR;
    if (groundDrawn && (contents & MAY_HIGHLIGHT) != 0) {
        DrawSquareHighlight(s, slot, L);
    }
}

bool World::DrawLocs(Square& s)
{
    const DrawFrame& f = g_frame;
    const SquareGrid grid = f.grid;
    const int32_t cycle = f.cycle;
    const int32_t level = s.m_level;
    const int32_t L = s.m_initialLevel;
    s.m_locsPending = 0;
    int32_t count = 0;
    for (int32_t j = 0; j < s.m_locCount; ++j) {
        Loc& loc = *s.m_locs[j];
        if (loc.m_lastDrawnCycle == cycle) {
            continue;
        }
        bool ready = true;
        for (int32_t sx = loc.m_minX; sx <= loc.m_maxX && ready; ++sx) {
            for (int32_t sz = loc.m_minZ; sz <= loc.m_maxZ && ready; ++sz) {
                const Square* pOther = grid.At(level, sx, sz);
                if (pOther == nullptr) {
                    continue;
                }
                if (pOther->m_visible != 0) {
                    ready = false;
                } else if (pOther->m_cornerFlags != 0) {
                    const int32_t e = (sx > loc.m_minX ? SPAN_WEST : 0) | (sx < loc.m_maxX ? SPAN_EAST : 0) |
                                      (sz > loc.m_minZ ? SPAN_SOUTH : 0) | (sz < loc.m_maxZ ? SPAN_NORTH : 0);
                    if ((e & pOther->m_cornerFlags) == s.m_cornerMatchOpposite) {
                        ready = false;
                    }
                }
            }
        }
        if (!ready) {
            s.m_locsPending = 1;
            continue;
        }
        loc.m_drawPriority = std::max(f.camTileX - loc.m_minX, loc.m_maxX - f.camTileX) +
                             std::max(f.camTileZ - loc.m_minZ, loc.m_maxZ - f.camTileZ);
        if (count < SCRATCH_CAPACITY) {
            m_scratch[count++] = &loc;
        }
    }

    for (;;) {
        int32_t best = -1;
        int32_t bestPriority = -50;
        int64_t bestDistance = 0;
        for (int32_t j = 0; j < count; ++j) {
            const Loc& loc = *m_scratch[j];
            if (loc.m_lastDrawnCycle == cycle) {
                continue;
            }
            const int64_t dx = int64_t(loc.m_x) - f.camX;
            const int64_t dz = int64_t(loc.m_z) - f.camZ;
            const int64_t distance = dx * dx + dz * dz;
            if (loc.m_drawPriority > bestPriority || (best >= 0 && loc.m_drawPriority == bestPriority &&
                                                      distance > bestDistance)) {
                best = j;
                bestPriority = loc.m_drawPriority;
                bestDistance = distance;
            }
        }
        if (best < 0) {
            break;
        }
        Loc& loc = *m_scratch[best];
        loc.m_lastDrawnCycle = cycle;
        EmitTypecode(loc.m_typecode);
        DrawLocHighlight(loc, L);
        if (!IsAreaOccluded(L, loc.m_minX, loc.m_maxX, loc.m_minZ, loc.m_maxZ, ModelHeight(loc.m_model))) {
            DrawEntityModel(loc.m_model, loc.m_angle, loc.m_x - f.camX, loc.m_height - f.camY, loc.m_z - f.camZ,
                            loc.m_typecode, loc.m_highlight);
        }
        for (int32_t sx = loc.m_minX; sx <= loc.m_maxX; ++sx) {
            for (int32_t sz = loc.m_minZ; sz <= loc.m_maxZ; ++sz) {
                Square* pOther = grid.At(level, sx, sz);
                if (pOther != nullptr &&
                    (pOther->m_cornerFlags != 0 || (pOther->m_unfinished != 0 && pOther != &s))) {
                    QueuePush(*pOther);
                }
            }
        }
    }
    for (int32_t j = 0; j < count; ++j) {
        m_scratch[j] = nullptr;
    }
    return s.m_locsPending == 0;
}

void World::DrawFinalPart(Square& s, size_t index, const SquareSlot& slot)
{
    DrawFrame& f = g_frame;
    const SquareGrid grid = f.grid;
    const int32_t x = s.m_x;
    const int32_t z = s.m_z;
    const int32_t level = s.m_level;
    const int32_t L = s.m_initialLevel;
    s.m_unfinished = 0;
    --f.squaresRemaining;

    if ((slot.m_contents & SquareSlot::GROUND_OBJECTS) != 0 && s.m_groundObjects->m_raise != 0) {
        const GroundObjects& objects = *s.m_groundObjects;
        EmitTypecode(objects.m_typecode);
        DrawGroundObjects(objects, objects.m_height - objects.m_raise);
    }

    if (s.m_nearMask != 0) {
        if ((slot.m_contents & SquareSlot::DECOR) != 0) {
            const WallDecor& dcr = *s.m_decor;
            auto drawA = [&] {
                DrawEntityModel(dcr.m_modelA, 0, dcr.m_x + dcr.m_offsetX - f.camX, dcr.m_height - f.camY,
                                dcr.m_z + dcr.m_offsetZ - f.camZ, dcr.m_typecode, dcr.m_highlight);
            };
            if ((dcr.m_type & s.m_nearMask) != 0) {
                EmitTypecode(dcr.m_typecode);
                if (!IsDecorOccluded(L, x, z, ModelHeight(dcr.m_modelA))) {
                    drawA();
                }
            } else if (dcr.m_type == DIAGONAL_DECOR) {
                const int32_t dx = dcr.m_x - f.camX;
                const int32_t dz = dcr.m_z - f.camZ;
                const int32_t sx = dcr.m_angle == 1 || dcr.m_angle == 2 ? -dx : dx;
                const int32_t sz = dcr.m_angle == 2 || dcr.m_angle == 3 ? -dz : dz;
                if (sz >= sx) {
                    EmitTypecode(dcr.m_typecode);
                    drawA();
                } else if (dcr.m_modelB) {
                    EmitTypecode(dcr.m_typecode);
                    DrawEntityModel(dcr.m_modelB, 0, dcr.m_x - f.camX, dcr.m_height - f.camY, dcr.m_z - f.camZ,
                                    dcr.m_typecode, dcr.m_highlight);
                }
            }
        }
        const int32_t typeA = slot.m_wallTypeA;
        const int32_t typeB = slot.m_wallTypeB;
        if ((slot.m_contents & SquareSlot::WALL) != 0 && ((typeA | typeB) & s.m_nearMask) != 0) {
            const Wall& w = *s.m_wall;
            EmitTypecode(w.m_typecode);
            if ((typeB & s.m_nearMask) != 0 && !IsWallOccluded(L, x, z, typeB)) {
                DrawEntityModel(w.m_modelB, 0, w.m_x - f.camX, w.m_height - f.camY, w.m_z - f.camZ, w.m_typecode,
                                w.m_highlight);
            }
            if ((typeA & s.m_nearMask) != 0 && !IsWallOccluded(L, x, z, typeA)) {
                DrawEntityModel(w.m_modelA, 0, w.m_x - f.camX, w.m_height - f.camY, w.m_z - f.camZ, w.m_typecode,
                                w.m_highlight);
            }
        }
    }

    // By offset from the square's slot: the level above exists, and the
    // camera tile lies inside the grid, so each neighbour stepped toward it
    // does too.
    auto queueIfUnfinished = [&](size_t other) {
        Square* pOther = grid.AtIndex(other);
        if (pOther != nullptr && pOther->m_unfinished != 0) {
            QueuePush(*pOther);
        }
    };
    const size_t stepX = grid.height;
    if (level < m_levels - 1) {
        queueIfUnfinished(index + size_t(grid.width) * grid.height);
    }
    if (x < f.camTileX) {
        queueIfUnfinished(index + stepX);
    }
    if (z < f.camTileZ) {
        queueIfUnfinished(index + 1);
    }
    if (x > f.camTileX) {
        queueIfUnfinished(index - stepX);
    }
    if (z > f.camTileZ) {
        queueIfUnfinished(index - 1);
    }
}

void World::DrawSquare(Square& start, bool firstPass)
{
    const DrawFrame& f = g_frame;
    const SquareGrid grid = f.grid;
    const SquareSlot* pSlots = m_slots.data();
    // Neighbours by offset from the square's slot: every look-up below is
    // bounded by the window (which lies inside the grid) or by the camera
    // tile (inside it too), so none leaves the grid.
    const size_t stepX = grid.height;
    const size_t stepLevel = size_t(grid.width) * grid.height;
    QueuePush(start);
    while (Square* pSquare = QueuePop()) {
        Square& s = *pSquare;
        if (s.m_unfinished == 0) {
            continue;
        }
        const int32_t x = s.m_x;
        const int32_t z = s.m_z;
        const int32_t level = s.m_level;
        const size_t index = grid.IndexOf(s);

        if (s.m_visible != 0) {
            if (firstPass) {
                if (level > 0 && grid.IsUnfinishedAt(index - stepLevel)) {
                    continue;
                }
                auto blocks = [&](size_t other, int32_t spanFlag) {
                    const Square* pOther = grid.AtIndex(other);
                    return pOther != nullptr && pOther->m_unfinished != 0 &&
                           (pOther->m_visible != 0 || (s.m_locSpanFlags & spanFlag) == 0);
                };
                if (x <= f.camTileX && x > f.minTileX && blocks(index - stepX, SPAN_WEST)) {
                    continue;
                }
                if (x >= f.camTileX && x < f.maxTileX - 1 && blocks(index + stepX, SPAN_EAST)) {
                    continue;
                }
                if (z <= f.camTileZ && z > f.minTileZ && blocks(index - 1, SPAN_SOUTH)) {
                    continue;
                }
                if (z >= f.camTileZ && z < f.maxTileZ - 1 && blocks(index + 1, SPAN_NORTH)) {
                    continue;
                }
            }
            DrawFirstPart(s, pSlots[index]);
            auto spread = [&](size_t other) {
                Square* pOther = grid.AtIndex(other);
                if (pOther != nullptr && pOther->m_unfinished != 0) {
                    QueuePush(*pOther);
                }
            };
            if ((s.m_locSpanFlags & SPAN_EAST) != 0 && x < f.camTileX) {
                spread(index + stepX);
            }
            if ((s.m_locSpanFlags & SPAN_NORTH) != 0 && z < f.camTileZ) {
                spread(index + 1);
            }
            if ((s.m_locSpanFlags & SPAN_WEST) != 0 && x > f.camTileX) {
                spread(index - stepX);
            }
            if ((s.m_locSpanFlags & SPAN_SOUTH) != 0 && z > f.camTileZ) {
                spread(index - 1);
            }
            firstPass = true;
        }

        if (s.m_cornerFlags != 0 && s.m_wall) {
            const int32_t cycle = f.cycle;
            bool waits = false;
            for (int32_t j = 0; j < s.m_locCount && !waits; ++j) {
                waits = s.m_locs[j]->m_lastDrawnCycle != cycle &&
                        (s.m_locSpans[j] & s.m_cornerFlags) == s.m_cornerMatch;
            }
            const Wall& w = *s.m_wall;
            if (!waits) {
                if (!IsWallOccluded(s.m_initialLevel, x, z, w.m_typeA)) {
                    DrawEntityModel(w.m_modelA, 0, w.m_x - f.camX, w.m_height - f.camY, w.m_z - f.camZ,
                                    w.m_typecode, w.m_highlight);
                }
                s.m_cornerFlags = 0;
            }
            EmitTypecode(w.m_typecode);
        }

        if (s.m_locsPending != 0 && !DrawLocs(s)) {
            continue;
        }

        if (s.m_unfinished == 0 || s.m_cornerFlags != 0) {
            continue;
        }
        if (x <= f.camTileX && x > f.minTileX && grid.IsUnfinishedAt(index - stepX)) {
            continue;
        }
        if (x >= f.camTileX && x < f.maxTileX - 1 && grid.IsUnfinishedAt(index + stepX)) {
            continue;
        }
        if (z <= f.camTileZ && z > f.minTileZ && grid.IsUnfinishedAt(index - 1)) {
            continue;
        }
        if (z >= f.camTileZ && z < f.maxTileZ - 1 && grid.IsUnfinishedAt(index + 1)) {
            continue;
        }
        DrawFinalPart(s, index, pSlots[index]);
    }
}

void World::FlushDeferredHighlights()
{
    if (m_pDrawer == nullptr || m_pModelDrawer == nullptr || m_pTileHighlight == nullptr) {
        m_deferred.clear();
        return;
    }
    const DrawFrame& f = g_frame;
    for (const DeferredHighlight& entry : m_deferred) {
        const HighlightRecord& record = entry.m_highlight;
        switch (entry.m_kind) {
        case DeferredHighlight::Kind::MODEL: {
            const bool highlighted = IsModelHighlight(record);
            const int32_t alpha =
                highlighted && (record.m_flags & HighlightRecord::FLAG_MODEL_FILL) != 0 ? record.m_fillAlpha : 0;
            m_pModelDrawer->DrawModelInScene(*entry.m_entity, entry.m_angle, f.pitchSin, f.pitchCos, f.yawSin,
                                             f.yawCos, entry.m_relX, entry.m_relY, entry.m_relZ, entry.m_typecode,
                                             ModelHighlightColour(record), alpha, true);
            break;
        }
        case DeferredHighlight::Kind::LOC_SQUARES:
            m_pTileHighlight->DrawLocSquares(*this, entry.m_level, f.pitchSin, f.pitchCos, f.yawSin, f.yawCos,
                                             entry.m_x, entry.m_z, entry.m_sizeX, entry.m_sizeZ, record.m_colour,
                                             TileOutline(record), TileFill(record),
                                             (record.m_flags & FLAG_EVERY_SQUARE) != 0);
            break;
        case DeferredHighlight::Kind::CENTRED_SQUARES:
            m_pTileHighlight->DrawCentredSquares(*this, entry.m_level, f.pitchSin, f.pitchCos, f.yawSin, f.yawCos,
                                                 entry.m_x, entry.m_z, entry.m_sizeX, entry.m_sizeZ, record.m_colour,
                                                 TileOutline(record), TileFill(record),
                                                 (record.m_flags & FLAG_EVERY_SQUARE) != 0);
            break;
        }
    }
    // Clearing keeps the storage for the next frame.
    m_deferred.clear();
}

} // namespace zun::tidemark
