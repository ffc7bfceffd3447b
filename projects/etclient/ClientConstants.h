#pragma once
// Limits of the client's world that more than one module checks against.

#include "libs/game/kestrel5/coord/Coord.h"

#include <cstdint>

namespace zun {

struct ClientConstants {
    // The build area: 4 levels of 104 x 104 tiles.
    static constexpr int32_t LEVEL_COUNT = 4;
    static constexpr int32_t BUILD_AREA_SIZE = 104;
    // The least canvas of the fixed layout.
    static constexpr int32_t MIN_FIXED_WIDTH = 765;
    static constexpr int32_t MIN_FIXED_HEIGHT = 503;

    static constexpr bool IsCoordInBuildArea(const game::Coord& coord)
    {
        return uint32_t(coord.level) < uint32_t(LEVEL_COUNT) && uint32_t(coord.x) < uint32_t(BUILD_AREA_SIZE) &&
               uint32_t(coord.z) < uint32_t(BUILD_AREA_SIZE);
    }
};

} // namespace zun
