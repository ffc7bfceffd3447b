#include "libs/hal/audio/AudioBuffer.h"
#include "libs/hal/audio/AudioBufferHandler.h"
#include "libs/hal/audio/tests/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using zun::AudioBuffer;
using zun::AudioBufferHandler;
using zun::AudioFormat;
namespace AudioFormats = zun::AudioFormats;
using namespace zun::audio_test;

TEST(AudioFormatTest, EveryRecordIsConsistent)
{
    int none = 0;
    int encoded = 0;
    for (const AudioFormat* pFormat : AudioFormats::ALL) {
        EXPECT_EQ(pFormat->m_SampleSizeInBytes, pFormat->m_id == AudioFormat::NONE ? 0 : 1 << pFormat->m_sizeShift)
            << pFormat->m_name;
        none += pFormat->m_id == AudioFormat::NONE;
        encoded += pFormat->m_encoded;
    }
    EXPECT_EQ(none, 1);
    EXPECT_EQ(encoded, 1);
    EXPECT_TRUE(AudioFormats::SIGNED_16_INTERLEAVED.m_interleaved);
    EXPECT_EQ(AudioFormats::SIGNED_16_INTERLEAVED.m_id, AudioFormats::SIGNED_16.m_id);
    EXPECT_FALSE(AudioFormats::FLOAT_32.m_interleaved);
    EXPECT_EQ(AudioFormats::FLOAT_32.m_SampleSizeInBytes, 4);
}

// Commits ('w') and consumes ('r') on an empty buffer, then the offsets and
// counts of channel 0 (and channel 1 must agree).
struct RingCase {
    const char* m_name;
    const AudioFormat* m_pFormat;
    uint32_t m_channels;
    uint32_t m_frames;
    std::vector<std::pair<char, uint32_t>> m_steps;
    uint32_t m_readOffsetSamples;
    uint32_t m_writeOffsetSamples;
    int32_t m_readable;
    int32_t m_writable;
};

class AudioBufferRingTest : public testing::TestWithParam<RingCase> {};

TEST_P(AudioBufferRingTest, OffsetsAndCountsFollowCommitsAndConsumes)
{
    const RingCase& c = GetParam();
    AudioBuffer buffer(c.m_frames, c.m_channels, 22050, *c.m_pFormat);
    for (const auto& [kind, samples] : c.m_steps) {
        if (kind == 'w') {
            buffer.CommitWrite(samples);
        } else {
            buffer.Consume(samples, true);
        }
    }
    for (uint32_t channel = 0; channel < c.m_channels; ++channel) {
        EXPECT_EQ(buffer.GetReadOffsetSamples(channel), c.m_readOffsetSamples) << channel;
        EXPECT_EQ(buffer.GetWriteOffsetSamples(channel), c.m_writeOffsetSamples) << channel;
        EXPECT_EQ(buffer.GetNumberSamplesCanBeRead(channel), c.m_readable) << channel;
        EXPECT_EQ(buffer.GetNumberSamplesCanBeWritten(channel), c.m_writable) << channel;
    }
    EXPECT_EQ(buffer.GetNumberSamplesCanBeRead(c.m_channels), 0);
    EXPECT_FALSE(buffer.HasChannel(c.m_channels));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AudioBufferRingTest,
    testing::Values(
        RingCase{"FullCommitWrapsTheWriteOffset", &AudioFormats::FLOAT_32, 2, 8, {{'w', 8}}, 0, 0, 8, 0},
        RingCase{"WrapOnBothSides", &AudioFormats::FLOAT_32, 2, 8, {{'w', 5}, {'r', 3}, {'w', 6}, {'r', 7}}, 2, 3,
                 1, 7},
        RingCase{"EmptyAgain", &AudioFormats::SIGNED_8, 1, 5, {{'w', 5}, {'r', 5}}, 0, 0, 0, 5},
        // Interleaved offsets count container samples: frames x channels.
        RingCase{"InterleavedOffsets", &AudioFormats::SIGNED_16_INTERLEAVED, 2, 4, {{'w', 3}, {'r', 2}}, 4, 6, 1,
                 3},
        RingCase{"InterleavedWrap", &AudioFormats::FLOAT_32_INTERLEAVED, 2, 4, {{'w', 4}, {'r', 3}, {'w', 2}}, 6,
                 4, 3, 1}),
    [](const testing::TestParamInfo<RingCase>& info) { return info.param.m_name; });

TEST(AudioBufferDeathTest, OverfillingOrOverreadingIsFatal)
{
    EXPECT_DEATH(
        {
            AudioBuffer buffer(8, 2, 22050, AudioFormats::FLOAT_32);
            buffer.CommitWrite(8);
            buffer.CommitWrite(1);
        },
        "Wrote too many bytes");
    EXPECT_DEATH(
        {
            AudioBuffer buffer(8, 1, 22050, AudioFormats::SIGNED_16);
            buffer.CommitWrite(9);
        },
        "Wrote too many bytes");
    EXPECT_DEATH(
        {
            AudioBuffer buffer(8, 2, 22050, AudioFormats::FLOAT_32);
            buffer.CommitWrite(3);
            buffer.Consume(4, false);
        },
        "Read too many bytes");
}

TEST(AudioBufferTest, ByteBufferTakesBytesAndIgnoresCommits)
{
    AudioBuffer packet(10, AudioFormats::ENCODED);
    EXPECT_TRUE(packet.IsByteBuffer());
    const uint8_t bytes[] = {9, 1, 2, 3, 4, 5, 6, 7};
    packet.WriteBytes(bytes, 1, 4);
    packet.WriteBytes(bytes, 5, 3);
    packet.WriteBytes(bytes, 0, 0);
    packet.CommitWrite(5);
    EXPECT_EQ(packet.GetNumberBytesWritten(), 7u);
    EXPECT_EQ(packet.GetNumberSamplesCanBeRead(0), 0);
    EXPECT_EQ(packet.GetNumberSamplesCanBeWritten(0), 0);
    EXPECT_EQ(0, memcmp(packet.GetBytes(0), bytes + 1, 7));
    EXPECT_DEATH(packet.WriteBytes(bytes, 0, 4), "");
}

TEST(AudioBufferTest, ConsumeWithClearingZeroesAcrossTheEnd)
{
    // Read offset 6 of 8, five readable: frames 6, 7, 0, 1, 2.
    auto buffer = MakeFloatBuffer(8, 22050, {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}}, 6);
    for (uint32_t c = 0; c < 2; ++c) {
        float* pData = buffer->GetChannelData(c);
        pData[3] = 99.0f;
    }
    buffer->Consume(4, true);
    for (uint32_t c = 0; c < 2; ++c) {
        const float* pData = buffer->GetChannelData(c);
        EXPECT_EQ(pData[6], 0.0f);
        EXPECT_EQ(pData[7], 0.0f);
        EXPECT_EQ(pData[0], 0.0f);
        EXPECT_EQ(pData[1], 0.0f);
        EXPECT_EQ(pData[2], c == 0 ? 5.0f : 10.0f);
        EXPECT_EQ(pData[3], 99.0f);
    }
    EXPECT_EQ(Readable(*buffer, 1), std::vector<float>{10.0f});
}

TEST(AudioBufferTest, WriteInterleavedSplitsFramesWithoutCommitting)
{
    AudioBuffer block(3, 2, 44100, AudioFormats::FLOAT_32);
    // Four bytes of header before the floats, not aligned for floats.
    std::vector<uint8_t> message(4 + 6 * sizeof(float));
    const float frames[] = {0.5f, -0.5f, 0.25f, -0.25f, 1.0f, -1.0f};
    memcpy(message.data() + 4, frames, sizeof(frames));
    block.WriteInterleaved(message.data(), 4, message.size(), 3, 2);
    EXPECT_EQ(block.GetNumberSamplesCanBeRead(0), 0);
    block.CommitWrite(3);
    EXPECT_EQ(Readable(block, 0), (std::vector<float>{0.5f, 0.25f, 1.0f}));
    EXPECT_EQ(Readable(block, 1), (std::vector<float>{-0.5f, -0.25f, -1.0f}));

    AudioBuffer partly(3, 2, 44100, AudioFormats::FLOAT_32);
    partly.CommitWrite(2);
    EXPECT_DEATH(partly.WriteInterleaved(message.data(), 4, message.size(), 2, 2), "signs of wrapping");
    AudioBuffer small(8, 2, 44100, AudioFormats::FLOAT_32);
    EXPECT_DEATH(small.WriteInterleaved(message.data(), 4, message.size(), 4, 2), "");
}

struct SampleCase {
    const char* m_name;
    const AudioFormat* m_pFormat;
    std::vector<uint8_t> m_bytes;
    bool m_normalise;
    float m_expected;
};

class AudioBufferSampleTest : public testing::TestWithParam<SampleCase> {};

TEST_P(AudioBufferSampleTest, ReadsOneSampleOfEveryFormat)
{
    const SampleCase& c = GetParam();
    const uint32_t size = uint32_t(c.m_pFormat->m_SampleSizeInBytes);
    AudioBuffer buffer(4, 1, 22050, *c.m_pFormat);
    // Sample 2 from a read offset of 1 is frame 3.
    buffer.CommitWrite(4);
    buffer.Consume(1, false);
    memcpy(const_cast<uint8_t*>(buffer.GetBytes(0)) + 3 * size, c.m_bytes.data(), size);
    EXPECT_NEAR(buffer.GetSample(0, 2, c.m_normalise), c.m_expected, 1e-6);
    EXPECT_EQ(buffer.GetSample(1, 2, c.m_normalise), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AudioBufferSampleTest,
    testing::Values(SampleCase{"Signed16Half", &AudioFormats::SIGNED_16, {0x00, 0x40}, true, 16384.0f / 32767.0f},
                    SampleCase{"Signed16Raw", &AudioFormats::SIGNED_16, {0x00, 0x40}, false, 16384.0f},
                    SampleCase{"Signed16Lowest", &AudioFormats::SIGNED_16, {0x01, 0x80}, true, -1.0f},
                    SampleCase{"Unsigned16Top", &AudioFormats::UNSIGNED_16, {0xFF, 0xFF}, true, 1.0f},
                    SampleCase{"Signed8Lowest", &AudioFormats::SIGNED_8, {0x81}, true, -1.0f},
                    SampleCase{"Unsigned8Raw", &AudioFormats::UNSIGNED_8, {200}, false, 200.0f},
                    SampleCase{"Unsigned8Top", &AudioFormats::UNSIGNED_8, {255}, true, 1.0f},
                    SampleCase{"FloatAsStored", &AudioFormats::FLOAT_32, {0x00, 0x00, 0xA0, 0x3F}, true, 1.25f}),
    [](const testing::TestParamInfo<SampleCase>& info) { return info.param.m_name; });

TEST(AudioBufferTest, InterleavedSamplesComeFromTheirChannel)
{
    AudioBuffer ring(4, 2, 22050, AudioFormats::SIGNED_16_INTERLEAVED);
    int16_t* pData = ring.GetChannelData16(0);
    for (int16_t i = 0; i < 8; ++i) {
        pData[i] = int16_t(100 * i);
    }
    ring.CommitWrite(4);
    ring.Consume(3, false);
    ring.CommitWrite(2);
    // Frames 3, 0, 1 readable.
    EXPECT_EQ(ring.GetSample(0, 0, false), 600.0f);
    EXPECT_EQ(ring.GetSample(1, 0, false), 700.0f);
    EXPECT_EQ(ring.GetSample(0, 1, false), 0.0f);
    EXPECT_EQ(ring.GetSample(1, 2, false), 300.0f);
}

TEST(AudioBufferDeathTest, SamplesOfBytesAreFatal)
{
    AudioBuffer packet(4, AudioFormats::ENCODED);
    EXPECT_DEATH(packet.GetSample(0, 0, true), "Can't read samples from this buffer format");
}

struct AddCase {
    const char* m_name;
    const AudioFormat* m_pFormat;
    std::vector<float> m_values;
    bool m_convert;
    std::vector<uint8_t> m_expected;
};

class AudioBufferAddTest : public testing::TestWithParam<AddCase> {};

TEST_P(AudioBufferAddTest, AddsIntoClearedSamples)
{
    const AddCase& c = GetParam();
    AudioBuffer buffer(4, 1, 22050, *c.m_pFormat);
    // Sample 1 after a write offset of 2 is frame 3.
    buffer.CommitWrite(2);
    buffer.Consume(2, false);
    for (float value : c.m_values) {
        buffer.AddSample(0, 1, c.m_convert, value);
    }
    const uint32_t size = uint32_t(c.m_pFormat->m_SampleSizeInBytes);
    EXPECT_EQ(std::vector<uint8_t>(buffer.GetBytes(0) + 3 * size, buffer.GetBytes(0) + 4 * size), c.m_expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AudioBufferAddTest,
    testing::Values(AddCase{"Signed16Half", &AudioFormats::SIGNED_16, {0.5f}, true, {0xFF, 0x3F}},
                    AddCase{"Signed16Lowest", &AudioFormats::SIGNED_16, {-1.0f}, true, {0x01, 0x80}},
                    AddCase{"Unsigned16Top", &AudioFormats::UNSIGNED_16, {1.0f}, true, {0xFF, 0xFF}},
                    AddCase{"Unsigned8Centre", &AudioFormats::UNSIGNED_8, {0.0f}, true, {127}},
                    AddCase{"Signed8Lowest", &AudioFormats::SIGNED_8, {-1.0f}, true, {0x81}},
                    AddCase{"Signed16Raw", &AudioFormats::SIGNED_16, {300.7f}, false, {0x2C, 0x01}},
                    // Byte by byte: 0xFF + 0xFF leaves 0xFE with nothing carried.
                    AddCase{"NoCarryBetweenBytes", &AudioFormats::SIGNED_16, {255.0f, 255.0f}, false, {0xFE, 0x00}},
                    AddCase{"NotANumberAddsNothing", &AudioFormats::SIGNED_16, {NAN}, true, {0x00, 0x00}},
                    AddCase{"FloatSums", &AudioFormats::FLOAT_32, {0.5f, 0.75f}, false, {0x00, 0x00, 0xA0, 0x3F}}),
    [](const testing::TestParamInfo<AddCase>& info) { return info.param.m_name; });

TEST(AudioBufferDeathTest, AddingPastTheWritableFramesIsFatal)
{
    AudioBuffer buffer(4, 1, 22050, AudioFormats::FLOAT_32);
    buffer.CommitWrite(3);
    EXPECT_DEATH(buffer.AddSample(0, 1, true, 0.5f), "Audio buffer is over-running");
}

TEST(AudioBufferTest, PitchScalesTheBaseRateInSixtyFourBits)
{
    struct Case {
        int32_t m_pitch;
        uint32_t m_rate;
    };
    for (const Case& c : {Case{256, 22050}, Case{512, 44100}, Case{0, 86}, Case{-9, 86}, Case{128, 11025},
                          // 22050 x 1000000 does not fit 32 bits.
                          Case{1000000, 86132812},
                          Case{std::numeric_limits<int32_t>::max(), uint32_t(std::numeric_limits<int32_t>::max())}}) {
        AudioBuffer buffer(4, 1, 22050, AudioFormats::FLOAT_32);
        buffer.SetPitch(c.m_pitch);
        EXPECT_EQ(buffer.GetSampleRate(), c.m_rate) << c.m_pitch;
        EXPECT_EQ(buffer.GetBaseSampleRate(), 22050u);
    }
}

// What MixFrom must add into one destination channel, written from its
// definition: at twice the source's rate every source sample twice, at other
// rates linear interpolation between the two neighbours of each output
// position; the source ring is read from its read offset.
std::vector<float> ReferenceMix(const std::vector<float>& ring, uint32_t readOffset, uint32_t available,
                                uint32_t sourceRate, uint32_t rate, uint32_t count, float gain)
{
    std::vector<float> out(count);
    const auto at = [&](uint64_t index) { return ring[(readOffset + index) % ring.size()]; };
    for (uint32_t k = 0; k < count; ++k) {
        if (rate == 2 * sourceRate) {
            out[k] = at(k / 2) * gain;
            continue;
        }
        const double pos = double(k) * double(sourceRate) / double(rate);
        const auto below = uint64_t(std::floor(pos));
        const uint64_t above = std::min<uint64_t>(uint64_t(std::ceil(pos)), available - 1);
        out[k] = float((at(below) + (at(above) - at(below)) * (pos - double(below))) * gain);
    }
    return out;
}

struct MixCase {
    const char* m_name;
    uint32_t m_sourceRate;
    uint32_t m_sourceFrames;
    uint32_t m_space;
    float m_pan;
    bool m_muted;
    int32_t m_produced;
    int32_t m_consumed;
};

class MixFromTest : public testing::TestWithParam<MixCase> {};

TEST_P(MixFromTest, ResamplesPansAndReportsItsCounts)
{
    const MixCase& c = GetParam();
    constexpr uint32_t RATE = 22050;
    const std::vector<float> source = Ramp(c.m_sourceFrames, 0.01f, 0.003f);
    auto pSource = MakeFloatBuffer(4096, c.m_sourceRate, {source});
    // Destination: two channels with 0.5 already in them, `space` frames
    // writable from a write offset of 100.
    AudioBuffer destination(4096, 2, RATE, AudioFormats::FLOAT_32);
    destination.CommitWrite(100);
    destination.Consume(100, false);
    destination.CommitWrite(4096 - c.m_space);
    const uint32_t writeOffset = destination.GetWriteOffsetSamples(0);
    for (uint32_t ch = 0; ch < 2; ++ch) {
        std::fill_n(destination.GetChannelData(ch), 4096, 0.5f);
    }

    const float theta = c.m_pan * float(M_PI / 4) + float(M_PI / 4);
    const float gains[2] = {0.8f * std::cos(theta), 0.8f * std::sin(theta)};
    for (uint32_t ch = 0; ch < 2; ++ch) {
        int32_t consumed = -1;
        int32_t produced = -1;
        destination.MixFrom(*pSource, 0, ch, consumed, produced, c.m_muted, 0.8f, c.m_pan);
        EXPECT_EQ(produced, c.m_produced) << ch;
        EXPECT_EQ(consumed, c.m_consumed) << ch;
        const std::vector<float> expected =
            ReferenceMix(source, 0, c.m_sourceFrames, c.m_sourceRate, RATE, uint32_t(std::max(produced, 0)),
                         c.m_muted ? 0.0f : gains[ch]);
        const float* pData = destination.GetChannelData(ch);
        for (uint32_t k = 0; k < expected.size(); ++k) {
            ASSERT_NEAR(pData[(writeOffset + k) % 4096], 0.5f + expected[k], 1e-5) << ch << " frame " << k;
        }
        EXPECT_EQ(pData[(writeOffset + expected.size()) % 4096], 0.5f) << "past the mix";
    }
    // Nothing moved.
    EXPECT_EQ(pSource->GetNumberSamplesCanBeRead(0), int32_t(c.m_sourceFrames));
    EXPECT_EQ(destination.GetWriteOffsetSamples(0), writeOffset);
}

INSTANTIATE_TEST_SUITE_P(Cases, MixFromTest,
                         testing::Values(MixCase{"EqualRates", 22050, 100, 4096, 0.0f, false, 100, 100},
                                         MixCase{"Doubled", 11025, 100, 4096, 0.0f, false, 200, 100},
                                         MixCase{"Halved", 44100, 100, 4096, 0.0f, false, 50, 100},
                                         MixCase{"Upsampled", 16000, 100, 4096, 0.3f, false, 137, 99},
                                         MixCase{"FullyLeft", 22050, 64, 4096, -1.0f, false, 64, 64},
                                         MixCase{"FullyRight", 44100, 64, 4096, 1.0f, false, 32, 64},
                                         MixCase{"SpaceLimitsEqualRates", 22050, 100, 30, 0.0f, false, 30, 30},
                                         // 31 output frames take 15.5 source frames: rounded away from 0.
                                         MixCase{"SpaceLimitsDoubled", 11025, 100, 31, 0.0f, false, 31, 16},
                                         MixCase{"MutedCountsTheSame", 11025, 100, 4096, 0.0f, true, 200, 100},
                                         // Half a frame of output: the tail is let go.
                                         MixCase{"ShortTailDropped", 44100, 1, 4096, 0.0f, false, 0, 1},
                                         MixCase{"NoSpace", 22050, 10, 0, 0.0f, false, 0, 0}),
                         [](const testing::TestParamInfo<MixCase>& info) { return info.param.m_name; });

TEST(MixFromWrapTest, SourceRunsThatWrapAreReadInRingOrder)
{
    // 40 readable frames from offset 50 of a 64-frame ring: 14 at the end,
    // 26 from the start.
    std::vector<float> ringOrder = Ramp(40, -0.5f, 0.025f);
    for (uint32_t sourceRate : {22050u, 11025u, 44100u, 19000u}) {
        auto pSource = MakeFloatBuffer(64, sourceRate, {ringOrder}, 50);
        // A destination whose write run wraps too.
        AudioBuffer destination(128, 2, 22050, AudioFormats::FLOAT_32);
        destination.CommitWrite(120);
        destination.Consume(120, false);
        int32_t consumed = 0;
        int32_t produced = 0;
        destination.MixFrom(*pSource, 0, 1, consumed, produced, false, 1.0f, 1.0f);
        ASSERT_GT(produced, 8) << sourceRate;
        const std::vector<float> expected = ReferenceMix(ringOrder, 0, 40, sourceRate, 22050, uint32_t(produced), 1.0f);
        const float* pData = destination.GetChannelData(1);
        for (int32_t k = 0; k < produced; ++k) {
            ASSERT_NEAR(pData[(120 + k) % 128], expected[k], 1e-5) << sourceRate << " frame " << k;
        }
    }
}

TEST(MixFromWrapTest, HandlerReadsFromItsOwnPosition)
{
    auto pBuffer = MakeFloatBuffer(16, 22050, {Ramp(16, 1.0f, 1.0f), Ramp(16, -1.0f, -1.0f)});
    auto handler = vmk::make_shared<AudioBufferHandler>(pBuffer);
    handler->SetPosition(10);
    EXPECT_EQ(handler->GetNumberSamplesCanBeRead(0), 6);
    EXPECT_EQ(handler->GetReadOffsetSamples(1), 10u);
    EXPECT_EQ(handler->GetSample(1, 0, true), -11.0f);
    AudioBuffer destination(16, 2, 22050, AudioFormats::FLOAT_32);
    int32_t consumed = 0;
    int32_t produced = 0;
    destination.MixFrom(*handler, 1, 0, consumed, produced, false, 1.0f, -1.0f);
    EXPECT_EQ(consumed, 6);
    destination.CommitWrite(uint32_t(produced));
    EXPECT_EQ(Readable(destination, 0), (std::vector<float>{-11, -12, -13, -14, -15, -16}));
    // The underlying buffer did not move.
    EXPECT_EQ(pBuffer->GetNumberSamplesCanBeRead(0), 16);
}

TEST(MixFromWrapTest, ARateOfZeroLetsTheSourceGoWithOneWarning)
{
    WarningCollector warnings;
    auto pSource = MakeFloatBuffer(32, 0, {Ramp(20, 0.1f, 0.1f)});
    AudioBuffer destination(32, 2, 22050, AudioFormats::FLOAT_32);
    AudioBuffer deadDestination(32, 2, 0, AudioFormats::FLOAT_32);
    auto pLiveSource = MakeFloatBuffer(32, 22050, {Ramp(20, 0.1f, 0.1f)});
    for (int i = 0; i < 3; ++i) {
        int32_t consumed = 0;
        int32_t produced = -1;
        destination.MixFrom(*pSource, 0, 0, consumed, produced, false, 1.0f, 0.0f);
        EXPECT_EQ(consumed, 20);
        EXPECT_EQ(produced, 0);
        deadDestination.MixFrom(*pLiveSource, 0, 0, consumed, produced, false, 1.0f, 0.0f);
        EXPECT_EQ(consumed, 20);
        EXPECT_EQ(produced, 0);
    }
    for (uint32_t k = 0; k < 32; ++k) {
        ASSERT_EQ(destination.GetChannelData(0)[k], 0.0f);
        ASSERT_EQ(deadDestination.GetChannelData(0)[k], 0.0f);
    }
    // One warning for the whole process, however often it happens.
    EXPECT_EQ(WarningCollector::Take().size(), 1u);
}

} // namespace
