#include "libs/hal/audio/tests/RendererFixture.h"
#include "platform/avfoundation/audiosession/AudioSession.h"
#include "platform/corefoundation/notificationcenter/LocalNotificationCenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zun::AudioBuffer;
using zun::AudioRenderer;
using zun::AudioRenderer_OSX;
using zun::VoiceInstance;
using zun::platform::AudioSession;
using zun::platform::LocalNotificationCenter;
using namespace zun::audio_test;

using AudioOutputTest = RendererFixture;

// Frame k of a ramp that is never 0 on the left and always 0 on the right
// (pan -1 puts all of a mono source on channel 0 at gain 1).
float RampValue(uint32_t k)
{
    return float(k + 1) / 8192.0f;
}

vmk::shared_ptr<AudioBuffer> MakeRamp(uint32_t frames)
{
    std::vector<float> samples(frames);
    for (uint32_t k = 0; k < frames; ++k) {
        samples[k] = RampValue(k);
    }
    return MakeFloatBuffer(frames, 22050, {samples});
}

// The device output expected for `frames` frames of the ramp from `first`,
// padded with silence to whole blocks.
std::vector<int16_t> ExpectedBlocks(uint32_t first, uint32_t frames)
{
    std::vector<int16_t> out(((frames + 1023) / 1024) * 2048, 0);
    for (uint32_t k = 0; k < frames; ++k) {
        out[2 * k] = ExpectedSigned16(RampValue(first + k));
    }
    return out;
}

bool IsSilent(const std::vector<int16_t>& samples, size_t first, size_t count)
{
    for (size_t i = first; i < first + count; ++i) {
        if (samples[i] != 0) {
            return false;
        }
    }
    return true;
}

TEST_F(AudioOutputTest, ARampReachesTheDeviceBitExactAfterThreeSilentBuffers)
{
    ASSERT_TRUE(Start());
    PlayPcm(0, MakeRamp(3000), 1.0f, -1.0f);
    Step();
    Step();
    Step();
    const std::vector<int16_t> primed = PlayBlocks(3);
    EXPECT_TRUE(IsSilent(primed, 0, primed.size()));
    EXPECT_EQ(PlayBlocks(3), ExpectedBlocks(0, 3000));
    // Nothing more rendered: the device plays silence.
    const std::vector<int16_t> after = PlayBlocks(2);
    EXPECT_TRUE(IsSilent(after, 0, after.size()));
}

TEST_F(AudioOutputTest, AnUnderrunPlaysSilenceAndSkipsNothing)
{
    ASSERT_TRUE(Start());
    // The device runs ahead of the mixer: every buffer comes back silent and
    // the read index waits at the first ring.
    EXPECT_TRUE(IsSilent(PlayBlocks(3), 0, 3 * 2048));
    EXPECT_EQ(AudioRenderer_OSX::GetDeviceReadIndex(), 0);
    PlayPcm(0, MakeRamp(2048), 1.0f, -1.0f);
    Step();
    Step();
    // Three silent buffers were already queued; the two blocks follow them.
    std::vector<int16_t> expected(3 * 2048, 0);
    const std::vector<int16_t> ramp = ExpectedBlocks(0, 2048);
    expected.insert(expected.end(), ramp.begin(), ramp.end());
    expected.resize(expected.size() + 2048, 0);
    EXPECT_EQ(PlayBlocks(6), expected);
}

// The mixer and the device alternate irregularly, the mixer sometimes far
// ahead: every frame of the ramp comes out once, in order, between whole
// silent buffers.
TEST_F(AudioOutputTest, TheRingsNeitherLoseNorRepeatABlock)
{
    ASSERT_TRUE(Start());
    constexpr uint32_t FRAMES = 9000;
    PlayPcm(0, MakeRamp(FRAMES), 1.0f, -1.0f);
    std::vector<int16_t> output;
    const int pattern[][2] = {{6, 0}, {0, 2}, {1, 4}, {3, 1}, {0, 3}, {5, 1}, {1, 1}, {0, 2}, {4, 4}, {8, 8}, {0, 6}};
    for (const auto& [steps, blocks] : pattern) {
        for (int i = 0; i < steps; ++i) {
            Step();
        }
        if (blocks > 0) {
            const std::vector<int16_t> played = PlayBlocks(uint32_t(blocks));
            output.insert(output.end(), played.begin(), played.end());
        }
        // A full ring is never rendered over.
        for (uint32_t ring = 0; ring < 3; ++ring) {
            const int32_t readable = AudioRenderer_OSX::GetOutputRing(ring)->GetNumberSamplesCanBeRead(0);
            EXPECT_TRUE(readable == 0 || readable == 1024) << ring;
        }
    }
    std::vector<int16_t> data;
    for (size_t block = 0; block < output.size(); block += 2048) {
        if (!IsSilent(output, block, 2048)) {
            data.insert(data.end(), output.begin() + long(block), output.begin() + long(block) + 2048);
        }
    }
    EXPECT_EQ(data, ExpectedBlocks(0, FRAMES));
}

TEST_F(AudioOutputTest, InterruptionsPauseAndOnlyShouldResumeRestarts)
{
    ASSERT_TRUE(Start());
    AudioSession& session = AudioSession::SharedInstance();
    EXPECT_TRUE(m_sink.IsPlaying());
    session.PostInterruptionBegan();
    EXPECT_FALSE(m_sink.IsPlaying());
    EXPECT_EQ(m_sink.Play(BLOCK_BYTES), 0u);
    session.PostInterruptionEnded(false);
    EXPECT_FALSE(m_sink.IsPlaying());
    Renderer().Start();
    EXPECT_TRUE(m_sink.IsPlaying());

    session.PostInterruptionBegan();
    session.PostInterruptionEnded(true);
    EXPECT_TRUE(m_sink.IsPlaying());

    // Without a type the notification is not an interruption.
    zun::platform::NotificationUserInfo noType;
    noType.Set(AudioSession::INTERRUPTION_OPTION_KEY, 0);
    LocalNotificationCenter::GetLocalCenter().Post(AudioSession::INTERRUPTION_NOTIFICATION, &session, &noType);
    EXPECT_TRUE(m_sink.IsPlaying());

    // A paused queue keeps its place: the ramp still comes out whole.
    PlayPcm(0, MakeRamp(1024), 1.0f, -1.0f);
    Step();
    session.PostInterruptionBegan();
    session.PostInterruptionEnded(true);
    PlayBlocks(3);
    EXPECT_EQ(PlayBlocks(1), ExpectedBlocks(0, 1024));

    const uint32_t observers = LocalNotificationCenter::GetLocalCenter().GetObserverCount();
    AudioRenderer::Destroy(m_holder);
    EXPECT_EQ(LocalNotificationCenter::GetLocalCenter().GetObserverCount(), observers - 1);
    session.PostInterruptionBegan();
    EXPECT_FALSE(m_sink.IsAttached());
}

TEST_F(AudioOutputTest, AfterShutdownBuffersAreNotQueuedAgain)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(m_sink.GetQueuedBufferCount(), 3u);
    PlayBlocks(2);
    EXPECT_EQ(m_sink.GetQueuedBufferCount(), 3u);
    Renderer().Shutdown();
    EXPECT_EQ(Renderer().GetState(), AudioRenderer::SHUTDOWN);
    EXPECT_EQ(Renderer().GetMixer(), nullptr);
    EXPECT_EQ(AudioRenderer_OSX::GetDeviceReadIndex(), 0);
    EXPECT_EQ(Renderer().GetOutputWriteIndex(), 0);
    PlayBlocks(1);
    EXPECT_EQ(m_sink.GetQueuedBufferCount(), 2u);
    PlayBlocks(2);
    EXPECT_EQ(m_sink.GetQueuedBufferCount(), 0u);
    // Dry: silence, and nothing comes back.
    EXPECT_TRUE(IsSilent(PlayBlocks(2), 0, 2 * 2048));
    Step();
    EXPECT_EQ(m_sink.GetQueuedBufferCount(), 0u);
}

TEST_F(AudioOutputTest, WithoutADeviceCreateFails)
{
    WarningCollector warnings;
    m_sink.FailNextOpen();
    EXPECT_FALSE(Start());
    ASSERT_NE(m_holder, nullptr);
    EXPECT_EQ(Renderer().GetState(), AudioRenderer::SHUTDOWN);
    EXPECT_EQ(Renderer().GetMixer(), nullptr);
    EXPECT_FALSE(m_sink.IsAttached());
    const std::vector<std::string> messages = WarningCollector::Take();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("could not be opened"), std::string::npos) << messages[0];
    // Nothing is left that would mix.
    Step();
    EXPECT_TRUE(Start());
    EXPECT_TRUE(m_sink.IsPlaying());
}

TEST_F(AudioOutputTest, TheSessionCategoryIsAmbientAndItsFailureOnlyLogged)
{
    WarningCollector warnings;
    AudioSession::SharedInstance().SetCategoryFailure("not allowed now");
    EXPECT_TRUE(Start());
    AudioSession::SharedInstance().SetCategoryFailure(nullptr);
    EXPECT_EQ(WarningCollector::Take(),
              std::vector<std::string>{"Failed to set AVAudioSession category: not allowed now "});
    EXPECT_TRUE(m_sink.IsPlaying());
    EXPECT_TRUE(Start());
    EXPECT_EQ(AudioSession::SharedInstance().GetCategory(), AudioSession::CATEGORY_AMBIENT);
    EXPECT_TRUE(WarningCollector::Take().empty());
}

} // namespace
