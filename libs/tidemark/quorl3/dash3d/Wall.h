#pragma once
// A wall on a square: up to two models with their orientation flags (the
// edge and corner bits the draw reads; the World keeps a copy of them, so
// they stay as the wall was added).
// Fine positions are 128 to a tile; x and z are the centre.

#include "libs/tidemark/quorl3/dash3d/HighlightRecord.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::tidemark {

class ModelSource;

struct Wall {
    int32_t m_height = 0;
    int32_t m_x = 0;
    int32_t m_z = 0;
    int32_t m_typeA = 0;
    int32_t m_typeB = 0;
    int32_t m_info = 0;
    vmk::shared_ptr<ModelSource> m_modelA;
    vmk::shared_ptr<ModelSource> m_modelB;
    uint64_t m_typecode = 0;
    HighlightRecord m_highlight;
};

} // namespace zun::tidemark
