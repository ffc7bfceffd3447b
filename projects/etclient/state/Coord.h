#pragma once
// The client's tile coordinate: a level and a world tile, passed by value
// through the scripts, highlighting, the minimenu and the map build. It is
// not libs/game's coordinate: here the invalid value is {-1, -1, -1} (a
// default-constructed one), and the text form is the five-part map-square
// form (docs/client-coordinates.md says which type is kept where).

#include "libs/vmk/Containers.h"

#include <cstdint>
#include <utility>

namespace zun {

struct Coord {
    int32_t level = -1;
    int32_t x = -1;
    int32_t z = -1;

    constexpr Coord() = default;
    constexpr Coord(int32_t levelIn, int32_t xIn, int32_t zIn) : level(levelIn), x(xIn), z(zIn) {}

    // The invalid coordinate, which is also the default.
    static constexpr Coord Invalid() { return Coord(); }

    // Packed: level in bits 28-29, x in bits 14-27, z in bits 0-13; all 32
    // bits set is the invalid coordinate.
    static constexpr Coord FromPacked(uint32_t packed)
    {
        if (packed == 0xffffffffu) {
            return Coord();
        }
        return Coord(int32_t((packed >> 28) & 3), int32_t((packed >> 14) & 0x3fff), int32_t(packed & 0x3fff));
    }

    constexpr bool IsSet() const { return *this != Coord(); }

    // The map square (x >> 6, z >> 6); shifts floor negative values.
    constexpr std::pair<int32_t, int32_t> GetMapSquare() const { return {x >> 6, z >> 6}; }

    // "level,squareX,squareZ,tileX,tileZ", e.g. "1,50,50,0,5".
    vmk::string ToText() const;

    friend constexpr bool operator==(const Coord&, const Coord&) = default;
};

// The zone (x >> 3, z >> 3) of a tile point.
constexpr std::pair<int32_t, int32_t> TileToZone(std::pair<int32_t, int32_t> tile)
{
    return {tile.first >> 3, tile.second >> 3};
}

// Where tile (x, z) of an 8 x 8 zone lands when the zone is turned by
// `rotation` quarter turns (only its two low bits count). The inverse is the
// same function with (-rotation) & 3.
constexpr int32_t RotateZoneTileX(int32_t x, int32_t z, int32_t rotation)
{
    switch (rotation & 3) {
    case 0:
        return x;
    case 1:
        return z;
    case 2:
        return 7 - x;
    default:
        return 7 - z;
    }
}

constexpr int32_t RotateZoneTileZ(int32_t x, int32_t z, int32_t rotation)
{
    switch (rotation & 3) {
    case 0:
        return z;
    case 1:
        return 7 - x;
    case 2:
        return 7 - z;
    default:
        return x;
    }
}

// The south-west tile of a sizeX x sizeZ loc at (x, z) of its zone after the
// zone is turned: the corner that becomes south-west, so the loc stays in
// the zone. An odd locRotation exchanges the sizes first.
constexpr int32_t RotateZoneLocX(int32_t x, int32_t z, int32_t rotation, int32_t sizeX, int32_t sizeZ,
                                 int32_t locRotation)
{
    const int32_t width = (locRotation & 1) != 0 ? sizeZ : sizeX;
    const int32_t length = (locRotation & 1) != 0 ? sizeX : sizeZ;
    switch (rotation & 3) {
    case 0:
        return x;
    case 1:
        return z;
    case 2:
        return 8 - width - x;
    default:
        return 8 - length - z;
    }
}

constexpr int32_t RotateZoneLocZ(int32_t x, int32_t z, int32_t rotation, int32_t sizeX, int32_t sizeZ,
                                 int32_t locRotation)
{
    const int32_t width = (locRotation & 1) != 0 ? sizeZ : sizeX;
    const int32_t length = (locRotation & 1) != 0 ? sizeX : sizeZ;
    switch (rotation & 3) {
    case 0:
        return z;
    case 1:
        return 8 - width - x;
    case 2:
        return 8 - length - z;
    default:
        return x;
    }
}

} // namespace zun
