#include "libs/graphics/kestrel7/animation/AnimKeyCurveCacheSet.h"

#include "libs/graphics/kestrel7/animation/AnimKeyFrameSet.h"

namespace zun::graphics {

void AnimKeyCurveCacheSet::Reset(const AnimKeyFrameSet& set)
{
    const vmk::vector<vmk::vector<AnimKeyCurve>>& curves = set.GetCurves();
    m_offsets.resize(curves.size() + 1);
    uint32_t total = 0;
    for (uint32_t k = 0; k < curves.size(); ++k) {
        m_offsets[k] = total;
        total += uint32_t(curves[k].size());
    }
    m_offsets[curves.size()] = total;
    m_caches.assign(total, AnimKeyCurveCache{});
}

} // namespace zun::graphics
