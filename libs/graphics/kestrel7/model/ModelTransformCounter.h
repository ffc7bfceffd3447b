#pragma once
// The process-wide transform counter: every decode and every finished edit
// of a model takes the next value, which names that version of the model's
// geometry (the animation layer keys its per-model caches by it). Starts at
// 0; increments from several build threads are never lost.

#include <cstdint>

namespace zun::graphics {

class ModelTransformCounter {
public:
    // Hands out the current value and adds 1 (wrapping past INT32_MAX).
    static int32_t Next();
    // The value the next call hands out.
    static int32_t Peek();
};

} // namespace zun::graphics
