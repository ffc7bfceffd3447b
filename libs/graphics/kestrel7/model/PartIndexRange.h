#pragma once
// One run of neighbouring draw parts that came from the same source model
// of a combined model: the slice of each LOD index list the run covers, so
// the renderer can leave the run out when that source model is hidden.

#include "libs/graphics/kestrel7/model/BatchPartRecord.h"

#include <array>
#include <cstdint>

namespace zun::graphics {

struct PartIndexRange {
    int32_t m_modelID = 0;
    std::array<BatchPartRecord::IndexRange, BatchPartRecord::NUM_LODS> m_lodRanges{};
};

static_assert(sizeof(PartIndexRange) == 11 * sizeof(int32_t));

} // namespace zun::graphics
