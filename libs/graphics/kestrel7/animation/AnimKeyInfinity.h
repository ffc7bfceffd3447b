#pragma once
// How a keyframe curve continues before its first key and after its last
// (one byte each in the curve's data). Other values map times into the keys
// by the distance into the repetition.

#include <cstdint>

namespace zun::graphics {

struct AnimKeyInfinity {
    static constexpr uint8_t CONSTANT = 0;
    static constexpr uint8_t LINEAR = 1;
    static constexpr uint8_t CYCLE = 2;
    static constexpr uint8_t CYCLE_OFFSET = 3;
    static constexpr uint8_t PING_PONG = 4;
};

} // namespace zun::graphics
