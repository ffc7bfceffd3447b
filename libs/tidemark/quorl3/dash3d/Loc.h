#pragma once
// A spanning entry: a scenery loc or a moving entity, shared by every square
// it covers (minX..maxX, minZ..maxZ inclusive). Bit 8 (256) of info marks an
// entry that ground objects rest on.
// Fine positions are 128 to a tile; x and z are the centre.

#include "libs/tidemark/quorl3/dash3d/HighlightRecord.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::tidemark {

class ModelSource;

struct Loc {
    // The fields the draw reads for every entry of a square come first.
    int32_t m_lastDrawnCycle = 0;
    int32_t m_minX = 0;
    int32_t m_maxX = 0;
    int32_t m_minZ = 0;
    int32_t m_maxZ = 0;
    int32_t m_drawPriority = 0;
    int32_t m_x = 0;
    int32_t m_z = 0;
    int32_t m_level = 0;
    int32_t m_height = 0;
    int32_t m_angle = 0;
    int32_t m_info = 0;
    vmk::shared_ptr<ModelSource> m_model;
    uint64_t m_typecode = 0;
    // Origin x, origin z, size x, size z.
    int32_t m_footprint[4] = {-1, -1, 0, 0};
    HighlightRecord m_highlight;
};

} // namespace zun::tidemark
