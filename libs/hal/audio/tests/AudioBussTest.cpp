#include "libs/hal/audio/AudioBuss.h"
#include "libs/hal/audio/tests/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using zun::AudioBuffer;
using zun::AudioBuss;
namespace AudioFormats = zun::AudioFormats;
using namespace zun::audio_test;

vmk::shared_ptr<AudioBuss> MakeMaster(uint32_t frames = 4096)
{
    return vmk::make_shared<AudioBuss>(zun::MASTER, 22050, 2, frames, true, 1.0f);
}

// Puts `samples` into both channels of the master's mixing buffer from its
// write offset and commits them.
void Fill(AudioBuss& master, const std::vector<float>& samples)
{
    AudioBuffer& mix = *master.GetBuffer();
    for (uint32_t c = 0; c < 2; ++c) {
        for (uint32_t k = 0; k < samples.size(); ++k) {
            mix.GetChannelData(c)[(mix.GetWriteOffsetSamples(c) + k) % mix.GetMaximumSamples()] =
                c == 0 ? samples[k] : -samples[k];
        }
    }
    mix.CommitWrite(uint32_t(samples.size()));
}

TEST(AudioBussTest, EffectiveGainMultipliesUpTheChainClampedAtEveryLevel)
{
    struct Case {
        const char* m_name;
        std::vector<float> m_volumes; // the bus, then its ancestors
        float m_expected;
    };
    for (const Case& c : {Case{"LoudUnderUnity", {2.0f, 1.0f}, 1.0f}, Case{"HalfUnderHalf", {0.5f, 0.5f}, 0.25f},
                          Case{"Root", {0.3f}, 0.3f}, Case{"LoudParentClampedFirst", {0.5f, 2.0f}, 0.5f},
                          Case{"ThreeLevels", {0.5f, 0.5f, 0.5f}, 0.125f}, Case{"Negative", {-1.0f, 1.0f}, 0.0f},
                          Case{"NotANumber", {NAN, 1.0f}, 0.0f}, Case{"NotANumberParent", {1.0f, NAN}, 0.0f}}) {
        vmk::shared_ptr<AudioBuss> parent;
        for (auto volume = c.m_volumes.rbegin(); volume != c.m_volumes.rend(); ++volume) {
            auto buss = vmk::make_shared<AudioBuss>(zun::SFX, 22050, 2, 0, false, 0.2f);
            buss->SetVolume(*volume);
            buss->SetParent(parent);
            parent = buss;
        }
        EXPECT_FLOAT_EQ(parent->GetEffectiveGain(), c.m_expected) << c.m_name;
    }
}

TEST(AudioBussTest, GainCallbackSetsTheVolume)
{
    AudioBuss buss(zun::MUSIC, 22050, 2, 0, false, 1.0f);
    EXPECT_STREQ(buss.GetName(), "MUSIC");
    EXPECT_EQ(buss.GetBuffer(), nullptr);
    buss.RefreshVolume();
    EXPECT_EQ(buss.GetVolume(), 1.0f);
    float level = 0.4f;
    buss.SetGainCallback([&level] { return level; });
    buss.RefreshVolume();
    EXPECT_EQ(buss.GetVolume(), 0.4f);
}

TEST(AudioBussRenderTest, SamplesConvertToSixteenBitsSaturatedInFloat)
{
    const std::vector<float> samples = {1.5f, -1.5f, NAN, 1e30f, -1e30f, -1.0f, 0.5f, -0.25f, INFINITY, 0.0f};
    auto master = MakeMaster();
    Fill(*master, samples);
    AudioBuffer ring(16, 2, 22050, AudioFormats::SIGNED_16_INTERLEAVED);
    master->Render(&ring);
    const int16_t* pOut = ring.GetChannelData16(0);
    for (uint32_t k = 0; k < samples.size(); ++k) {
        EXPECT_EQ(pOut[2 * k], ExpectedSigned16(samples[k])) << k;
        EXPECT_EQ(pOut[2 * k + 1], ExpectedSigned16(-samples[k])) << k;
    }
    EXPECT_EQ(pOut[0], 32767);
    EXPECT_EQ(pOut[2], -32768);
    EXPECT_EQ(pOut[4], 0);
}

TEST(AudioBussRenderTest, EveryRenderYieldsOneFullBlock)
{
    struct Case {
        const char* m_name;
        uint32_t m_mixStart; // the mixing buffer's read offset
        uint32_t m_frames;   // frames in the mixing buffer
        uint32_t m_taken;    // frames converted into the block
    };
    for (const Case& c : {Case{"Empty", 0, 0, 0}, Case{"Partial", 0, 300, 300}, Case{"Exact", 0, 1024, 1024},
                          Case{"MoreThanABlock", 0, 1500, 1024}, Case{"MixWraps", 3900, 700, 700},
                          Case{"MixWrapsLong", 3500, 2000, 1024}}) {
        auto master = MakeMaster();
        AudioBuffer& mix = *master->GetBuffer();
        mix.CommitWrite(c.m_mixStart);
        mix.Consume(c.m_mixStart, false);
        const std::vector<float> samples = Ramp(c.m_frames, 0.001f, 0.0004f);
        Fill(*master, samples);

        AudioBuffer ring(1024, 2, 22050, AudioFormats::SIGNED_16_INTERLEAVED);
        // Stale data from an earlier block, and offsets left anywhere.
        std::fill_n(ring.GetChannelData16(0), 2048, int16_t(1234));
        ring.CommitWrite(1000);
        ring.Consume(999, false);
        master->Render(&ring);

        EXPECT_EQ(ring.GetNumberSamplesCanBeRead(0), 1024) << c.m_name;
        EXPECT_EQ(ring.GetReadOffsetSamples(0), 0u) << c.m_name;
        const int16_t* pOut = ring.GetChannelData16(0);
        for (uint32_t k = 0; k < 1024; ++k) {
            const int16_t expected = k < c.m_taken ? ExpectedSigned16(samples[k]) : int16_t(0);
            ASSERT_EQ(pOut[2 * k], expected) << c.m_name << " frame " << k;
            ASSERT_EQ(pOut[2 * k + 1], k < c.m_taken ? ExpectedSigned16(-samples[k]) : int16_t(0)) << c.m_name;
        }
        // What was taken is gone from the mixing ring and zero for the next
        // additive mix.
        EXPECT_EQ(mix.GetNumberSamplesCanBeRead(0), int32_t(c.m_frames - c.m_taken)) << c.m_name;
        for (uint32_t k = 0; k < c.m_taken; ++k) {
            ASSERT_EQ(mix.GetChannelData(0)[(c.m_mixStart + k) % 4096], 0.0f) << c.m_name;
        }
    }
}

TEST(AudioBussRenderTest, OtherTargetFormatsTakeTheSameBlock)
{
    auto master = MakeMaster();
    Fill(*master, {0.5f, -1.0f, 2.0f});
    AudioBuffer planar(4, 2, 22050, AudioFormats::FLOAT_32);
    master->Render(&planar);
    EXPECT_EQ(Readable(planar, 0), (std::vector<float>{0.5f, -1.0f, 2.0f, 0.0f}));
    EXPECT_EQ(Readable(planar, 1), (std::vector<float>{-0.5f, 1.0f, -2.0f, 0.0f}));

    Fill(*master, {1.0f, 0.0f, -1.0f, 0.5f, 0.25f});
    AudioBuffer bytes(4, 2, 22050, AudioFormats::UNSIGNED_8_INTERLEAVED);
    std::fill_n(const_cast<uint8_t*>(bytes.GetBytes(0)), 8, uint8_t(7));
    bytes.CommitWrite(4);
    master->Render(&bytes);
    const uint8_t* pOut = bytes.GetBytes(0);
    EXPECT_EQ((std::vector<uint8_t>(pOut, pOut + 8)), (std::vector<uint8_t>{255, 0, 127, 127, 0, 255, 191, 63}));
    EXPECT_EQ(master->GetBuffer()->GetNumberSamplesCanBeRead(0), 1);

    master->Render(nullptr);
    EXPECT_EQ(master->GetBuffer()->GetNumberSamplesCanBeRead(0), 1);
}

TEST(AudioBussMixTest, VoiceBuffersAddAcrossBothRingEnds)
{
    auto master = MakeMaster(64);
    AudioBuffer& mix = *master->GetBuffer();
    mix.CommitWrite(60);
    mix.Consume(50, false);
    // Write offset 60, 54 frames writable; 0.25 already everywhere.
    for (uint32_t c = 0; c < 2; ++c) {
        std::fill_n(mix.GetChannelData(c), 64, 0.25f);
    }
    auto voice = MakeFloatBuffer(32, 22050, {Ramp(20, 1.0f, 1.0f), Ramp(20, -1.0f, -1.0f)}, 25);

    EXPECT_EQ(master->MixVoice(*voice, true, 0.5f), 20);
    EXPECT_EQ(mix.GetChannelData(0)[60], 0.25f) << "muted adds nothing";
    EXPECT_EQ(master->MixVoice(*voice, false, 0.5f), 20);
    for (uint32_t k = 0; k < 20; ++k) {
        EXPECT_FLOAT_EQ(mix.GetChannelData(0)[(60 + k) % 64], 0.25f + 0.5f * float(k + 1)) << k;
        EXPECT_FLOAT_EQ(mix.GetChannelData(1)[(60 + k) % 64], 0.25f - 0.5f * float(k + 1)) << k;
    }
    EXPECT_EQ(mix.GetChannelData(0)[16], 0.25f);
    EXPECT_EQ(master->GetWrittenFrames(), 20);

    // Room for fewer frames than the voice holds.
    mix.CommitWrite(44);
    EXPECT_EQ(master->MixVoice(*voice, false, 1.0f), 10);
    EXPECT_EQ(master->GetWrittenFrames(), 20);
}

TEST(AudioBussMixTest, StreamsArePannedIntoEveryChannel)
{
    auto master = MakeMaster();
    auto mono = MakeFloatBuffer(64, 11025, {Ramp(10, 0.1f, 0.1f)});
    EXPECT_EQ(master->MixStream(*mono, false, 1.0f, 0.0f), 10);
    EXPECT_EQ(master->GetWrittenFrames(), 20);
    master->GetBuffer()->CommitWrite(20);
    const std::vector<float> left = Readable(*master->GetBuffer(), 0);
    const std::vector<float> right = Readable(*master->GetBuffer(), 1);
    ASSERT_EQ(left.size(), 20u);
    for (uint32_t k = 0; k < 20; ++k) {
        EXPECT_NEAR(left[k], 0.70710678f * (0.1f + 0.1f * float(k / 2)), 1e-6) << k;
        EXPECT_EQ(left[k], right[k]);
    }
}

} // namespace
