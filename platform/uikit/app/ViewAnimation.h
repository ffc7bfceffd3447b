#pragma once
// Stand-in for view animations. The animation step runs at once, so views
// take their final state; the completion runs on the main queue when the
// animation would end, that is at the next turn of the main queue (nothing
// here draws the frames in between). Every animation is recorded with its
// timing so a screen's choices can be checked. Main thread only.

#include "libs/vmk/Containers.h"

#include <functional>

namespace zun::platform {

enum class AnimationCurve { EASE_IN_OUT, LINEAR };

struct AnimationRecord {
    double m_duration = 0.0;
    double m_delay = 0.0;
    AnimationCurve m_curve = AnimationCurve::EASE_IN_OUT;
    bool m_spring = false;
    double m_dampingRatio = 0.0;
    double m_initialVelocity = 0.0;
};

class ViewAnimation {
public:
    using Completion = std::function<void(bool finished)>;

    static void Animate(double duration, double delay, AnimationCurve curve, const std::function<void()>& animations,
                        Completion completion);
    static void AnimateWithSpring(double duration, double delay, double dampingRatio, double initialVelocity,
                                  const std::function<void()>& animations, Completion completion);

    static const vmk::vector<AnimationRecord>& GetRecorded();
    static void ClearRecorded();
};

} // namespace zun::platform
