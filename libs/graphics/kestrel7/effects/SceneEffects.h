#pragma once
// The effects of one scene: the effect manager with the scene's enabled
// defines and registered effects, and the scene-wide values drawables read
// while they queue and draw (the animation clock). Drawing thread only.

#include "libs/graphics/kestrel7/effects/EffectManager.h"

namespace zun::graphics {

class SceneEffects : public EffectManager {
public:
    SceneEffects() = default;

    bool IsEnabled(EffectDefine define) const { return GetEnabledDefines().Test(define); }

    // Seconds of the process-wide animation clock; texture animations wrap
    // it into [0, 65535).
    float GetAnimationTime() const { return m_animationTime; }
    void SetAnimationTime(float seconds) { m_animationTime = seconds; }

private:
    float m_animationTime = 0.0f;
};

} // namespace zun::graphics
