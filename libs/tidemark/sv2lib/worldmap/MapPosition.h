#pragma once
// A position in the flat map space of one world-map area, in tiles.

#include <cstdint>

namespace zun::tidemark {

struct MapPosition {
    int32_t x = 0;
    int32_t z = 0;

    friend bool operator==(const MapPosition&, const MapPosition&) = default;
};

// An area's extent in map squares. A new area starts empty (min above max);
// its sub-areas widen it as they are read.
struct MapSquareBounds {
    int32_t minX = 2147483647;
    int32_t maxX = 0;
    int32_t minZ = 2147483647;
    int32_t maxZ = 0;

    bool IsEmpty() const { return minX > maxX || minZ > maxZ; }
    // Squares in the rectangle, 0 when empty; 64-bit since the bounds come
    // from content.
    uint64_t GetSquareCount() const
    {
        if (IsEmpty()) {
            return 0;
        }
        return (uint64_t(int64_t(maxX) - minX) + 1) * (uint64_t(int64_t(maxZ) - minZ) + 1);
    }
};

} // namespace zun::tidemark
