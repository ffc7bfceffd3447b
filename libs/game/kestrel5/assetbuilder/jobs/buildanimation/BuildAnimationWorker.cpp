#include "libs/game/kestrel5/assetbuilder/jobs/buildanimation/BuildAnimationWorker.h"

#include "libs/game/kestrel5/assetbuilder/jobs/buildanimation/BuildAnimationRequestData.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildanimation/BuildAnimationResultData.h"
#include "libs/graphics/kestrel5/AnimationFrameKS5.h"
#include "libs/graphics/kestrel7/animation/AnimKeyFrameSet.h"
#include "libs/graphics/kestrel7/animation/Animation.h"
#include "libs/vmk/pool/MakeSharedPool.h"

#include <mutex>

namespace zun::game {

vmk::shared_ptr<BuildAnimationWorker> BuildAnimationWorker::Create()
{
    return MakeSharedPool<BuildAnimationWorker, POOL_CAPACITY>::Create();
}

const DataStatus* BuildAnimationWorker::Run()
{
    auto* pRequest = static_cast<BuildAnimationRequestData*>(m_request.get());
    if (pRequest == nullptr) {
        m_result = nullptr;
        return DataStatus::READY;
    }
    std::lock_guard<std::mutex> lock(pRequest->m_mutex);
    if (pRequest->m_animation == nullptr) {
        m_result = nullptr;
        return DataStatus::READY;
    }
    {
        const vmk::vector<vmk::shared_ptr<graphics::AnimationFrameKS5>> frames = pRequest->m_frames;
        const vmk::vector<uint32_t> lengths = pRequest->m_frameLengths;
        const vmk::shared_ptr<graphics::AnimKeyFrameSet> keyFrameSet = pRequest->m_keyFrameSet;
        // A refusal leaves the animation unconstructed, which the creator's
        // poll reads as no animation.
        static_cast<void>(pRequest->m_animation->Construct(frames, lengths, pRequest->m_modelPoints, keyFrameSet));
    }
    vmk::shared_ptr<BuildAnimationResultData> result = BuildAnimationResultData::Create();
    result->m_animation = pRequest->m_animation;
    m_result = result;
    return DataStatus::READY;
}

} // namespace zun::game
