#include "libs/tidemark/quorl3/sound/KVRPCMPlayer.h"

#include "libs/hal/audio/AudioFormat.h"
#include "libs/hal/audio/AudioLocks.h"
#include "libs/hal/audio/AudioRenderer.h"
#include "libs/tidemark/etrendercore/ETRenderCore.h"
#include "libs/tidemark/quorl3/sound/SoundGlobals.h"
#include "libs/vmk/Assert.h"

#include <algorithm>
#include <mutex>

namespace zun::tidemark::sound {

vmk::unique_ptr<PCMPlayer> KVRPCMPlayer::Factory::CreatePlayer()
{
    return vmk::unique_ptr<PCMPlayer>(new KVRPCMPlayer(m_core));
}

KVRPCMPlayer::KVRPCMPlayer(ETRenderCore& core)
    : m_core(core)
    , m_stereoBuffer(BUF_SIZE, 2, 22050, AudioFormats::FLOAT_32)
    , m_monoBuffer(BUF_SIZE, 1, 22050, AudioFormats::FLOAT_32)
{
    // Each pump overwrites the channel data in place and submits the whole
    // block, which the render core reads without consuming it.
    m_stereoBuffer.CommitWrite(BUF_SIZE);
    m_monoBuffer.CommitWrite(BUF_SIZE);
}

KVRPCMPlayer::~KVRPCMPlayer()
{
    // The render core wakes the task no more (it stays alive until then).
    if (GetTask() != nullptr) {
        m_core.ReleaseAudioProducer(GetTask().get());
    }
    // The task's thread may be inside Update, which uses the buffers.
    StopTask();
}

void KVRPCMPlayer::Update()
{
    ZUN_SOUND_ASSERT_WORKER();
    if (Pump() == PumpResult::START_MIXER) {
        m_core.StartMixer();
    }
}

void KVRPCMPlayer::Init() {}

void KVRPCMPlayer::Open(int32_t)
{
    m_core.StartMixer();
}

int32_t KVRPCMPlayer::GetQueuedFrames()
{
    std::lock_guard<std::mutex> lock(GetGlobalAudioMutex());
    return m_core.GetQueuedAudioFrames();
}

void KVRPCMPlayer::Close()
{
    m_core.StopMixer();
}

void KVRPCMPlayer::Flush() {}

float KVRPCMPlayer::ConvertSample(int32_t value)
{
    return float(std::clamp(value, SAMPLE_MIN, SAMPLE_MAX)) * SAMPLE_SCALE;
}

AudioBuffer& KVRPCMPlayer::ConvertBlock()
{
    const int32_t* pBlock = GetBlock().data();
    if (IsStereo()) {
        float* pLeft = m_stereoBuffer.GetChannelData(0);
        float* pRight = m_stereoBuffer.GetChannelData(1);
        for (int32_t i = 0; i < BUF_SIZE; ++i) {
            pLeft[i] = ConvertSample(pBlock[2 * i]);
            pRight[i] = ConvertSample(pBlock[2 * i + 1]);
        }
        ZUN_ASSERT(m_stereoBuffer.GetNumberSamplesCanBeRead(0) == BUF_SIZE);
        return m_stereoBuffer;
    }
    float* pMono = m_monoBuffer.GetChannelData(0);
    for (int32_t i = 0; i < BUF_SIZE; ++i) {
        pMono[i] = ConvertSample(pBlock[i]);
    }
    ZUN_ASSERT(m_monoBuffer.GetNumberSamplesCanBeRead(0) == BUF_SIZE);
    return m_monoBuffer;
}

KVRPCMPlayer::PumpResult KVRPCMPlayer::Pump()
{
    int32_t target = 0;
    int32_t queued = 0;
    {
        std::lock_guard<std::mutex> lock(GetGlobalAudioMutex());
        // The raw pointer only: a copy of the holder must never be the last
        // reference let go under this mutex.
        AudioRenderer* pRenderer = m_core.GetAudioRendererHolder().get();
        if (++m_pumpCount >= PUMPS_PER_PERIODIC_UPDATE) {
            m_pumpCount = 0;
            if (pRenderer != nullptr) {
                pRenderer->PeriodicUpdate();
            }
        }
        if (pRenderer == nullptr) {
            return PumpResult::START_MIXER;
        }
        // The mixer's reads of the master bus wake this task.
        if (TaskRunner* pTask = GetUpdatingTask()) {
            m_core.SetAudioProducer(*pTask);
        }
        if (pRenderer->GetState() != AudioRenderer::RUNNING || IsPaused()) {
            return PumpResult::NOTHING;
        }
        target = m_core.GetAudioFillTarget();
        queued = m_core.GetQueuedAudioFrames();
    }
    bool submitted = false;
    while (queued < target) {
        Fill(GetBlock(), BUF_SIZE);
        AudioBuffer& buffer = ConvertBlock();
        std::lock_guard<std::mutex> lock(GetGlobalAudioMutex());
        // Both read again: the mixer may have stopped meanwhile (no
        // renderer: a target of 0 ends the loop).
        m_core.SubmitAudioBuffer(buffer);
        target = m_core.GetAudioFillTarget();
        queued = m_core.GetQueuedAudioFrames();
        submitted = true;
    }
    if (submitted) {
        // Another output ring may be free for what the bus now holds.
        std::lock_guard<std::mutex> lock(GetGlobalAudioMutex());
        m_core.WakeMixer();
    }
    return PumpResult::NOTHING;
}

} // namespace zun::tidemark::sound
