#include "platform/uikit/app/ViewAnimation.h"

#include "platform/dispatch/queue/MainQueue.h"

namespace zun::platform {

namespace {

vmk::vector<AnimationRecord>& RecordedAnimations()
{
    static vmk::vector<AnimationRecord> s_recorded;
    return s_recorded;
}

void RunAnimation(const AnimationRecord& record, const std::function<void()>& animations, ViewAnimation::Completion completion)
{
    RecordedAnimations().push_back(record);
    if (animations) {
        animations();
    }
    if (completion) {
        DispatchToMain([completion = std::move(completion)] { completion(true); });
    }
}

} // namespace

void ViewAnimation::Animate(double duration, double delay, AnimationCurve curve,
                            const std::function<void()>& animations, Completion completion)
{
    RunAnimation(AnimationRecord{duration, delay, curve, false, 0.0, 0.0}, animations, std::move(completion));
}

void ViewAnimation::AnimateWithSpring(double duration, double delay, double dampingRatio, double initialVelocity,
                                      const std::function<void()>& animations, Completion completion)
{
    RunAnimation(AnimationRecord{duration, delay, AnimationCurve::EASE_IN_OUT, true, dampingRatio, initialVelocity},
        animations, std::move(completion));
}

const vmk::vector<AnimationRecord>& ViewAnimation::GetRecorded()
{
    return RecordedAnimations();
}

void ViewAnimation::ClearRecorded()
{
    RecordedAnimations().clear();
}

} // namespace zun::platform
