// The request and result data of the animation build job.

#include "libs/game/kestrel5/assetbuilder/jobs/buildanimation/BuildAnimationRequestData.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildanimation/BuildAnimationResultData.h"
#include "libs/graphics/kestrel5/AnimationFrameKS5.h"
#include "libs/graphics/kestrel7/animation/AnimKeyFrameSet.h"
#include "libs/graphics/kestrel7/animation/Animation.h"
#include "libs/vmk/pool/MakeSharedPool.h"

namespace zun::game {

BuildAnimationRequestData::~BuildAnimationRequestData()
{
    m_keyFrameSet = nullptr;
    m_modelPoints = {};
    m_frameLengths = {};
    m_frames = {};
    m_animation = nullptr;
}

vmk::shared_ptr<BuildAnimationRequestData> BuildAnimationRequestData::Create()
{
    return MakeSharedPool<BuildAnimationRequestData, POOL_CAPACITY>::Create();
}

BuildAnimationResultData::~BuildAnimationResultData() = default;

vmk::shared_ptr<BuildAnimationResultData> BuildAnimationResultData::Create()
{
    return MakeSharedPool<BuildAnimationResultData, POOL_CAPACITY>::Create();
}

} // namespace zun::game
