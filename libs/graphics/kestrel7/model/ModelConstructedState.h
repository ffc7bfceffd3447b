#pragma once
// How far a runtime model has been built; it only moves forward. The steps
// up to DATA_AND_MAT run on build workers, the atlas and upload steps on
// the main thread.

#include <cstdint>

namespace zun::graphics {

enum class ModelConstructedState : uint8_t {
    NONE = 0,
    DATA = 1,
    DATA_AND_MAT = 2,
    DATA_MAT_AND_ATLAS = 3,
    DATA_MAT_ATLAS_AND_UPLOADED = 4,
};

} // namespace zun::graphics
