// The PCM backend over the engine audio output on the capture sink: the
// test runs the player's steps and the mixer's steps itself and decides
// when the "device" takes data; one test runs every thread for real.

#include "libs/hal/audio/AudioBuffer.h"
#include "libs/hal/audio/AudioBuss.h"
#include "libs/hal/audio/AudioLocks.h"
#include "libs/hal/audio/AudioMixer.h"
#include "libs/hal/audio/MixerWorker.h"
#include "libs/hal/taskrunner/TaskRunnerManager.h"
#include "libs/tidemark/etrendercore/ETRenderCore.h"
#include "libs/tidemark/quorl3/sound/KVRPCMPlayer.h"
#include "libs/tidemark/quorl3/sound/tests/SoundTestSupport.h"
#include "platform/audiotoolbox/audioqueue/AudioQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace zun::tidemark::sound::test {
namespace {

using zun::tidemark::ETRenderCore;

// The backend with the root attached directly, so that the test runs its
// steps.
class SteppedPlayer : public KVRPCMPlayer {
public:
    using KVRPCMPlayer::KVRPCMPlayer;
    using PCMPlayer::SetRoot;
};

class SteppedFactory : public PCMPlayerFactory {
public:
    explicit SteppedFactory(ETRenderCore& core) : m_core(core) {}
    vmk::unique_ptr<PCMPlayer> CreatePlayer() override { return vmk::unique_ptr<PCMPlayer>(new SteppedPlayer(m_core)); }

private:
    ETRenderCore& m_core;
};

// Writes its left and right values into every frame; in mono the left.
class ToneStream : public RecordingStream {
public:
    ToneStream(int32_t left, int32_t right) : RecordingStream(0, 0), m_left(left), m_right(right) {}
    void Fill(vmk::Array<int32_t>& block, int32_t offset, int32_t count) override
    {
        ++m_fills;
        for (int32_t i = offset; i < offset + count; ++i) {
            if (IsOutputStereo()) {
                block[2 * i] += m_left;
                block[2 * i + 1] += m_right;
            } else {
                block[i] += m_left;
            }
        }
        if (m_probeMutex) {
            // Another thread must be able to take the global audio mutex
            // while the tree fills.
            bool taken = false;
            std::thread([&] {
                if (GetGlobalAudioMutex().try_lock()) {
                    taken = true;
                    GetGlobalAudioMutex().unlock();
                }
            }).join();
            m_mutexFreeDuringFill = m_mutexFreeDuringFill && taken;
        }
    }

    int32_t m_left;
    int32_t m_right;
    bool m_probeMutex = false;
    bool m_mutexFreeDuringFill = true;
};

class KVRPCMPlayerTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetSoundGlobals(22050, true);
        TaskRunnerManager::SetRealTimeSchedulingAllowed(false);
        m_sink.Install();
        PCMPlayer::SetFactory(vmk::make_unique<KVRPCMPlayer::Factory>(m_core));
    }
    void TearDown() override
    {
        m_player = nullptr;
        m_core.StopMixer();
        m_sink.Uninstall();
        PCMPlayer::SetFactory(nullptr);
    }

    // A player whose Open has started the mixer, with the mixing thread
    // stopped so that the test steps the mixer.
    void MakeSteppedPlayer(const vmk::shared_ptr<SoundStream>& root)
    {
        PCMPlayer::SetFactory(vmk::make_unique<SteppedFactory>(m_core));
        vmk::unique_ptr<PCMPlayer> player = PCMPlayer::Create(0, 2048);
        m_player = vmk::unique_ptr<SteppedPlayer>(static_cast<SteppedPlayer*>(player.release()));
        m_player->SetRoot(root);
        StopMixingThread();
    }

    void StopMixingThread()
    {
        AudioRenderer* pRenderer = m_core.GetAudioRendererHolder().get();
        ASSERT_NE(pRenderer, nullptr);
        TaskRunnerManager::Instance().StopTaskRunner(
            vmk::static_pointer_cast<TaskRunner>(pRenderer->GetMixer()->GetWorker()));
    }

    int32_t Queued()
    {
        std::lock_guard<std::mutex> lock(GetGlobalAudioMutex());
        return m_core.GetQueuedAudioFrames();
    }
    AudioBuffer& Master() { return *m_core.GetAudioRendererHolder()->GetMixer()->GetMasterBuss()->GetBuffer(); }

    platform::AudioCaptureSink m_sink;
    ETRenderCore m_core;
    vmk::unique_ptr<SteppedPlayer> m_player;
};

TEST_F(KVRPCMPlayerTest, SamplesAreClampedToTwentyFourBitsAndScaled)
{
    struct Case {
        int32_t value;
        int32_t clamped;
    };
    const Case cases[] = {{9000000, 8388607},   {-9000000, -8388608}, {8388607, 8388607}, {-8388608, -8388608},
                          {INT32_MAX, 8388607}, {INT32_MIN, -8388608}, {0, 0},            {4194304, 4194304}};
    for (const Case& c : cases) {
        EXPECT_EQ(KVRPCMPlayer::ConvertSample(c.value), float(c.clamped) * 1.1920930376163597e-07f) << c.value;
    }
    // One unit above 2^-23, not 2^-23 itself.
    EXPECT_EQ(KVRPCMPlayer::SAMPLE_SCALE, std::nextafter(0x1p-23f, 1.0f));
}

TEST_F(KVRPCMPlayerTest, CreateStartsTheMixerAndShutdownStopsIt)
{
    vmk::unique_ptr<PCMPlayer> player = PCMPlayer::Create(0, 2048);
    EXPECT_NE(m_core.GetAudioRendererHolder(), nullptr);
    EXPECT_EQ(player->GetCapacity(), 3072);
    const KVRPCMPlayer& backend = static_cast<const KVRPCMPlayer&>(*player);
    EXPECT_EQ(backend.GetStereoBuffer().GetNumberSamplesCanBeRead(0), KVRPCMPlayer::BUF_SIZE);
    EXPECT_EQ(backend.GetMonoBuffer().GetNumberSamplesCanBeRead(0), KVRPCMPlayer::BUF_SIZE);
    player->Shutdown();
    EXPECT_EQ(m_core.GetAudioRendererHolder(), nullptr);
}

TEST_F(KVRPCMPlayerTest, AStepTopsTheMasterBusUpToTheTargetInBlocks)
{
    const auto tone = vmk::make_shared<ToneStream>(9000000, -9000000);
    tone->m_probeMutex = true;
    MakeSteppedPlayer(tone);
    ASSERT_EQ(Queued(), 0);
    m_player->Update();
    EXPECT_EQ(Queued(), 2048);
    EXPECT_EQ(tone->m_fills, 8);
    EXPECT_TRUE(tone->m_mutexFreeDuringFill) << "the tree fills without the global audio mutex";
    const float left = float(8388607) * KVRPCMPlayer::SAMPLE_SCALE;
    const float right = float(-8388608) * KVRPCMPlayer::SAMPLE_SCALE;
    for (uint32_t k = 0; k < 2048; k += 97) {
        EXPECT_NEAR(Master().GetSample(0, k, true), left * 0.70710678f, 1e-6) << k;
        EXPECT_NEAR(Master().GetSample(1, k, true), right * 0.70710678f, 1e-6) << k;
    }
    // The target met, a step fills nothing.
    m_player->Update();
    EXPECT_EQ(tone->m_fills, 8);
    EXPECT_EQ(Queued(), 2048);
    // Below it by a block and a bit: two blocks.
    {
        std::lock_guard<std::mutex> lock(GetGlobalAudioMutex());
        Master().Consume(300, true);
    }
    m_player->Update();
    EXPECT_EQ(tone->m_fills, 10);
    EXPECT_EQ(Queued(), 2048 - 300 + 512);
}

TEST_F(KVRPCMPlayerTest, MonoBlocksGoToBothSides)
{
    ResetSoundGlobals(22050, false);
    const auto tone = vmk::make_shared<ToneStream>(2097152, 0);
    MakeSteppedPlayer(tone);
    EXPECT_EQ(m_player->GetBlock().size(), 256u);
    m_player->Update();
    EXPECT_EQ(Queued(), 2048);
    const float value = float(2097152) * KVRPCMPlayer::SAMPLE_SCALE * 0.70710678f;
    EXPECT_NEAR(Master().GetSample(0, 5, true), value, 1e-6);
    EXPECT_NEAR(Master().GetSample(1, 5, true), value, 1e-6);
}

TEST_F(KVRPCMPlayerTest, APausedPlayerLeavesTheQueueAlone)
{
    const auto tone = vmk::make_shared<ToneStream>(1000, 1000);
    MakeSteppedPlayer(tone);
    m_player->SetPaused(1);
    for (int32_t step = 0; step < 5; ++step) {
        m_player->Update();
    }
    EXPECT_EQ(Queued(), 0);
    EXPECT_EQ(tone->m_fills, 0);
    m_player->SetPaused(0);
    m_player->Update();
    EXPECT_EQ(Queued(), 2048);
}

TEST_F(KVRPCMPlayerTest, WithoutARendererAStepStartsTheMixerAndSubmitsNothing)
{
    const auto tone = vmk::make_shared<ToneStream>(1000, 1000);
    MakeSteppedPlayer(tone);
    m_core.StopMixer();
    ASSERT_EQ(m_core.GetAudioRendererHolder(), nullptr);
    m_player->Update();
    EXPECT_NE(m_core.GetAudioRendererHolder(), nullptr);
    EXPECT_EQ(tone->m_fills, 0);
    StopMixingThread();
    EXPECT_EQ(Queued(), 0);
    m_player->Update();
    EXPECT_EQ(Queued(), 2048);
    // A start that fails leaves no renderer; the next step tries again.
    m_core.StopMixer();
    m_sink.FailNextOpen();
    m_player->Update();
    EXPECT_EQ(m_core.GetAudioRendererHolder(), nullptr);
    m_player->Update();
    EXPECT_NE(m_core.GetAudioRendererHolder(), nullptr);
}

// The blocks reach the device: the mixer renders the master bus into the
// output rings, and the sink plays them, centred at about 0.7071 a side.
TEST_F(KVRPCMPlayerTest, BlocksArriveAtTheSinkCentred)
{
    const auto tone = vmk::make_shared<ToneStream>(4194304, -2097152);
    MakeSteppedPlayer(tone);
    const int16_t left = int16_t(std::trunc(float(4194304) * KVRPCMPlayer::SAMPLE_SCALE * 0.70710678f * 32767.0f));
    const int16_t right = int16_t(std::trunc(float(-2097152) * KVRPCMPlayer::SAMPLE_SCALE * 0.70710678f * 32767.0f));
    std::vector<int16_t> captured;
    for (int32_t round = 0; round < 12; ++round) {
        m_player->Update();
        MixerWorker::Step(m_core.GetAudioRendererHolder(), 0.001f);
        const size_t before = m_sink.GetCaptured().size();
        m_sink.Play(4096);
        const vmk::vector<uint8_t>& bytes = m_sink.GetCaptured();
        const size_t start = captured.size();
        captured.resize(start + (bytes.size() - before) / 2);
        memcpy(captured.data() + start, bytes.data() + before, (bytes.size() - before));
    }
    size_t first = 0;
    while (first < captured.size() && captured[first] == 0) {
        ++first;
    }
    ASSERT_LT(first + 4096, captured.size()) << "the tone never arrived";
    EXPECT_EQ(first % 2, 0u);
    for (size_t k = first; k < first + 4096; k += 2) {
        ASSERT_NEAR(captured[k], left, 1) << k;
        ASSERT_NEAR(captured[k + 1], right, 1) << k;
    }
}

// Everything on its own thread: the player task, the mixing thread, and the
// device played by the test. Run under the thread sanitizer.
TEST_F(KVRPCMPlayerTest, SoundReachesTheSinkWithEveryThreadRunning)
{
    const auto tone = vmk::make_shared<ToneStream>(4194304, 4194304);
    vmk::unique_ptr<PCMPlayer> player = PCMPlayer::Create(0, 2048);
    player->SetInput(tone);
    ASSERT_NE(player->GetTask(), nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool heard = false;
    while (!heard && std::chrono::steady_clock::now() < deadline) {
        heard = m_sink.PlayPeak(4096) > 10000;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(heard);
    player->Shutdown();
    EXPECT_EQ(m_core.GetAudioRendererHolder(), nullptr);
}

} // namespace
} // namespace zun::tidemark::sound::test
