#include "libs/game/kestrel5/assetbuilder/jobs/buildanimation/BuildAnimationMain.h"

#include "libs/game/kestrel5/assetbuilder/jobs/buildanimation/BuildAnimationResultData.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildanimation/BuildAnimationWorker.h"
#include "libs/graphics/kestrel5/AnimationFrameKS5.h"
#include "libs/graphics/kestrel7/animation/AnimKeyFrameSet.h"
#include "libs/graphics/kestrel7/animation/Animation.h"
#include "libs/graphics/kestrel7/animation/AnimationModel.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/pool/MakeSharedPool.h"

#include <utility>

namespace zun::game {

BuildAnimationMain::BuildAnimationMain(int32_t priority, const vmk::shared_ptr<graphics::Animation>& animation,
                                       vmk::vector<vmk::shared_ptr<graphics::AnimationFrameKS5>>& frames,
                                       const vmk::vector<uint32_t>& frameLengths,
                                       const vmk::shared_ptr<graphics::AnimationModel>& model,
                                       const vmk::shared_ptr<graphics::AnimKeyFrameSet>& keyFrameSet)
    : AssetBuilderMain(KIND, priority)
{
    ZUN_ASSERT(model);
    ZUN_ASSERT(!model->IsTransformed());
    ZUN_ASSERT(!model->TransformStarted());
    ZUN_ASSERT(model->GetConstructedState() >= graphics::ModelConstructedState::DATA_AND_MAT);
    m_requestData = BuildAnimationRequestData::Create();
    BuildAnimationRequestData& request = *m_requestData;
    request.m_animation = animation;
    if (&request.m_frames != &frames) {
        request.m_frames = std::move(frames);
        frames.clear();
    }
    request.m_frameLengths.assign(frameLengths.begin(), frameLengths.end());
    const std::span<const graphics::LabelCentre> points = model->GetLabelTable();
    request.m_modelPoints.assign(points.begin(), points.end());
    request.m_keyFrameSet = keyFrameSet;
}

BuildAnimationMain::~BuildAnimationMain()
{
    m_requestData = nullptr;
    m_result = nullptr;
}

vmk::shared_ptr<BuildAnimationMain> BuildAnimationMain::Create(
    int32_t priority, const vmk::shared_ptr<graphics::Animation>& animation,
    vmk::vector<vmk::shared_ptr<graphics::AnimationFrameKS5>>& frames, const vmk::vector<uint32_t>& frameLengths,
    const vmk::shared_ptr<graphics::AnimationModel>& model, const vmk::shared_ptr<graphics::AnimKeyFrameSet>& keyFrameSet)
{
    return MakeSharedPool<BuildAnimationMain, POOL_CAPACITY>::Create(priority, animation, frames, frameLengths, model,
                                                                     keyFrameSet);
}

void BuildAnimationMain::Cancel()
{
    if (m_requestData != nullptr && m_requestData->m_mutex.try_lock()) {
        vmk::shared_ptr<BuildAnimationRequestData> request = std::move(m_requestData);
        m_requestData = nullptr;
        m_result = nullptr;
        // The published copy goes too, so that no worker is made from it.
        m_request = nullptr;
        request->m_animation = nullptr;
        request->m_frames = {};
        request->m_frameLengths = {};
        request->m_modelPoints = {};
        request->m_mutex.unlock();
    }
    SetCancelled();
}

const DataStatus* BuildAnimationMain::Process(void*, void*)
{
    if (m_requestData == nullptr) {
        return DataStatus::MISSING;
    }
    m_request = m_requestData;
    return DataStatus::READY;
}

vmk::shared_ptr<AssetBuilderWorker> BuildAnimationMain::CreateWorker()
{
    return BuildAnimationWorker::Create();
}

vmk::shared_ptr<AssetBuilderData> BuildAnimationMain::OnWorkerResult(const vmk::shared_ptr<AssetBuilderData>& result)
{
    if (result == nullptr) {
        return result;
    }
    if (IsCancelled()) {
        m_result = nullptr;
        m_requestData = nullptr;
        m_request = nullptr;
        return result;
    }
    m_result = static_cast<const BuildAnimationResultData*>(result.get())->m_animation;
    return result;
}

vmk::shared_ptr<AssetBuilderData> BuildAnimationMain::GetResult()
{
    return m_requestData;
}

} // namespace zun::game
