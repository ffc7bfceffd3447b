// The decimator's table, its lengths and positions, what it does to tones
// (measured with the Goertzel algorithm), and sample resampling.

#include "libs/tidemark/quorl3/sound/Decimator.h"
#include "libs/tidemark/quorl3/sound/SoundSample.h"
#include "libs/tidemark/quorl3/sound/tests/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace zun::tidemark::sound::test {
namespace {

// Power of one frequency in a block of samples.
double Goertzel(const vmk::Array<int8_t>& samples, size_t first, size_t count, double frequency, double rate)
{
    const double coefficient = 2 * std::cos(2 * M_PI * frequency / rate);
    double previous = 0;
    double before = 0;
    for (size_t k = first; k < first + count; ++k) {
        const double current = samples[k] + coefficient * previous - before;
        before = previous;
        previous = current;
    }
    return previous * previous + before * before - coefficient * previous * before;
}

vmk::Array<int8_t> Tone(double frequency, double rate, size_t count, double amplitude = 100)
{
    vmk::Array<int8_t> samples(count);
    for (size_t k = 0; k < count; ++k) {
        samples[k] = int8_t(std::lround(amplitude * std::sin(2 * M_PI * frequency * double(k) / rate)));
    }
    return samples;
}

TEST(DecimatorTest, TheTableIsAWindowedSincInSixteenSixteen)
{
    struct Case {
        int32_t from;
        int32_t to;
        int32_t in;
        int32_t out;
    };
    const Case cases[] = {{22050, 11025, 2, 1}, {44100, 22050, 2, 1}, {22050, 8000, 441, 160}, {22050, 16000, 441, 320}};
    for (const Case& c : cases) {
        const Decimator decimator(c.from, c.to);
        ASSERT_TRUE(decimator.HasTable());
        EXPECT_EQ(decimator.GetIn(), c.in);
        EXPECT_EQ(decimator.GetOut(), c.out);
        const double ratio = double(c.out) / double(c.in);
        for (int32_t row = 0; row < c.in; ++row) {
            const double e = row * (1.0 / c.in);
            for (int32_t tap = 0; tap < 14; ++tap) {
                int32_t expected = 0;
                if (tap < int32_t(std::ceil(e + 13))) {
                    const double x = (-6 - e) + tap;
                    const double angle = x * 3.141592653589;
                    const double sinc = std::fabs(angle) <= 0.0001 ? ratio : std::sin(angle) * ratio / angle;
                    const double window = std::fma(std::cos(x * (3.141592653589 / 14)), 30146.56, 35389.44);
                    expected = int32_t(std::floor(std::fma(window, sinc, 0.5)));
                }
                ASSERT_EQ(decimator.GetTap(row, tap), expected) << c.from << "->" << c.to << " row " << row << " tap " << tap;
            }
        }
        // The centre of row 0 is the window's peak (65536) times the ratio.
        EXPECT_EQ(decimator.GetTap(0, 6), int32_t(std::floor(65536 * ratio + 0.5)));
        EXPECT_EQ(decimator.GetTap(0, 13), 0);
    }
}

TEST(DecimatorTest, EqualRatesChangeNothing)
{
    const Decimator decimator(22050, 22050);
    EXPECT_FALSE(decimator.HasTable());
    vmk::Array<int8_t> samples = ToArray(Noise(100, 1));
    const vmk::Array<int8_t> before = samples;
    decimator.Resample(samples);
    ASSERT_EQ(samples.size(), before.size());
    EXPECT_EQ(memcmp(samples.data(), before.data(), 100), 0);
    EXPECT_EQ(decimator.ScaleRate(22050), 22050);
    EXPECT_EQ(decimator.ScalePosition(123), 123);
}

TEST(DecimatorTest, LengthsAndPositions)
{
    const Decimator half(22050, 11025);
    vmk::Array<int8_t> samples = ToArray(Noise(100, 2));
    half.Resample(samples);
    EXPECT_EQ(samples.size(), 64u);
    vmk::Array<int8_t> empty;
    half.Resample(empty);
    ASSERT_EQ(empty.size(), 14u);
    for (uint64_t k = 0; k < 14; ++k) {
        EXPECT_EQ(empty[k], 0);
    }
    EXPECT_EQ(half.ScalePosition(0), 6);
    EXPECT_EQ(half.ScalePosition(2205), 1108);
    EXPECT_EQ(half.ScaleRate(22050), 11025);
    // Sizes are 64-bit products.
    EXPECT_EQ(Decimator(44100, 8000).ScalePosition(int64_t(1) << 40), (int64_t(1) << 40) * 80 / 441 + 6);
}

TEST(DecimatorTest, RatesThatReduceAlikeResampleAlike)
{
    vmk::Array<int8_t> a = ToArray(Noise(500, 3));
    vmk::Array<int8_t> b = a;
    Decimator(22050, 11025).Resample(a);
    Decimator(44100, 22050).Resample(b);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(memcmp(a.data(), b.data(), a.size()), 0);
}

TEST(DecimatorTest, AToneKeepsItsFrequencyAndOneAboveTheNewNyquistFades)
{
    struct Case {
        int32_t from;
        int32_t to;
    };
    for (const Case c : {Case{22050, 11025}, Case{22050, 8000}}) {
        const Decimator decimator(c.from, c.to);
        vmk::Array<int8_t> kept = Tone(1000, c.from, 22050);
        decimator.Resample(kept);
        // Well inside the output, away from the filter's ends.
        const size_t count = 2000;
        const double at = Goertzel(kept, 100, count, 1000, c.to);
        for (const double other : {700.0, 1300.0, 2000.0}) {
            EXPECT_GT(at, 50 * Goertzel(kept, 100, count, other, c.to)) << c.to << ": 1 kHz against " << other;
        }
        // About the tone's own amplitude: (A N / 2)^2.
        EXPECT_NEAR(std::sqrt(at) / (count / 2.0), 100, 10) << c.to;

        const double high = c.to * 0.6;
        vmk::Array<int8_t> faded = Tone(high, c.from, 22050);
        decimator.Resample(faded);
        const double alias = c.to - high;
        EXPECT_LT(Goertzel(faded, 100, count, alias, c.to), at / 100) << c.to << ": " << high << " Hz";
    }
}

TEST(DecimatorTest, FullScaleEdgesSaturateRatherThanWrap)
{
    vmk::Array<int8_t> square(2000);
    for (uint64_t k = 0; k < square.size(); ++k) {
        square[k] = (k / 100) % 2 ? int8_t(-128) : int8_t(127);
    }
    Decimator(22050, 11025).Resample(square);
    bool high = false;
    bool low = false;
    for (uint64_t k = 20; k + 20 < square.size(); ++k) {
        high = high || square[k] == 127;
        low = low || square[k] == -128;
        // Inside a plateau of one sign, never the other (a wrap would flip it).
        const uint64_t input = (k - 6) * 2;
        if (input % 100 > 20 && input % 100 < 80) {
            EXPECT_EQ(square[k] > 0, (input / 100) % 2 == 0) << k;
        }
    }
    EXPECT_TRUE(high);
    EXPECT_TRUE(low);
}

TEST(DecimatorDeathTest, RaisingTheRateIsAFault)
{
    EXPECT_DEATH(Decimator(22050, 44100), "Decimator is designed to reduce the sampling frequency.*oldfreq=22050 newfreq=44100");
}

TEST(SoundSampleTest, ResampleMovesTheRateAndTheLoop)
{
    struct Case {
        int32_t loopStart;
        int32_t loopEnd;
        int32_t start;
        int32_t end;
    };
    const Case cases[] = {
        {2205, 6615, 1108, 3313},
        {10, 10, 11, 11},
        // Points that fall together keep a loop of one sample.
        {10, 11, 10, 11},
        // Points that made no loop make none afterwards either.
        {11, 10, 11, 11},
    };
    for (const Case& c : cases) {
        SoundSample sample(22050, ToArray(Noise(8000, 4)), c.loopStart, c.loopEnd, true);
        SoundSample& same = sample.Resample(Decimator(22050, 11025));
        EXPECT_EQ(&same, &sample);
        EXPECT_EQ(sample.m_sampleRate, 11025);
        EXPECT_EQ(sample.GetLength(), 4014);
        EXPECT_EQ(sample.m_loopStart, c.start) << c.loopStart << ".." << c.loopEnd;
        EXPECT_EQ(sample.m_loopEnd, c.end) << c.loopStart << ".." << c.loopEnd;
        EXPECT_TRUE(sample.m_bidirectional);
    }
    SoundSample unchanged(22050, ToArray(Noise(100, 4)), 5, 50, false);
    unchanged.Resample(Decimator(22050, 22050));
    EXPECT_EQ(unchanged.m_sampleRate, 22050);
    EXPECT_EQ(unchanged.m_loopStart, 5);
    EXPECT_EQ(unchanged.m_loopEnd, 50);
    EXPECT_EQ(unchanged.GetLength(), 100);
}

} // namespace
} // namespace zun::tidemark::sound::test
