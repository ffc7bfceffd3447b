#pragma once
// The pile of ground objects on a square: up to three models in the order
// the caller gave them, lifted by `raise` above the scenery they rest on.
// Fine positions are 128 to a tile; x and z are the centre.

#include "libs/tidemark/quorl3/dash3d/HighlightRecord.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::tidemark {

class ModelSource;

struct GroundObjects {
    int32_t m_height = 0;
    int32_t m_x = 0;
    int32_t m_z = 0;
    vmk::shared_ptr<ModelSource> m_model1;
    vmk::shared_ptr<ModelSource> m_model2;
    vmk::shared_ptr<ModelSource> m_model3;
    uint64_t m_typecode = 0;
    int32_t m_raise = 0;
    HighlightRecord m_highlight;
};

} // namespace zun::tidemark
