#pragma once
// A tile coordinate: level, x and z. Its packed 32-bit form holds the level
// in bits 28-29, x in bits 14-27 and z in bits 0-13; -1 means none.

#include "libs/vmk/Containers.h"

#include <cstdint>

namespace zun::game {

struct Coord {
    static constexpr int32_t NONE_PACKED = -1;

    int32_t level = -1;
    int32_t x = 0;
    int32_t z = 0;

    // -1 gives level -1 with x and z 0; any other value is split by the
    // bit layout (logical shifts), so every 32-bit value is a coordinate.
    static Coord FromPacked(int32_t packed);
    // The packed form of the low bits of each field; level -1 gives -1.
    int32_t ToPacked() const;

    // Level (signed), then x, then z (both unsigned); the order in which
    // coordinate lists are sorted and searched.
    static bool Less(const Coord& a, const Coord& b);

    // "Coord(level, x, z)" for logs and test output.
    vmk::string ToString() const;

    friend bool operator==(const Coord&, const Coord&) = default;
};

} // namespace zun::game
