#include "libs/graphics/kestrel7/effects/ScatteringEffect.h"

namespace zun::graphics {

float ScatteringFade::Evaluate(uint64_t time) const
{
    if (time >= endTime) {
        return endValue;
    }
    if (time < startTime) {
        return startValue;
    }
    // startTime <= time < endTime, so the span is not zero.
    const double ratio = double(time - startTime) / double(endTime - startTime);
    return startValue + (endValue - startValue) * float(ratio);
}

bool ScatteringEffect::IsInactive(const ScatteringEffect& effect, const EffectDefines& sceneDefines)
{
    if (!sceneDefines.Test(EffectDefine::SUNLIGHT_DIRECT_LIGHTING) ||
        !sceneDefines.Test(EffectDefine::SUNLIGHT_SHADOWS)) {
        return true;
    }
    const uint64_t now = effect.m_currentTime;
    if (effect.m_fades[0].Evaluate(now) == 0.0f) {
        return true;
    }
    if (effect.m_fades[1].Evaluate(now) != 0.0f) {
        return false;
    }
    return effect.m_fades[2].Evaluate(now) == 0.0f;
}

} // namespace zun::graphics
