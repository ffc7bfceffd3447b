#pragma once
// What the collision map tests compare: every word of a map, column after
// column.

#include "projects/etclient/state/CollisionMap.h"

#include <cstdint>
#include <vector>

namespace zun::collision_test {

inline std::vector<int32_t> Words(const CollisionMap& map)
{
    std::vector<int32_t> words;
    for (int32_t column = 0; column < map.GetWidth(); ++column) {
        for (int32_t row = 0; row < map.GetHeight(); ++row) {
            words.push_back(map.GetFlags(column, row));
        }
    }
    return words;
}

} // namespace zun::collision_test
