#pragma once
// The rectangle, in the deriving console's drawing coordinates, in which the
// console's background particles fall and pile up.

#include <cstdint>

namespace zun {

struct ConsoleEffectArea {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

} // namespace zun
