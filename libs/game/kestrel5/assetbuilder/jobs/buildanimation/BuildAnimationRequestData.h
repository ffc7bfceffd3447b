#pragma once
// The request of an animation build job: the animation to construct (the
// creator's object, shared), its kestrel5 frames and their lengths, the
// model's label table copied when the job is made, and the keyframe set
// (empty for a frame sequence). The worker holds m_mutex for the whole of
// its run; the job's Cancel only tries it.

#include "libs/game/kestrel5/assetbuilder/AssetBuilderData.h"
#include "libs/graphics/kestrel7/animation/AnimationConstants.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::graphics {
class Animation;
class AnimationFrameKS5;
class AnimKeyFrameSet;
} // namespace zun::graphics

namespace zun::game {

class BuildAnimationRequestData final : public AssetBuilderLockedRequestData {
public:
    static constexpr int POOL_CAPACITY = 96;

    BuildAnimationRequestData() = default;
    // Releases the keyframe set, the points, the lengths, the frames, then
    // the animation.
    ~BuildAnimationRequestData() override;

    static vmk::shared_ptr<BuildAnimationRequestData> Create();

    vmk::shared_ptr<graphics::Animation> m_animation;
    vmk::vector<vmk::shared_ptr<graphics::AnimationFrameKS5>> m_frames;
    vmk::vector<uint32_t> m_frameLengths;
    vmk::vector<graphics::LabelCentre> m_modelPoints;
    vmk::shared_ptr<graphics::AnimKeyFrameSet> m_keyFrameSet;
};

} // namespace zun::game
