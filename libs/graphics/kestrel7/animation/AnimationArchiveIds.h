#pragma once
// The archives the engine animation reads in this client, whose content
// keeps the engine's animation files where the client keeps its own
// (docs/engine-animation.md): frames and keyframe sets in archive 0, bases
// in archive 1.

#include <cstdint>

namespace zun::graphics {

struct AnimationArchiveIds {
    static constexpr int32_t FRAMES = 0;
    static constexpr int32_t BASES = 1;
    static constexpr int32_t KEYFRAME_SETS = 0;
};

} // namespace zun::graphics
