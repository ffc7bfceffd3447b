#pragma once
// One location on a tile of a world-map piece: its type id, shape (0-22)
// and rotation (0-3).

#include <cstdint>

namespace zun::tidemark {

struct MapTileLoc {
    int32_t id = 0;
    int32_t shape = 0;
    int32_t rotation = 0;

    friend bool operator==(const MapTileLoc&, const MapTileLoc&) = default;
};

} // namespace zun::tidemark
