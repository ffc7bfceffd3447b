#include "libs/hal/audio/AudioBuffer.h"
#include "libs/hal/audio/AudioBuss.h"
#include "libs/hal/audio/AudioLocks.h"
#include "libs/hal/audio/AudioLog.h"
#include "libs/hal/audio/AudioMixer.h"
#include "libs/hal/audio/MixerWorker.h"
#include "libs/hal/taskrunner/TaskRunnerManager.h"
#include "libs/tidemark/etrendercore/ETRenderCore.h"
#include "platform/audiotoolbox/audioqueue/AudioQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

namespace {

using zun::AudioBuffer;
using zun::AudioRenderer;
using zun::TaskRunnerManager;
using zun::tidemark::ETRenderCore;

std::vector<std::string> g_warnings;

void CollectWarning(const char* message)
{
    g_warnings.push_back(message);
}

class ETRenderCoreAudioTest : public testing::Test {
protected:
    void SetUp() override
    {
        TaskRunnerManager::SetRealTimeSchedulingAllowed(false);
        m_sink.Install();
        m_previousSink = zun::g_audioWarnings.SetSink(&CollectWarning);
        g_warnings.clear();
    }
    void TearDown() override
    {
        m_core.StopMixer();
        zun::g_audioWarnings.SetSink(m_previousSink);
        m_sink.Uninstall();
    }

    // A block of `frames` frames whose channels hold one value each.
    static vmk::shared_ptr<AudioBuffer> Block(const std::vector<float>& values, uint32_t frames = 256)
    {
        auto block = vmk::make_shared<AudioBuffer>(frames, uint32_t(values.size()), 22050, zun::AudioFormats::FLOAT_32);
        for (uint32_t c = 0; c < values.size(); ++c) {
            std::fill_n(block->GetChannelData(c), frames, values[c]);
        }
        block->CommitWrite(frames);
        return block;
    }

    AudioBuffer& Master() { return *m_core.GetAudioRendererHolder()->GetMixer()->GetMasterBuss()->GetBuffer(); }

    zun::platform::AudioCaptureSink m_sink;
    zun::WarningChannel::Sink m_previousSink = nullptr;
    ETRenderCore m_core;
};

TEST_F(ETRenderCoreAudioTest, StartMixerStartsOneRendererWithItsThread)
{
    EXPECT_EQ(m_core.StartMixer(), 1);
    const vmk::shared_ptr<AudioRenderer> renderer = m_core.GetAudioRendererHolder();
    ASSERT_NE(renderer, nullptr);
    EXPECT_TRUE(TaskRunnerManager::Instance().IsRegistered("MixerWorker"));
    EXPECT_NE(renderer->GetMixer()->GetWorker(), nullptr);
    EXPECT_EQ(renderer->GetParameters().m_sampleRate, 22050u);
    EXPECT_EQ(renderer->GetMixer()->GetBussCount(), 1u);
    EXPECT_TRUE(m_sink.IsPlaying());
    EXPECT_EQ(m_core.StartMixer(), 1);
    EXPECT_EQ(m_core.GetAudioRendererHolder(), renderer);

    m_core.StopMixer();
    EXPECT_EQ(m_core.GetAudioRendererHolder(), nullptr);
    EXPECT_EQ(renderer->GetState(), AudioRenderer::SHUTDOWN);
    m_core.StopMixer();
    {
        std::lock_guard<std::mutex> lock(zun::GetGlobalAudioMutex());
        EXPECT_EQ(m_core.GetAudioFillTarget(), 0);
        EXPECT_EQ(m_core.GetQueuedAudioFrames(), 0);
        m_core.SubmitAudioBuffer(*Block({0.5f}));
    }
}

TEST_F(ETRenderCoreAudioTest, AFailedStartLeavesNothingBehindAndTheNextStartRetries)
{
    m_sink.FailNextOpen();
    EXPECT_EQ(m_core.StartMixer(), 0);
    EXPECT_EQ(m_core.GetAudioRendererHolder(), nullptr);
    EXPECT_EQ(m_core.StartMixer(), 1);
    EXPECT_TRUE(m_sink.IsPlaying());
}

TEST_F(ETRenderCoreAudioTest, ADestroyedCoreStopsItsMixer)
{
    vmk::shared_ptr<AudioRenderer> renderer;
    {
        ETRenderCore core;
        ASSERT_EQ(core.StartMixer(), 1);
        renderer = core.GetAudioRendererHolder();
    }
    EXPECT_EQ(renderer->GetState(), AudioRenderer::SHUTDOWN);
    EXPECT_EQ(renderer->GetMixer(), nullptr);
}

TEST_F(ETRenderCoreAudioTest, BlocksAreAddedCentredAndCommitted)
{
    ASSERT_EQ(m_core.StartMixer(), 1);
    std::lock_guard<std::mutex> lock(zun::GetGlobalAudioMutex());
    EXPECT_EQ(m_core.GetAudioFillTarget(), 2048);
    const int queued = m_core.GetQueuedAudioFrames();
    auto stereo = Block({0.5f, -0.25f});
    auto mono = Block({0.8f}, 100);
    m_core.SubmitAudioBuffer(*stereo);
    m_core.SubmitAudioBuffer(*mono);
    EXPECT_EQ(m_core.GetQueuedAudioFrames(), queued + 356);
    EXPECT_EQ(stereo->GetNumberSamplesCanBeRead(0), 256) << "the block's offsets stay";
    for (uint32_t k = 0; k < 356; ++k) {
        const float left = k < 256 ? 0.5f : 0.8f;
        const float right = k < 256 ? -0.25f : 0.8f;
        ASSERT_NEAR(Master().GetSample(0, uint32_t(queued) + k, true), left * 0.70710678f, 1e-6) << k;
        ASSERT_NEAR(Master().GetSample(1, uint32_t(queued) + k, true), right * 0.70710678f, 1e-6) << k;
    }
}

TEST_F(ETRenderCoreAudioTest, AFullMasterBusDropsWholeBlocks)
{
    ASSERT_EQ(m_core.StartMixer(), 1);
    std::lock_guard<std::mutex> lock(zun::GetGlobalAudioMutex());
    auto block = Block({0.1f, 0.2f});
    while (Master().GetNumberSamplesCanBeWritten(0) >= 256) {
        m_core.SubmitAudioBuffer(*block);
    }
    const int queued = m_core.GetQueuedAudioFrames();
    EXPECT_TRUE(g_warnings.empty());
    for (uint32_t dropped = 1; dropped <= 3; ++dropped) {
        m_core.SubmitAudioBuffer(*block);
        EXPECT_EQ(m_core.GetQueuedAudioFrames(), queued);
        EXPECT_EQ(m_core.GetDroppedAudioBlockCount(), dropped);
    }
    // Reported at the first drop and as the count doubles.
    ASSERT_EQ(g_warnings.size(), 2u);
    EXPECT_NE(g_warnings[0].find("1 audio block(s) dropped"), std::string::npos) << g_warnings[0];
    // A block that fits still goes in.
    const int32_t room = Master().GetNumberSamplesCanBeWritten(0);
    if (room > 0) {
        m_core.SubmitAudioBuffer(*Block({0.1f}, uint32_t(room)));
        EXPECT_EQ(m_core.GetQueuedAudioFrames(), queued + room);
    }
}

// The legacy player's pump reads the holder under the global audio mutex
// on its own thread while the mixer is started and stopped, and the mixing
// thread and the device run: under the thread sanitizer, any change of the
// holder or the renderer's state outside that mutex shows.
TEST_F(ETRenderCoreAudioTest, ThePumpMayRunWhileTheMixerStartsAndStops)
{
    std::atomic<bool> stop{false};
    std::thread pump([&] {
        auto block = Block({0.1f, 0.2f});
        while (!stop.load()) {
            {
                std::lock_guard<std::mutex> lock(zun::GetGlobalAudioMutex());
                const AudioRenderer* pRenderer = m_core.GetAudioRendererHolder().get();
                if (pRenderer != nullptr && pRenderer->GetState() == AudioRenderer::RUNNING &&
                    m_core.GetQueuedAudioFrames() < m_core.GetAudioFillTarget()) {
                    m_core.SubmitAudioBuffer(*block);
                }
            }
            std::this_thread::yield();
        }
    });
    for (int round = 0; round < 20; ++round) {
        EXPECT_EQ(m_core.StartMixer(), 1);
        for (int i = 0; i < 4; ++i) {
            m_sink.Play(4096);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        m_core.StopMixer();
    }
    stop.store(true);
    pump.join();
    EXPECT_EQ(m_core.GetAudioRendererHolder(), nullptr);
    EXPECT_EQ(m_core.GetDroppedAudioBlockCount(), 0u);
}

} // namespace
