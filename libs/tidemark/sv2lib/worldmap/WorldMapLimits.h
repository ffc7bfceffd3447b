#pragma once
// Caps on what world-map content may make the client allocate
// (docs/world-map-content.md). An area's map squares come from u16 bounds in
// its sub-areas, which could ask for billions of grid cells; the area entries
// name their map square in one byte, so no real area is wider than 256
// squares a side.

#include <cstdint>

namespace zun::tidemark {

struct WorldMapLimits {
    // Grid cells of one area, and square entries one sub-area may list.
    static constexpr uint64_t MAX_AREA_SQUARES = 256 * 256;
};

} // namespace zun::tidemark
