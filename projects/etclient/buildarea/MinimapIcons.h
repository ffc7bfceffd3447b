#pragma once
// The map-element icons of the placed locations, per level, that the
// minimap draws over its image: at most CAPACITY a level, in the order they
// were added (a removal moves the last entry into the gap). The map build
// and the location changes fill and empty them. Logic thread only.

#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <array>
#include <cstdint>

namespace zun {

namespace tidemark {
class Sprite32;
}

struct MinimapIcon {
    vmk::shared_ptr<tidemark::Sprite32> sprite;
    int32_t x = 0;
    int32_t z = 0;
    int32_t elementId = -1;
};

class MinimapIcons {
public:
    static constexpr int32_t LEVELS = 4;
    static constexpr int32_t CAPACITY = 200;

    // Adds the element's icon at the tile: nothing for -1, a level outside
    // 0-3, an element without a record or not shown on the minimap, or a
    // full level.
    void Add(int32_t level, int32_t x, int32_t z, int32_t elementId);
    // Removes the first icon of the element at the tile, if any.
    void Remove(int32_t level, int32_t x, int32_t z, int32_t elementId);
    void Clear();

    int32_t GetCount(int32_t level) const;
    // Entry i (0 .. count - 1) of a level.
    const MinimapIcon& Get(int32_t level, int32_t i) const;

private:
    struct Level {
        int32_t count = 0;
        std::array<MinimapIcon, CAPACITY> icons;
    };
    std::array<Level, LEVELS> m_levels;
};

} // namespace zun
