#include "libs/game/kestrel5/config/seqtype/SeqType.h"

#include "libs/game/kestrel5/assetbuilder/AssetBuilder.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildanimation/BuildAnimationMain.h"
#include "libs/game/kestrel5/config/seqtype/SeqTypeList.h"
#include "libs/graphics/kestrel5/AnimFrameset.h"
#include "libs/graphics/kestrel5/AnimationFrameKS5.h"
#include "libs/graphics/kestrel7/animation/AnimKeyCurveCacheSet.h"
#include "libs/graphics/kestrel7/animation/AnimKeyFrameSet.h"
#include "libs/graphics/kestrel7/animation/Animation.h"
#include "libs/graphics/kestrel7/animation/AnimationModel.h"
#include "libs/graphics/kestrel7/animation/AnimationWarnings.h"
#include "libs/hal/thread/ThisThread.h"
#include "libs/hal/thread/ThreadPool.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/pool/MakeSharedPool.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace zun::game {

// The decode loop beside the decoder it calls.
template class ConfigType<SeqType>;

namespace {

bool IsUsable(const vmk::shared_ptr<graphics::Animation>& animation)
{
    return animation != nullptr && animation->m_constructed;
}

bool IsDone(const BuildAnimationMain& job)
{
    return job.GetState() == AssetBuilderMain::STATE_FINISHED || job.IsCancelled();
}

} // namespace

bool AnimationBuildSlot::Update()
{
    ZUN_ASSERT(this_thread::IsMainThread());
    if (animation != nullptr) {
        if (job == nullptr) {
            return true;
        }
        if (job->IsCancelled()) {
            job = nullptr;
            animation = nullptr;
            return false;
        }
        if (job->GetState() != AssetBuilderMain::STATE_FINISHED) {
            return false;
        }
        animation = IsUsable(job->GetAnimation()) ? job->GetAnimation() : nullptr;
        job = nullptr;
        return animation != nullptr;
    }
    if (job == nullptr || !IsDone(*job)) {
        return false;
    }
    if (IsUsable(job->GetAnimation())) {
        animation = job->GetAnimation();
    }
    job = nullptr;
    return animation != nullptr;
}

void AnimationBuildSlot::Clear()
{
    job = nullptr;
    animation = nullptr;
}

SeqType::SeqType(ConfigTypeList* pList, int32_t id)
    : ConfigType(pList, id)
    , m_animationCache(ANIMATION_CACHE_SIZE, ANIMATION_CACHE_SIZE, ANIMATION_CACHE_BUCKETS)
{
}

// The sampling tasks co-own their buffer: nothing here waits for them.
SeqType::~SeqType() = default;

vmk::shared_ptr<SeqType> SeqType::Create(ConfigTypeList* pList, int32_t id)
{
    return MakeSharedPool<SeqType, POOL_CAPACITY>::Create(pList, id);
}

const DataStatus* SeqType::DecodeOpcode(CheckedPacket&, uint8_t)
{
    return DataStatus::MISSING;
}

SeqTypeList& SeqType::GetList() const
{
    ConfigTypeList* pList = GetOwnerList();
    ZUN_ASSERT_MSG(pList != nullptr && pList->GetDescriptor()->group == configtype::SEQ,
                   "SeqType: record %d outside a sequence list", GetMyID());
    return *static_cast<SeqTypeList*>(pList);
}

const DataStatus* SeqType::GetAnimation(AssetBuilder* pBuilder, AnimationBuildSlot& slot, uint32_t key,
                                        const vmk::shared_ptr<graphics::AnimationModel>& model)
{
    ZUN_ASSERT(this_thread::IsMainThread());
    ZUN_ASSERT(pBuilder != nullptr);
    HarvestFinishedBuilds(HARVEST_VISITS);
    if (IsBuildPending(key)) {
        return DataStatus::NOTLOADED;
    }
    if (const vmk::shared_ptr<graphics::Animation>* pCached = m_animationCache.Find(key)) {
        slot.animation = *pCached;
        slot.job = nullptr;
    }
    if (slot.animation != nullptr || slot.job != nullptr) {
        return DataStatus::READY;
    }
    if (m_pFailure != nullptr) {
        return DataStatus::MISSING;
    }
    // The job could not take this model: a model that is gone or was
    // transformed never will, one still building may later.
    if (model == nullptr || model->IsTransformed()) {
        return DataStatus::MISSING;
    }
    if (model->TransformStarted() || model->GetConstructedState() < graphics::ModelConstructedState::DATA_AND_MAT) {
        return DataStatus::NOTLOADED;
    }

    SeqTypeList& list = GetList();
    if (!m_animationSampleTasks.empty()) {
        for (std::future<void>& task : m_animationSampleTasks) {
            if (task.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
                return DataStatus::NOTLOADED;
            }
        }
        m_animationSampleTasks.clear();
        m_frames = std::move(m_sampleBuffer->frames);
        m_frameDurations = std::move(m_sampleBuffer->durations);
        m_sampleBuffer = nullptr;
        const vmk::shared_ptr<graphics::AnimKeyFrameSet> keyFrameSet =
            m_keyFrameSetId == -1 ? nullptr : list.GetKeyFrameSet(m_keyFrameSetId);
        return Build(pBuilder, slot, key, model, keyFrameSet);
    }

    const DataStatus* dataStatus = DataStatus::READY;
    if (!IsDataReady(&dataStatus)) {
        return dataStatus == DataStatus::MISSING ? Fail("its data failed to load", GetMyID()) : DataStatus::NOTLOADED;
    }
    const vmk::shared_ptr<graphics::AnimKeyFrameSet> keyFrameSet =
        m_keyFrameSetId == -1 ? nullptr : list.GetKeyFrameSet(m_keyFrameSetId);
    if (keyFrameSet == nullptr && m_frameIds.empty()) {
        slot.Clear();
        return DataStatus::READY;
    }
    m_frames.resize(m_frameIds.size());
    for (size_t i = 0; i < m_frameIds.size(); ++i) {
        const DataStatus* frameStatus = DataStatus::READY;
        m_frames[i] = list.GetFrame(uint32_t(m_frameIds[i]), &frameStatus);
        if (m_frames[i] == nullptr) {
            m_frames.clear();
            // Every frameset was ready a moment ago: a null frame is one the
            // frameset does not have.
            return frameStatus == DataStatus::NOTLOADED ? DataStatus::NOTLOADED
                                                        : Fail("names a frame its frameset lacks", m_frameIds[i]);
        }
    }
    if (keyFrameSet == nullptr) {
        return Build(pBuilder, slot, key, model, nullptr);
    }
    return StartSampling(keyFrameSet);
}

const DataStatus* SeqType::StartSampling(const vmk::shared_ptr<graphics::AnimKeyFrameSet>& set)
{
    const uint32_t frameCount = set->GetEndFrame();
    if (frameCount == 0) {
        // Nothing to animate: the sequence plays as one without frames.
        m_frames.clear();
        return DataStatus::READY;
    }
    m_sampleBuffer = vmk::make_shared<SampleBuffer>();
    m_sampleBuffer->frames = std::move(m_frames);
    m_frames.clear();
    m_sampleBuffer->frames.resize(frameCount);
    m_sampleBuffer->durations = m_frameDurations;
    m_sampleBuffer->durations.resize(frameCount, 0);
    ThreadPool& pool = GetList().GetSamplePool();
    for (const auto& [begin, end] : pool.CreateWorkGroups(frameCount, 0)) {
        vmk::shared_ptr<SampleBuffer> buffer = m_sampleBuffer;
        vmk::shared_ptr<graphics::AnimKeyFrameSet> keyFrameSet = set;
        const uint64_t first = begin;
        const uint64_t last = end;
        m_animationSampleTasks.push_back(pool.AddTask(
            [buffer, keyFrameSet, first, last] { SampleFrames(*buffer, *keyFrameSet, first, last, 1); },
            "SeqTypeSample"));
    }
    ZUN_ASSERT(!m_animationSampleTasks.empty());
    return DataStatus::NOTLOADED;
}

void SeqType::SampleFrames(SampleBuffer& buffer, const graphics::AnimKeyFrameSet& set, uint64_t begin, uint64_t end,
                           uint32_t duration)
{
    graphics::AnimKeyCurveCacheSet caches(set);
    for (uint64_t i = begin; i < end; ++i) {
        buffer.frames[i] = graphics::AnimationFrameKS5::Create(set.GetBase(), set, caches, float(uint32_t(i)));
        buffer.durations[i] = duration;
    }
}

const DataStatus* SeqType::Build(AssetBuilder* pBuilder, AnimationBuildSlot& slot, uint64_t key,
                                 const vmk::shared_ptr<graphics::AnimationModel>& model,
                                 const vmk::shared_ptr<graphics::AnimKeyFrameSet>& keyFrameSet)
{
    const vmk::shared_ptr<graphics::Animation> animation = graphics::Animation::Create();
    const vmk::shared_ptr<BuildAnimationMain> job =
        BuildAnimationMain::Create(BUILD_PRIORITY, animation, m_frames, m_frameDurations, model, keyFrameSet);
    pBuilder->SubmitJob(job);
    const auto place = std::lower_bound(m_pendingBuilds.begin(), m_pendingBuilds.end(), key,
                                        [](const auto& entry, uint64_t k) { return entry.first < k; });
    if (place == m_pendingBuilds.end() || place->first != key) {
        m_pendingBuilds.insert(place, {key, job});
    }
    slot.animation = animation;
    slot.job = job;
    return slot.Update() ? DataStatus::READY : DataStatus::NOTLOADED;
}

void SeqType::SettleBuild(uint64_t key, const BuildAnimationMain& job)
{
    const vmk::shared_ptr<graphics::Animation>& result = job.GetAnimation();
    if (job.GetResultCode() == 0 && IsUsable(result)) {
        m_animationCache.Put(key, result, 1);
    } else if (!job.IsCancelled() && result != nullptr && result->IsRefused()) {
        // The content asks beyond the animation limits: building again
        // would only be refused again.
        static_cast<void>(Fail("its animation was refused", GetMyID()));
    }
}

void SeqType::HarvestFinishedBuilds(uint32_t maxVisits)
{
    size_t i = 0;
    for (uint32_t visits = 0; i < m_pendingBuilds.size() && visits <= maxVisits; ++visits) {
        const auto& [key, job] = m_pendingBuilds[i];
        if (IsDone(*job)) {
            SettleBuild(key, *job);
            m_pendingBuilds.erase(m_pendingBuilds.begin() + ptrdiff_t(i));
        } else {
            ++i;
        }
    }
}

bool SeqType::IsBuildPending(uint64_t key)
{
    const auto place = std::lower_bound(m_pendingBuilds.begin(), m_pendingBuilds.end(), key,
                                        [](const auto& entry, uint64_t k) { return entry.first < k; });
    if (place == m_pendingBuilds.end() || place->first != key) {
        return false;
    }
    if (!IsDone(*place->second)) {
        return true;
    }
    SettleBuild(key, *place->second);
    m_pendingBuilds.erase(place);
    return false;
}

void SeqType::TickAnimationCache()
{
    ZUN_ASSERT(this_thread::IsMainThread());
    m_animationCache.AdvanceStamp();
    m_animationCache.RemoveAged(CACHE_AGE, [](const vmk::shared_ptr<graphics::Animation>& animation) {
        return animation != nullptr && animation.use_count() == 1;
    });
}

bool SeqType::IsDataReady(const DataStatus** pStatus)
{
    SeqTypeList& list = GetList();
    const DataStatus* status = DataStatus::READY;
    if (!m_frameIds.empty()) {
        for (const int32_t frameId : m_frameIds) {
            const DataStatus* one = DataStatus::READY;
            if (list.GetFrameset(uint32_t(frameId) >> 16, &one) == nullptr && status != DataStatus::MISSING) {
                status = one == DataStatus::MISSING ? DataStatus::MISSING : DataStatus::NOTLOADED;
            }
        }
    } else if (m_keyFrameSetId != -1) {
        const DataStatus* one = DataStatus::READY;
        if (list.GetKeyFrameSet(m_keyFrameSetId, &one) == nullptr) {
            status = one == DataStatus::MISSING ? DataStatus::MISSING : DataStatus::NOTLOADED;
        }
    }
    if (pStatus != nullptr) {
        *pStatus = status;
    }
    return status == DataStatus::READY;
}

const vmk::shared_ptr<SeqSoundData>& SeqType::GetSoundData()
{
    if (m_soundData == nullptr) {
        m_soundData = vmk::make_shared<SeqSoundData>();
    }
    return m_soundData;
}

uint32_t SeqType::GetFrameSoundValue(uint32_t frame) const
{
    if (m_soundData == nullptr) {
        return NO_SOUND_VALUE;
    }
    const SeqSoundData& data = *m_soundData;
    // Content may give the two range lists different lengths: the shorter
    // bounds the frames that have a range.
    const size_t ranged = std::min(data.frameValueLow.size(), data.frameValueHigh.size());
    if (frame >= ranged) {
        return NO_SOUND_VALUE;
    }
    // rand is the process's generator, shared with the rest of the main
    // thread's users.
    ZUN_ASSERT(this_thread::IsMainThread());
    return FrameSoundValueOf(data.frameValueLow[frame], data.frameValueHigh[frame], int32_t(std::rand()));
}

uint32_t SeqType::FrameSoundValueOf(uint16_t low, uint16_t high, int32_t randValue)
{
    const uint32_t range = uint32_t(high) - uint32_t(low);
    const float r = float(randValue) * 4.656612873077393e-10f; // 2^-31
    return uint32_t(low) + uint32_t(int64_t(r * float(range)));
}

const DataStatus* SeqType::Fail(const char* reason, int64_t value)
{
    if (m_pFailure == nullptr) {
        m_pFailure = reason;
        graphics::g_animationWarnings.Warn("sequence %d: %s (%lld); it plays nothing", GetMyID(), reason,
                                 static_cast<long long>(value));
    }
    return DataStatus::MISSING;
}

} // namespace zun::game
