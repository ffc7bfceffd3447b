#pragma once
// How a model copy treats the source's batches: deep copies (with or without
// the texture-atlas references) or shares of the same batch objects and GPU
// buffers. A value outside the three acts as DEEP_COPY.

#include <cstdint>

namespace zun::graphics {

enum class ModelCopyMode : int32_t {
    DEEP_COPY = 0,
    DEEP_COPY_WITHOUT_ATLAS = 1,
    SHARE_BATCHES = 2,
};

} // namespace zun::graphics
