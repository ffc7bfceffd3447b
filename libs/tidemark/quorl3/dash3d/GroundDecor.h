#pragma once
// A decoration lying on the ground of a square.
// Fine positions are 128 to a tile; x and z are the centre.

#include "libs/tidemark/quorl3/dash3d/HighlightRecord.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::tidemark {

class ModelSource;

struct GroundDecor {
    int32_t m_height = 0;
    int32_t m_x = 0;
    int32_t m_z = 0;
    vmk::shared_ptr<ModelSource> m_model;
    uint64_t m_typecode = 0;
    int32_t m_info = 0;
    HighlightRecord m_highlight;
};

} // namespace zun::tidemark
