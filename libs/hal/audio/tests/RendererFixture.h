#pragma once
// A renderer on the platform layer's capture sink, with no mixing thread:
// the test runs the mixer steps itself, with the time steps it chooses, and
// decides when the "device" takes data.

#include "libs/hal/audio/AudioBufferHandler.h"
#include "libs/hal/audio/AudioMixer.h"
#include "libs/hal/audio/AudioRenderer.h"
#include "libs/hal/audio/MixerWorker.h"
#include "libs/hal/audio/VoiceInstance.h"
#include "libs/hal/audio/osx/AudioRenderer_OSX.h"
#include "libs/hal/audio/tests/AudioTestSupport.h"
#include "libs/hal/taskrunner/TaskRunnerManager.h"
#include "platform/audiotoolbox/audioqueue/AudioQueue.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace zun::audio_test {

constexpr AudioRendererParameters CLIENT_PARAMETERS{56, 22050, 4096, 1024};
// One device buffer: 1024 stereo 16-bit frames.
constexpr uint32_t BLOCK_BYTES = 1024 * 4;

class RendererFixture : public testing::Test {
protected:
    void SetUp() override
    {
        TaskRunnerManager::SetRealTimeSchedulingAllowed(false);
        ASSERT_FALSE(TaskRunnerManager::Instance().IsRegistered("MixerWorker"));
        m_sink.Install();
    }
    void TearDown() override
    {
        AudioRenderer::Destroy(m_holder);
        m_sink.Uninstall();
    }

    bool Start(const AudioRenderer::BussCallbacks* pCallbacks = nullptr,
               const AudioRendererParameters& parameters = CLIENT_PARAMETERS)
    {
        return AudioRenderer::Create(m_holder, parameters, pCallbacks);
    }
    AudioRenderer& Renderer() { return *m_holder; }
    AudioMixer& Mixer() { return *m_holder->GetMixer(); }
    void Step(float dt = 0.001f) { MixerWorker::Step(m_holder, dt); }

    // A playing PCM voice in `slot` routed through the bus of `bussKind`
    // into the master bus.
    VoiceInstance& PlayPcm(uint32_t slot, const vmk::shared_ptr<AudioBuffer>& source, float gain = 1.0f,
                           float pan = 0.0f, int32_t loopCount = 0, int32_t soundType = 12,
                           int32_t bussKind = MASTER)
    {
        VoiceInstance& voice = Mixer().GetVoice(slot);
        voice.SetPcmSource(vmk::make_shared<AudioBufferHandler>(source));
        voice.SetGain(gain);
        voice.SetPan(pan);
        voice.SetLoopCount(loopCount);
        voice.SetSoundType(soundType);
        voice.SetOutputLink(Mixer().FindBuss(bussKind), Mixer().GetMasterBuss());
        voice.SetState(VoiceInstance::PREPARED);
        voice.Play();
        return voice;
    }

    // The device takes `blocks` device buffers; returns their bytes as
    // 16-bit samples.
    std::vector<int16_t> PlayBlocks(uint32_t blocks)
    {
        const size_t start = m_sink.GetCaptured().size();
        EXPECT_EQ(m_sink.Play(blocks * BLOCK_BYTES), blocks * BLOCK_BYTES);
        const vmk::vector<uint8_t>& captured = m_sink.GetCaptured();
        std::vector<int16_t> samples((captured.size() - start) / 2);
        memcpy(samples.data(), captured.data() + start, samples.size() * 2);
        return samples;
    }

    platform::AudioCaptureSink m_sink;
    vmk::shared_ptr<AudioRenderer> m_holder;
};

} // namespace zun::audio_test
