#pragma once
// The engine's scene of the loaded world: the grid of loaded map squares, the
// camera data the entities project themselves with, the switches the
// entities' render and picking code reads, and the pick candidates. Every
// scene entity keeps a shared pointer to its scene. The scene's owner creates
// it and fills the grid, the view and the switches. Main thread only.

#include "libs/game/kestrel5/config/loctype/MapTileFlags.h"
#include "libs/game/kestrel5/scene/HighlightState.h"
#include "libs/game/kestrel5/scene/RemoveRoof.h"
#include "libs/game/kestrel5/scene/entities/MapSquare.h"
#include "libs/math/Matrix4x4.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::game {


// What the scene's view tells the entities: the screen size and the cursor
// in pixels.
struct SceneView {
    int32_t m_width = 0;
    int32_t m_height = 0;
    float m_cursorX = 0.0f;
    float m_cursorY = 0.0f;
    HighlightSettings m_highlight;
};

// The loaded map squares by map-square coordinates, and the tile queries
// across them. Positions outside the grid are answered, not reported: the
// empty cell, flags -1, a visit that does nothing.
class MapSquareGrid final : public MapTileFlags {
public:
    struct Cell {
        vmk::shared_ptr<MapSquare> m_square;
        uint64_t m_extra = 0;
    };

    // Drops every square and lays out an empty grid over the inclusive
    // bounds (map squares).
    void Reset(int32_t minX, int32_t minZ, int32_t maxX, int32_t maxZ);
    // Places `square` at (squareX, squareZ); ignored outside the bounds.
    void SetSquare(int32_t squareX, int32_t squareZ, vmk::shared_ptr<MapSquare> square);

    const Cell& GetCell(int32_t squareX, int32_t squareZ) const;
    MapSquare* GetSquare(int32_t squareX, int32_t squareZ) const { return GetCell(squareX, squareZ).m_square.get(); }

    // -1 outside the bounds or without columns, 0 where no square is loaded,
    // else the square's answer.
    // Inline with the square's and terrain's halves: placement and level
    // tests ask it per tile.
    int32_t GetTileFlags(int32_t level, int32_t tileX, int32_t tileZ) const override
    {
        const int32_t squareX = tileX >> 6;
        const int32_t squareZ = tileZ >> 6;
        if (m_cells.empty() || squareX < m_minX || squareX > m_maxX || squareZ < m_minZ || squareZ > m_maxZ) {
            return -1;
        }
        // Inside the bounds the differences are below the counts.
        const auto dx = size_t(int64_t{squareX} - m_minX);
        const auto dz = size_t(int64_t{squareZ} - m_minZ);
        const MapSquare* pSquare = m_cells[dx * m_rowCount + dz].m_square.get();
        if (pSquare == nullptr) {
            return 0;
        }
        return pSquare->GetTileFlags(level, tileX & 63, tileZ & 63);
    }
    bool HasRoofFlag(int32_t level, int32_t tileX, int32_t tileZ) const { return HasTileFlag4(level, tileX, tileZ); }

    // Add or remove the two per-tile height offsets over a footprint that may
    // cross into up to three neighbouring squares.
    void AddHeightOffsets(int32_t level, int32_t tileX, int32_t tileZ, int32_t sizeX, int32_t sizeZ,
                          int32_t offsetGroundDecor, int32_t offsetModel);
    void RemoveHeightOffsets(int32_t level, int32_t tileX, int32_t tileZ, int32_t sizeX, int32_t sizeZ,
                             int32_t offsetGroundDecor, int32_t offsetModel);

    int32_t GetMinX() const { return m_minX; }
    int32_t GetMinZ() const { return m_minZ; }
    int32_t GetMaxX() const { return m_maxX; }
    int32_t GetMaxZ() const { return m_maxZ; }

private:
    void VisitHeightOffsets(bool add, int32_t level, int32_t tileX, int32_t tileZ, int32_t sizeX, int32_t sizeZ,
                            int32_t offsetGroundDecor, int32_t offsetModel);

    int32_t m_minX = 0;
    int32_t m_minZ = 0;
    int32_t m_maxX = -1;
    int32_t m_maxZ = -1;
    // Column by column (square x), each m_rowCount cells (square z): one
    // block, so a tile query takes one index.
    vmk::vector<Cell> m_cells;
    size_t m_columnCount = 0;
    size_t m_rowCount = 0;
};

// One entry of the highlight style table.
struct HighlightStyle {
    int32_t m_mode = 0;
    float m_amount = 0.0f;
    float m_colour[3] = {};
    float m_secondColour[3] = {};
};

class MapScene {
public:
    static constexpr uint32_t HIGHLIGHT_STYLES = 8;
    // Room for pick candidates; the list never grows past it.
    static constexpr size_t PICK_CANDIDATES = 256;

    MapScene();
    MapScene(const MapScene&) = delete;
    MapScene& operator=(const MapScene&) = delete;

    // Appends the entity when it stands on the pick level and the list has
    // room; otherwise drops it.
    void AddPickCandidate(const vmk::shared_ptr<SceneEntity>& entity);

    SceneView* m_pView = nullptr;
    int32_t m_screenOffset[2] = {0, 0};
    Matrix4x4 m_viewMatrix = Matrix4x4::Identity();
    Matrix4x4 m_projectionMatrix = Matrix4x4::Identity();
    Matrix4x4 m_viewProjectionMatrix = Matrix4x4::Identity();
    MapSquareGrid m_grid;
    RemoveRoof m_removeRoof;
    uint8_t m_roofRemovalEnabled = 0;
    // Bit 0 players, bit 1 NPCs, bit 2 location containers.
    uint8_t m_entityDisplayFlags = 0;
    vmk::vector<vmk::shared_ptr<SceneEntity>> m_pickCandidates;
    int32_t m_pickLevel = 0;
    uint8_t m_fadeInEnabled = 0;
    int32_t m_visibleLevel = 0;
    // Flat ground decorations of combined locations are hidden in every
    // pass while set.
    uint8_t m_hideGroundDecorations = 0;

    // The process-wide style table with its start-up values.
    static const HighlightStyle* GetHighlightStyles();
};

} // namespace zun::game
