#pragma once
// The tile flags of the scene's loaded map squares, as the location records'
// footprint search reads them: the scene's map-square grid implements
// GetTileFlags, and the two flag tests below are built on it. Kept this
// narrow so that the records need nothing else of the scene.
//
// Flag values: 2 bridge (on level 1: everything on the tile stands a level
// higher), 4 the flag the footprint search looks for (roofs).

#include <cstdint>

namespace zun::game {

class MapTileFlags {
public:
    static constexpr int32_t FLAG_BRIDGE = 2;
    static constexpr int32_t FLAG_4 = 4;

    virtual ~MapTileFlags() = default;

    // The flags of a tile: -1 when the tile lies outside the loaded grid, 0
    // when its map square has no data.
    virtual int32_t GetTileFlags(int32_t level, int32_t x, int32_t z) const = 0;

    bool IsBridgeTile(int32_t x, int32_t z) const
    {
        const int32_t flags = GetTileFlags(1, x, z);
        return flags != -1 && (flags & FLAG_BRIDGE) != 0;
    }

    // On a bridge tile the level above 0 is read one lower first.
    bool HasTileFlag4(int32_t level, int32_t x, int32_t z) const
    {
        if (level > 0 && IsBridgeTile(x, z)) {
            --level;
        }
        const int32_t flags = GetTileFlags(level, x, z);
        return flags != -1 && (flags & FLAG_4) != 0;
    }
};

} // namespace zun::game
