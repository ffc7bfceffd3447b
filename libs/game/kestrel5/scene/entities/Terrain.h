#pragma once
// The ground of one map square in the scene. Besides its node it answers the
// tile flag byte of a tile on a level (location placement and the grid's
// level tests) and keeps the per-tile height offsets that locations standing
// on the ground add while they are present: a ground-decoration and a model
// offset per tile.
//
// Offsets are summed in 32 bits and read saturated to 16 bits, and the
// terrain records every footprint it took: a removal takes back exactly one
// recorded add with the same arguments and nothing else, so a removal that
// reaches a terrain which never received the add (the slot changed, or the
// add found no terrain) changes nothing. Main thread only.

#include "libs/game/kestrel5/scene/entities/SceneEntity.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/make_unique.h"

#include <cstdint>
#include <memory>

namespace zun::game {

class Terrain final : public SceneEntity {
public:
    static constexpr int POOL_CAPACITY = 32;
    // From the terrain pool (the heap once it is full).
    static vmk::unique_ptr<Terrain> Create(graphics::GraphNode* pNode, const vmk::shared_ptr<MapScene>& scene);

    static constexpr int32_t LEVELS = 4;
    static constexpr int32_t TILES = 64;
    // Rows and columns of a tile-flag grid: the square's 64 tiles and a
    // border tile of each neighbour.
    static constexpr int32_t GRID_SIZE = 66;

    // Rows by x + 1, bytes by z + 1.
    using TileFlagGrid = vmk::vector<vmk::vector<uint8_t>>;

    struct HeightOffset {
        int16_t m_offsetGroundDecor = 0;
        int16_t m_offsetModel = 0;
    };

    Terrain(graphics::GraphNode* pNode, const vmk::shared_ptr<MapScene>& scene);
    ~Terrain() override;

    // The flag byte, or -1 for a level without a grid or a tile outside it
    // (x and z run from -1 to 64: the border belongs to the neighbours).
    // Inline: the grid's tile-flag queries run per tile in placement loops.
    int32_t GetTileFlags(int32_t level, int32_t x, int32_t z) const
    {
        if (uint32_t(level) >= uint32_t(LEVELS)) {
            return -1;
        }
        const FlagLevel& flags = m_flagLevels[level];
        // x or z below -1 wraps past every size.
        const uint32_t row = uint32_t(x) + 1u;
        const uint32_t column = uint32_t(z) + 1u;
        if (row >= flags.m_rows || column >= flags.m_columns) {
            return flags.m_ragged ? GetRaggedTileFlags(level, row, column) : -1;
        }
        return flags.m_bytes[size_t(row) * flags.m_columns + column];
    }
    void SetTileFlagGrid(int32_t level, vmk::shared_ptr<TileFlagGrid> grid);

    void AddHeightOffsets(int32_t level, int32_t x, int32_t z, int32_t sizeX, int32_t sizeZ,
                          int32_t offsetGroundDecor, int32_t offsetModel);
    void RemoveHeightOffsets(int32_t level, int32_t x, int32_t z, int32_t sizeX, int32_t sizeZ,
                             int32_t offsetGroundDecor, int32_t offsetModel);
    // The tile's offsets, saturated; zeros before the first offset request.
    HeightOffset GetHeightOffset(int32_t level, int32_t x, int32_t z) const;
    bool HasHeightOffsetPlanes() const { return m_pPlanes != nullptr; }
    size_t GetFootprintCount() const { return m_footprints.size(); }

private:
    struct Sum {
        int32_t m_offsetGroundDecor;
        int32_t m_offsetModel;
    };
    struct Footprint {
        int32_t m_level, m_x, m_z, m_sizeX, m_sizeZ, m_offsetGroundDecor, m_offsetModel;
        bool operator==(const Footprint&) const = default;
    };

    // A level's flags copied into one block (rows of equal length); a grid
    // whose rows differ in length is read from its rows past the block.
    struct FlagLevel {
        vmk::vector<uint8_t> m_bytes;
        uint32_t m_rows = 0;
        uint32_t m_columns = 0;
        bool m_ragged = false;
    };

    int32_t GetRaggedTileFlags(int32_t level, uint32_t row, uint32_t column) const;

    // The planes of the four levels, made together on first use.
    Sum* GetHeightOffsetPlane(int32_t level);
    bool CheckOffsets(int32_t offsetGroundDecor, int32_t offsetModel) const;
    void Apply(const Footprint& footprint, int32_t sign);

    // The grids as handed over; a finished build's grids do not change.
    vmk::vector<vmk::shared_ptr<TileFlagGrid>> m_tileFlagGrids;
    FlagLevel m_flagLevels[LEVELS];
    std::unique_ptr<Sum[]> m_pPlanes;
    vmk::vector<Footprint> m_footprints;
};

} // namespace zun::game
