#pragma once
// The animation build job: constructs one kestrel7 Animation for one model
// on a pool worker. The sequence runtime (SeqType::GetAnimation) makes it
// with a new, not yet constructed animation, the sequence's kestrel5 frames
// (taken over) and their lengths, the model and the keyframe set, submits
// it with priority 512 and polls it: a cancelled job gives no animation; a
// finished one (state 6) gives m_result when that animation is
// constructed.
//
// The model must be there, built at least to DATA_AND_MAT, and neither
// transformed nor being transformed (fatal otherwise: the runtime checks
// these before it makes a job). Only its label table is read, and copied;
// the job keeps no reference to it.
//
// Cancel releases the request only when it gets the request's mutex at
// once: while the worker constructs it only sets the flag, and
// OnWorkerResult then drops the outcome. Main thread, except the worker's
// Run; docs/asset-builder-jobs.md.

#include "libs/game/kestrel5/assetbuilder/AssetBuilderMain.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildanimation/BuildAnimationRequestData.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::graphics {
class AnimationModel;
}

namespace zun::game {

class BuildAnimationMain final : public AssetBuilderMain {
public:
    static constexpr int POOL_CAPACITY = 96;
    static constexpr int32_t KIND = 0;

    // frames is moved from (empty afterwards); frameLengths is copied.
    BuildAnimationMain(int32_t priority, const vmk::shared_ptr<graphics::Animation>& animation,
                       vmk::vector<vmk::shared_ptr<graphics::AnimationFrameKS5>>& frames,
                       const vmk::vector<uint32_t>& frameLengths,
                       const vmk::shared_ptr<graphics::AnimationModel>& model,
                       const vmk::shared_ptr<graphics::AnimKeyFrameSet>& keyFrameSet);
    // Releases the request, then the result.
    ~BuildAnimationMain() override;

    // The pool's allocation (the heap beyond).
    static vmk::shared_ptr<BuildAnimationMain> Create(int32_t priority,
                                                      const vmk::shared_ptr<graphics::Animation>& animation,
                                                      vmk::vector<vmk::shared_ptr<graphics::AnimationFrameKS5>>& frames,
                                                      const vmk::vector<uint32_t>& frameLengths,
                                                      const vmk::shared_ptr<graphics::AnimationModel>& model,
                                                      const vmk::shared_ptr<graphics::AnimKeyFrameSet>& keyFrameSet);

    void Cancel() override;
    // MISSING once Cancel emptied the request; otherwise READY with the
    // request published. The contexts are not used.
    const DataStatus* Process(void* pContext0, void* pContext1) override;
    vmk::shared_ptr<AssetBuilderWorker> CreateWorker() override;
    vmk::shared_ptr<AssetBuilderData> OnWorkerResult(const vmk::shared_ptr<AssetBuilderData>& result) override;
    // The request data (not the animation): empty after a successful Cancel.
    vmk::shared_ptr<AssetBuilderData> GetResult() override;

    // The animation built; empty until OnWorkerResult, and on a cancelled
    // job.
    const vmk::shared_ptr<graphics::Animation>& GetAnimation() const { return m_result; }
    const vmk::shared_ptr<BuildAnimationRequestData>& GetRequestData() const { return m_requestData; }

private:
    vmk::shared_ptr<graphics::Animation> m_result;
    vmk::shared_ptr<BuildAnimationRequestData> m_requestData;
};

} // namespace zun::game
