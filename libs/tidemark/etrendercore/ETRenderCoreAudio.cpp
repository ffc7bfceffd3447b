// The render core's audio half: the engine audio renderer that the legacy
// PCM player drives.

#include "libs/hal/audio/AudioBuffer.h"
#include "libs/hal/audio/AudioBuss.h"
#include "libs/hal/audio/AudioLocks.h"
#include "libs/hal/audio/AudioLog.h"
#include "libs/hal/audio/AudioMixer.h"
#include "libs/hal/audio/MixerWorker.h"
#include "libs/hal/taskrunner/TaskRunner.h"
#include "libs/hal/taskrunner/TaskRunnerManager.h"
#include "libs/tidemark/etrendercore/ETRenderCore.h"

#include <bit>
#include <cmath>

namespace zun::tidemark {

int ETRenderCore::StartMixer()
{
    std::lock_guard<std::mutex> startLock(m_mixerStartMutex);
    {
        std::lock_guard<std::mutex> lock(GetGlobalAudioMutex());
        if (m_audioRenderer) {
            return 1;
        }
    }
    TaskRunnerManager::Instance().RegisterTaskRunner("MixerWorker", "", [] {
        return vmk::static_pointer_cast<TaskRunner>(vmk::make_shared<MixerWorker>());
    });
    if (AudioRenderer::Create(m_audioRenderer, AUDIO_PARAMETERS, nullptr)) {
        std::lock_guard<std::mutex> lock(GetGlobalAudioMutex());
        if (m_audioRenderer) {
            m_audioRenderer->SetMasterReadCallback([this] {
                if (m_audioProducer) {
                    m_audioProducer->RequestUpdate();
                }
            });
        }
        return 1;
    }
    // A shut-down renderer left in the holder would answer every later
    // start with 1 and never play.
    vmk::shared_ptr<AudioRenderer> failed;
    {
        std::lock_guard<std::mutex> lock(GetGlobalAudioMutex());
        failed = std::move(m_audioRenderer);
        m_audioRenderer = nullptr;
    }
    return 0;
}

void ETRenderCore::SetAudioProducer(TaskRunner& task)
{
    if (m_audioProducer.get() != &task) {
        m_audioProducer = task.shared_from_this();
    }
}

void ETRenderCore::ReleaseAudioProducer(const TaskRunner* pTask)
{
    vmk::shared_ptr<TaskRunner> released;
    std::lock_guard<std::mutex> lock(GetGlobalAudioMutex());
    if (m_audioProducer.get() == pTask) {
        released = std::move(m_audioProducer);
        m_audioProducer = nullptr;
    }
}

void ETRenderCore::WakeMixer()
{
    AudioRenderer* pRenderer = m_audioRenderer.get();
    if (pRenderer != nullptr && pRenderer->GetMixer() != nullptr && pRenderer->GetMixer()->GetWorker()) {
        pRenderer->GetMixer()->GetWorker()->RequestUpdate();
    }
}

void ETRenderCore::StopMixer()
{
    std::lock_guard<std::mutex> startLock(m_mixerStartMutex);
    AudioRenderer::Destroy(m_audioRenderer);
}

void ETRenderCore::SubmitAudioBuffer(const AudioBuffer& source)
{
    AudioRenderer* pRenderer = m_audioRenderer.get();
    if (pRenderer == nullptr || pRenderer->GetMixer() == nullptr) {
        return;
    }
    AudioBuffer& master = *pRenderer->GetMixer()->GetMasterBuss()->GetBuffer();
    const int32_t available = source.GetNumberSamplesCanBeRead(0);
    if (available <= 0) {
        return;
    }
    // The frames the mix will produce, as AudioBuffer::MixFrom counts them.
    int64_t needed = available;
    if (source.GetSampleRate() != master.GetSampleRate() && source.GetSampleRate() != 0) {
        needed = int64_t(std::trunc(double(master.GetSampleRate()) / double(source.GetSampleRate()) * available));
    }
    if (needed > master.GetNumberSamplesCanBeWritten(0)) {
        // The master bus is full because the device has fallen behind; half
        // a block would be a click, so the whole block goes.
        const uint32_t dropped = m_droppedAudioBlocks.fetch_add(1, std::memory_order_relaxed) + 1;
        if (std::has_single_bit(dropped)) {
            g_audioWarnings.Warn("master bus full: %u audio block(s) dropped so far", dropped);
        }
        return;
    }
    int32_t consumed = 0;
    int32_t produced = 0;
    for (uint32_t c = 0; c < master.GetNumberOfChannels(); ++c) {
        master.MixFrom(source, source.HasChannel(c) ? c : 0, c, consumed, produced, false, 1.0f, 0.0f);
    }
    master.CommitWrite(uint32_t(produced));
}

int ETRenderCore::GetAudioFillTarget() const
{
    const AudioRenderer* pRenderer = m_audioRenderer.get();
    return pRenderer != nullptr ? int(pRenderer->GetParameters().m_bussBufferFrames / 2) : 0;
}

int ETRenderCore::GetQueuedAudioFrames() const
{
    const AudioRenderer* pRenderer = m_audioRenderer.get();
    if (pRenderer == nullptr || pRenderer->GetMixer() == nullptr) {
        return 0;
    }
    return pRenderer->GetMixer()->GetMasterBuss()->GetBuffer()->GetNumberSamplesCanBeRead(0);
}

} // namespace zun::tidemark
