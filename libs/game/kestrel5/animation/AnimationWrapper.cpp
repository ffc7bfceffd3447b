#include "libs/game/kestrel5/animation/AnimationWrapper.h"

#include "libs/game/kestrel5/assetbuilder/jobs/buildanimation/BuildAnimationMain.h"
#include "libs/game/kestrel5/config/ConfigProvider.h"
#include "libs/game/kestrel5/config/seqtype/SeqType.h"
#include "libs/graphics/kestrel7/animation/Animation.h"
#include "libs/graphics/kestrel7/animation/AnimationModel.h"
#include "libs/graphics/kestrel7/animation/AnimationParameters.h"
#include "libs/graphics/kestrel7/animation/AnimationState.h"
#include "libs/hal/thread/ThisThread.h"
#include "libs/math/Random.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/pool/MakeSharedPool.h"

#include <algorithm>

namespace zun::game {

AnimationWrapper::AnimationWrapper(AssetBuilder* pBuilder, const ConfigProvider& configProvider, int32_t seqID,
                                   int32_t delay, int32_t loopMode, bool randomStart, bool wrapToFirst)
    : m_builder(pBuilder)
    , m_seqID(seqID)
    , m_loopMode(loopMode)
    , m_delay(delay)
    , m_randomStart(randomStart)
    , m_wrapToFirst(wrapToFirst)
{
    FetchSeqType(configProvider);
}

AnimationWrapper::~AnimationWrapper()
{
    m_soundCallback = nullptr;
    m_buildSlot.job = nullptr;
    m_buildSlot.animation = nullptr;
    m_parameters = nullptr;
    m_seq = nullptr;
}

vmk::shared_ptr<AnimationWrapper> AnimationWrapper::Create(AssetBuilder* pBuilder, const ConfigProvider& configProvider,
                                                           int32_t seqID, int32_t delay, int32_t loopMode,
                                                           bool randomStart, bool wrapToFirst)
{
    return MakeSharedPool<AnimationWrapper, POOL_CAPACITY>::Create(pBuilder, configProvider, seqID, delay, loopMode,
                                                                   randomStart, wrapToFirst);
}

const vmk::shared_ptr<SeqType>& AnimationWrapper::FetchSeqType(const ConfigProvider& configProvider)
{
    if (m_seq != nullptr) {
        ZUN_ASSERT((int)m_seq->GetMyID() == m_seqID);
        return m_seq;
    }
    // An id outside the list (or a negative one) finds no record.
    m_seq = m_seqID >= 0 ? configProvider.Get<SeqType>(uint32_t(m_seqID)) : nullptr;
    return m_seq;
}

bool AnimationWrapper::Prepare(const ConfigProvider& configProvider, uint32_t modelKey,
                               const vmk::shared_ptr<graphics::AnimationModel>& model, int32_t cycle)
{
    ZUN_ASSERT(this_thread::IsMainThread());
    if (IsReady()) {
        return true;
    }
    if (FetchSeqType(configProvider) == nullptr) {
        return false;
    }
    BuildParameters(modelKey, model, cycle);
    return IsReady();
}

void AnimationWrapper::BuildParameters(uint32_t modelKey, const vmk::shared_ptr<graphics::AnimationModel>& model,
                                       int32_t cycle)
{
    if (m_parameters != nullptr) {
        return;
    }
    if (modelKey != m_lastModelKey) {
        m_lastModelKey = modelKey;
        m_buildSlot.Clear();
    }
    const DataStatus* status = m_seq->GetAnimation(m_builder, m_buildSlot, modelKey, model);
    if (status != DataStatus::READY || !m_buildSlot.Update()) {
        return;
    }
    const vmk::shared_ptr<graphics::Animation>& animation = m_buildSlot.animation;
    ZUN_ASSERT_MSG(animation != nullptr || m_buildSlot.job == nullptr, "m_data != nullptr");
    if (animation == nullptr || !animation->m_constructed) {
        return;
    }
    m_parameters = graphics::AnimationParameters::Create(animation, m_loopMode, m_delay, cycle, m_randomStart,
                                                         m_seq->m_loopFrames, m_seq->m_maxLoops, m_wrapToFirst);
}

void AnimationWrapper::Update(int32_t cycle, int32_t interrupt)
{
    ZUN_ASSERT(this_thread::IsMainThread());
    if (m_parameters == nullptr || m_seq == nullptr) {
        return;
    }
    m_seq->TickAnimationCache();
    const int32_t mode = m_seq->m_interruptMode;
    if (interrupt > 0 && mode == INTERRUPT_STOP) {
        m_stopped = true;
        return;
    }
    if (mode == INTERRUPT_HOLD) {
        if (interrupt > 0) {
            m_parameters->Hold(cycle);
        } else {
            m_parameters->m_delay = 0;
        }
    }
    m_parameters->Update(cycle);
    if (m_parameters->m_delay != 0) {
        return;
    }
    ReportSounds();
}

void AnimationWrapper::ReportSounds()
{
    const uint32_t current = m_parameters->m_frame;
    if (int64_t(current) != int64_t(m_lastSoundFrame) && m_seq->HasSounds()) {
        const size_t frameCount = m_seq->GetSoundData()->frameSounds.size();
        const uint32_t start = current != 0 ? uint32_t(m_lastSoundFrame + 1) : 0;
        for (uint32_t frame = start; frame < frameCount; ++frame) {
            ReportFrameSounds(frame);
            // After a loop (start beyond current) only the first frame.
            if (frame == current || start > current) {
                break;
            }
        }
    }
    m_lastSoundFrame = int32_t(current);
}

void AnimationWrapper::ReportFrameSounds(uint32_t frame)
{
    ZUN_ASSERT(m_seq->HasSounds());
    const SeqSoundData& data = *m_seq->GetSoundData();
    const auto& sounds = data.frameSounds[frame];
    if (sounds.empty()) {
        return;
    }
    const int32_t word = sounds[0];
    int32_t soundId = int32_t(uint32_t(word) >> 8);
    if (sounds.size() >= 2) {
        // The shared generator is the main thread's, so draws stay in order.
        ZUN_ASSERT(this_thread::IsMainThread());
        const int32_t choices = int32_t(std::min<size_t>(sounds.size(), MAX_SOUND_CHOICES));
        const int32_t r = Random::NextInt(choices);
        if (r >= 1) {
            soundId = sounds[size_t(r)];
        }
    }
    const int32_t byte = frame < data.frameSoundBytes.size() ? int32_t(data.frameSoundBytes[frame]) : 255;
    const int32_t value = int32_t(m_seq->GetFrameSoundValue(frame));
    if (m_soundCallback) {
        m_soundCallback(soundId, (word >> 5) & 7, byte, data.soundValue, word & 31, value);
    }
}

void AnimationWrapper::ApplyToState(uint32_t slot, graphics::AnimationState& state, bool layered)
{
    ZUN_ASSERT_MSG(IsReady(), "AnimationWrapper: Cannot update animation state when not ready for use!");
    ZUN_ASSERT(slot <= 1);
    if (layered) {
        if (m_seq->m_transformMask != nullptr) {
            state.SetTransformMask(slot, m_seq->m_transformMask);
        }
    } else {
        state.SetTransformMask(slot, nullptr);
        state.ClearSlot(1 - slot);
    }
    m_parameters->ApplyToState(state, slot);
}

} // namespace zun::game
