#pragma once
// One square of the scene graph: what stands on one tile of one level (its
// ground, a wall, a wall decoration, a ground decoration, a pile of ground
// objects and up to five spanning entries), the square's own highlight, the
// draw's per-frame state and the links of the draw's queue. Squares are
// shared: the grid owns them, a bridge square keeps the square that stood
// below it. The World keeps a copy of what its draw reads of each square
// (which records it has, the ground colours, the wall types): a square in a
// World changes its records and own highlight through the World only.

#include "libs/tidemark/quorl3/dash3d/HighlightRecord.h"
#include "libs/tidemark/quorl3/dash3d/GroundDecor.h"
#include "libs/tidemark/quorl3/dash3d/GroundObjects.h"
#include "libs/tidemark/quorl3/dash3d/Loc.h"
#include "libs/tidemark/quorl3/dash3d/Wall.h"
#include "libs/tidemark/quorl3/dash3d/WallDecor.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::tidemark {

class GroundTile;
class GroundTileModel;

// The links of the draw's queue of squares; both null while not queued.
struct SquareQueueNode {
    SquareQueueNode* m_pPrevious = nullptr;
    SquareQueueNode* m_pNext = nullptr;

    bool IsQueued() const { return m_pNext != nullptr; }
};

class Square : public SquareQueueNode {
public:
    static constexpr int32_t MAX_LOCS = 5;

    // An empty square of (level, x, z); its initial level is `level`.
    Square(int32_t level, int32_t x, int32_t z);

    // The square's own highlight when it is a tile highlight; else the first
    // tile highlight of its ground objects, wall decoration, wall and ground
    // decoration, in that order; null when none is.
    const HighlightRecord* GetHighlight() const;

    // The fields the draw walks come first, so a visit touches few cache
    // lines.
    int32_t m_level;
    int32_t m_x;
    int32_t m_z;
    int32_t m_initialLevel;
    // Draw state of the current frame.
    uint8_t m_visible = 0;
    uint8_t m_unfinished = 0;
    uint8_t m_locsPending = 0;
    int32_t m_locCount = 0;
    int32_t m_locSpanFlags = 0;
    int32_t m_cornerFlags = 0;
    int32_t m_cornerMatch = 0;
    int32_t m_cornerMatchOpposite = 0;
    // Orientation flags of the wall and decoration parts that face the
    // camera, drawn when the square is finished.
    int32_t m_nearMask = 0;
    int32_t m_drawLevel = 0;
    int32_t m_locSpans[MAX_LOCS] = {};
    vmk::shared_ptr<Loc> m_locs[MAX_LOCS];
    vmk::shared_ptr<GroundTile> m_ground;
    vmk::shared_ptr<GroundTileModel> m_groundModel;
    vmk::shared_ptr<Wall> m_wall;
    vmk::shared_ptr<WallDecor> m_decor;
    vmk::shared_ptr<GroundDecor> m_groundDecor;
    vmk::shared_ptr<GroundObjects> m_groundObjects;
    HighlightRecord m_highlight;
    vmk::shared_ptr<Square> m_bridge;
};

} // namespace zun::tidemark
