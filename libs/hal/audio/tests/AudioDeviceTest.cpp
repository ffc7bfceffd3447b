// The renderer with its real threads on SDL's sound drivers: the mixing
// thread, the device's callback thread, and the test preparing voices.
// "dummy" plays into nothing at the device's pace; "disk" writes what it
// plays to a file.

#include "libs/hal/audio/AudioBufferHandler.h"
#include "libs/hal/audio/AudioLocks.h"
#include "libs/hal/audio/AudioMixer.h"
#include "libs/hal/audio/AudioRenderer.h"
#include "libs/hal/audio/MixerWorker.h"
#include "libs/hal/audio/VoiceInstance.h"
#include "libs/hal/audio/osx/AudioRenderer_OSX.h"
#include "libs/hal/audio/tests/AudioTestSupport.h"
#include "libs/hal/taskrunner/TaskRunnerManager.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace {

using zun::AudioBuffer;
using zun::AudioBufferHandler;
using zun::AudioRenderer;
using zun::AudioRenderer_OSX;
using zun::MixerWorker;
using zun::TaskRunnerManager;
using zun::VoiceInstance;
using namespace zun::audio_test;
using namespace std::chrono_literals;

constexpr zun::AudioRendererParameters PARAMETERS{56, 22050, 4096, 1024};
constexpr auto DEADLINE = 20s;
constexpr uint32_t FRAMES = 4500;

float RampValue(uint32_t k)
{
    return float(k + 1) / 8192.0f;
}

class AudioDeviceTest : public testing::Test {
protected:
    void SetUp() override
    {
        TaskRunnerManager::SetRealTimeSchedulingAllowed(false);
        TaskRunnerManager::Instance().RegisterTaskRunner("MixerWorker", "tests", [] {
            return vmk::static_pointer_cast<zun::TaskRunner>(vmk::make_shared<MixerWorker>());
        });
    }
    void TearDown() override { AudioRenderer::Destroy(m_holder); }

    // A ramp on channel 0 only, played once.
    void PlayRamp()
    {
        std::vector<float> samples(FRAMES);
        for (uint32_t k = 0; k < FRAMES; ++k) {
            samples[k] = RampValue(k);
        }
        zun::AudioMixer& mixer = *m_holder->GetMixer();
        VoiceInstance& voice = mixer.GetVoice(0);
        voice.SetPcmSource(vmk::make_shared<AudioBufferHandler>(MakeFloatBuffer(FRAMES, 22050, {samples})));
        voice.SetPan(-1.0f);
        voice.SetOutputLink(mixer.GetMasterBuss(), mixer.GetMasterBuss());
        voice.SetState(VoiceInstance::PREPARED);
        voice.Play();
    }

    // The voice has played through and its frames have left the master bus.
    bool IsMixed()
    {
        std::lock_guard<std::mutex> lock(zun::GetGlobalAudioMutex());
        return m_holder->GetMixer()->GetVoice(0).GetState() == VoiceInstance::FINISHED &&
               m_holder->GetMixer()->GetMasterBuss()->GetBuffer()->GetNumberSamplesCanBeRead(0) == 0;
    }

    static int32_t DeviceReadIndex()
    {
        std::lock_guard<std::mutex> lock(zun::GetGlobalAudioMutex());
        return AudioRenderer_OSX::GetDeviceReadIndex();
    }

    template <class PREDICATE>
    static bool WaitUntil(PREDICATE predicate)
    {
        const auto deadline = std::chrono::steady_clock::now() + DEADLINE;
        while (!predicate()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }

    vmk::shared_ptr<AudioRenderer> m_holder;
};

TEST_F(AudioDeviceTest, TheDummyDriverPlaysEverythingOnTheRealThreads)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(AudioRenderer::Create(m_holder, PARAMETERS, nullptr));
    ASSERT_NE(m_holder->GetMixer()->GetWorker(), nullptr);
    PlayRamp();
    EXPECT_TRUE(WaitUntil([this] { return IsMixed(); }));
    // The device takes ring after ring (one every 46 ms): the five blocks of
    // the ramp and the silence the mixer renders after them.
    int32_t previous = DeviceReadIndex();
    int moves = 0;
    EXPECT_TRUE(WaitUntil([&] {
        const int32_t index = DeviceReadIndex();
        moves += index != previous;
        previous = index;
        return moves >= 8;
    }));
    AudioRenderer::Destroy(m_holder);
    EXPECT_EQ(m_holder, nullptr);
}

TEST_F(AudioDeviceTest, TheDiskDriverWritesWhatTheQueuePlays)
{
    zun::testing_support::TemporaryDirectory directory;
    ASSERT_TRUE(directory.IsValid());
    const std::string path = directory / "output.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    ASSERT_TRUE(AudioRenderer::Create(m_holder, PARAMETERS, nullptr));
    PlayRamp();

    // The frames that are not silence, as the file has them so far.
    std::vector<int16_t> written;
    const auto readFile = [&] {
        std::ifstream file(path, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        written.clear();
        for (size_t frame = 0; frame + 4 <= bytes.size(); frame += 4) {
            int16_t sample[2];
            memcpy(sample, bytes.data() + frame, 4);
            if (sample[0] != 0 || sample[1] != 0) {
                written.push_back(sample[0]);
                written.push_back(sample[1]);
            }
        }
        return written.size() >= 2 * FRAMES;
    };
    EXPECT_TRUE(WaitUntil(readFile));
    AudioRenderer::Destroy(m_holder);
    readFile();

    std::vector<int16_t> expected;
    for (uint32_t k = 0; k < FRAMES; ++k) {
        expected.push_back(ExpectedSigned16(RampValue(k)));
        expected.push_back(0);
    }
    EXPECT_EQ(written, expected);
}

TEST_F(AudioDeviceTest, WithoutADriverCreateFails)
{
    WarningCollector warnings;
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_FALSE(AudioRenderer::Create(m_holder, PARAMETERS, nullptr));
    ASSERT_NE(m_holder, nullptr);
    EXPECT_EQ(m_holder->GetState(), AudioRenderer::SHUTDOWN);
    EXPECT_EQ(m_holder->GetMixer(), nullptr);
}

} // namespace
