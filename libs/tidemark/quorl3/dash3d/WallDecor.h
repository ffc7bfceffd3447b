#pragma once
// A decoration on a wall: its models, orientation flags (256 marks a
// diagonal decoration) and its displacement from the wall in fine units.
// Fine positions are 128 to a tile; x and z are the centre.

#include "libs/tidemark/quorl3/dash3d/HighlightRecord.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::tidemark {

class ModelSource;

struct WallDecor {
    int32_t m_height = 0;
    int32_t m_x = 0;
    int32_t m_z = 0;
    int32_t m_type = 0;
    int32_t m_angle = 0;
    int32_t m_offsetX = 0;
    int32_t m_offsetZ = 0;
    vmk::shared_ptr<ModelSource> m_modelA;
    vmk::shared_ptr<ModelSource> m_modelB;
    uint64_t m_typecode = 0;
    int32_t m_info = 0;
    HighlightRecord m_highlight;
};

} // namespace zun::tidemark
