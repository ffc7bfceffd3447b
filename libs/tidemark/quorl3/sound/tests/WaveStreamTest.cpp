// WaveStream's control operations, loops and bounds, and the mixing
// kernels' own cases.

#include "libs/tidemark/quorl3/sound/SoundMixer.h"
#include "libs/tidemark/quorl3/sound/WaveStream.h"
#include "libs/tidemark/quorl3/sound/tests/SoundTestSupport.h"
#include "libs/tidemark/quorl3/sound/tests/WaveStreamModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace zun::tidemark::sound::test {
namespace {

class WaveStreamTest : public testing::Test {
protected:
    void SetUp() override { ResetSoundGlobals(22050, true); }

    // Fills `frames` frames in blocks of at most 256 and returns the block
    // integers in order.
    std::vector<int32_t> Render(SoundMixer& mixer, int32_t frames)
    {
        const int32_t channels = IsOutputStereo() ? 2 : 1;
        std::vector<int32_t> out;
        while (frames > 0) {
            const int32_t count = std::min(frames, 256);
            vmk::Array<int32_t> block(256 * channels);
            mixer.Fill(block, 0, count);
            out.insert(out.end(), block.begin(), block.begin() + count * channels);
            frames -= count;
        }
        return out;
    }

    // A mono stream whose block values are the played sample x 256 (volume 1
    // in 0..255 units is 64 internal: s x 64 x 4).
    vmk::shared_ptr<WaveStream> Unit(const vmk::shared_ptr<SoundSample>& sample, int32_t pitch = 256)
    {
        return WaveStream::CreateWithPan(sample, pitch, 64, WaveStream::PAN_CENTRE);
    }
};

// Samples whose value names their index (0..127 repeating).
std::vector<int8_t> Ramp(int32_t length)
{
    std::vector<int8_t> samples(size_t(length), 0);
    for (int32_t k = 0; k < length; ++k) {
        samples[size_t(k)] = int8_t(k % 128);
    }
    return samples;
}

TEST_F(WaveStreamTest, CreateStepsFromTheSampleRateThePercentAndTheOutputRate)
{
    struct Case {
        int32_t sampleRate;
        int32_t percent;
        int32_t outputRate;
        int32_t pitch;
    };
    const Case cases[] = {
        {22050, 100, 22050, 256},  {11025, 100, 22050, 128},        {22050, 200, 22050, 512},
        {44100, 100, 11025, 1024}, {22050, -100, 22050, -256},      {8000, 100, 22050, 92},
        {2000000000, 100, 8000, WaveStream::MAX_PITCH}, {2000000000, 2000000000, 8000, WaveStream::MAX_PITCH},
    };
    for (const Case& c : cases) {
        g_outputRate.store(c.outputRate);
        const auto stream = WaveStream::Create(MakeSample(Noise(10, 1), 0, 0, false, c.sampleRate), c.percent, 255);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->GetRawPitch(), c.pitch) << c.sampleRate << " " << c.percent << " " << c.outputRate;
        EXPECT_EQ(stream->GetRawVolume(), 16320);
        EXPECT_EQ(stream->GetPan(), WaveStream::PAN_CENTRE);
        EXPECT_EQ(stream->GetPosition(), 0);
        EXPECT_FALSE(stream->IsRamping());
    }
}

TEST_F(WaveStreamTest, NoStreamForAnEmptyOrOverlongSample)
{
    EXPECT_EQ(WaveStream::Create(MakeSample({}), 100, 255), nullptr);
    std::vector<int8_t> longest(size_t(WaveStream::MAX_SAMPLE_LENGTH), 1);
    EXPECT_NE(WaveStream::Create(MakeSample(longest), 100, 255), nullptr);
    longest.push_back(1);
    EXPECT_EQ(WaveStream::Create(MakeSample(longest), 100, 255), nullptr);
}

TEST_F(WaveStreamTest, GainLawTakesVolumeAndPanInSinglePrecision)
{
    const int32_t hardLeft = int32_t(std::fmaf(std::sqrt(2.0f), 16320.0f, 0.5f));
    struct Case {
        int32_t volume;
        int32_t pan;
        int32_t left;
        int32_t right;
    };
    const Case cases[] = {
        {16320, 8192, 16320, 16320},
        {16320, 0, hardLeft, 0},
        {16320, 16384, 0, hardLeft},
        {16320, -1, 16320, -16320},
        {16320, -500, 16320, -16320},
        // Pans past the right end (the synthesiser's pan law reaches 32256)
        // are the right end: no root of a negative number.
        {16320, 32256, 0, hardLeft},
        {WaveStream::MAX_VOLUME, 0, 65535, 0},
        {-16320, 8192, -16319, -16319},
    };
    for (const Case& c : cases) {
        int32_t left = 0;
        int32_t right = 0;
        WaveStream::GainLaw(c.volume, c.pan, left, right);
        EXPECT_EQ(left, c.left) << c.volume << " at " << c.pan;
        EXPECT_EQ(right, c.right) << c.volume << " at " << c.pan;
    }
    const auto stream = WaveStream::CreateWithPan(MakeSample(Noise(10, 1)), 256, 16320, 32256);
    EXPECT_EQ(stream->GetPan(), WaveStream::PAN_RIGHT);
    EXPECT_EQ(stream->GetRightGain(), hardLeft);
}

TEST_F(WaveStreamTest, VolumesBeyondTheBoundAreClampedWhereverTheyEnter)
{
    const auto sample = MakeSample(Noise(10, 1));
    const auto stream = WaveStream::CreateWithPan(sample, 256, 2000000000, 0);
    EXPECT_EQ(stream->GetRawVolume(), WaveStream::MAX_VOLUME);
    EXPECT_EQ(stream->GetLeftGain(), 65535);
    stream->SetRawVolume(INT32_MIN);
    EXPECT_EQ(stream->GetRawVolume(), -WaveStream::MAX_VOLUME) << "never the stop marker";
    stream->SetVolume(100000);
    EXPECT_EQ(stream->GetRawVolume(), WaveStream::MAX_VOLUME);
    stream->SetVolumeAndPanRamp(10, 1 << 30, 99999);
    EXPECT_EQ(stream->GetRawVolume(), WaveStream::MAX_VOLUME);
    EXPECT_EQ(stream->GetPan(), WaveStream::PAN_RIGHT);
}

// The loudest interpolated frames at the largest gains, both signs, mixed
// against the model's 64-bit products: the 32-bit products must not wrap.
TEST_F(WaveStreamTest, TheLoudestFramesStayExact)
{
    for (const int32_t volume : {WaveStream::MAX_VOLUME, -WaveStream::MAX_VOLUME, 1 << 30}) {
        for (const int32_t pan : {0, 16384, -1, 32256}) {
            std::vector<int8_t> samples(64);
            for (size_t k = 0; k < samples.size(); ++k) {
                samples[k] = (k / 3) % 2 ? int8_t(127) : int8_t(-128);
            }
            SoundMixer mixer;
            const auto stream = WaveStream::CreateWithPan(MakeSample(samples), 255, volume, pan);
            const int32_t clamped = std::clamp(volume, -WaveStream::MAX_VOLUME, WaveStream::MAX_VOLUME);
            WaveStreamModel model(samples, 0, 0, false, 255, clamped, pan);
            mixer.AddStreamNow(stream);
            vmk::Array<int32_t> block(512);
            std::vector<int32_t> expected(512, 0);
            mixer.Fill(block, 0, 256);
            model.Fill(expected, 0, 256, true);
            for (int32_t k = 0; k < 512; ++k) {
                ASSERT_EQ(block[k], expected[size_t(k)]) << volume << " at " << pan << ", int " << k;
            }
        }
    }
}

TEST_F(WaveStreamTest, VolumeAndPanRampStepsTowardTheTargetGains)
{
    const auto stream = WaveStream::CreateWithPan(MakeSample(Noise(10, 1)), 256, 0, WaveStream::PAN_CENTRE);
    stream->SetVolumeAndPanRamp(100, 30, 8192);
    EXPECT_EQ(stream->GetRawVolume(), 30);
    EXPECT_EQ(stream->GetRampFrames(), 30);
    EXPECT_EQ(stream->GetVolumeStep(), 1);
    EXPECT_EQ(stream->GetLeftStep(), 1);
    EXPECT_EQ(stream->GetRightStep(), 1);
    EXPECT_TRUE(stream->IsRamping());
    // Gains already at the target: nothing changes but the ramp's end.
    stream->SetVolumeAndPanRamp(0, 40, 8192);
    stream->SetVolumeAndPanRamp(50, 40, 8192);
    EXPECT_FALSE(stream->IsRamping());
    EXPECT_EQ(stream->GetRawVolume(), 40);
}

TEST_F(WaveStreamTest, StopFadesOutThenSettlesTheRemainderAndLeaves)
{
    SoundMixer mixer;
    const auto stream = WaveStream::CreateWithPan(MakeSample(Noise(100, 1), 0, 100), 256, 16320, 8192);
    stream->SetLoopCount(-1);
    mixer.AddStreamNow(stream);
    stream->Stop(441);
    EXPECT_EQ(stream->GetRampFrames(), 441);
    EXPECT_EQ(stream->GetVolumeStep(), -37);
    EXPECT_EQ(stream->GetLeftStep(), -37);
    EXPECT_EQ(stream->GetVolume(), 0);
    Render(mixer, 441);
    EXPECT_TRUE(stream->IsLinked());
    EXPECT_EQ(stream->GetCurrentVolume(), 3);
    EXPECT_EQ(stream->GetLeftGain(), 3);
    EXPECT_EQ(stream->GetRampFrames(), 3);
    EXPECT_EQ(stream->GetVolumeStep(), -1);
    Render(mixer, 2);
    EXPECT_TRUE(stream->IsLinked());
    Render(mixer, 1);
    EXPECT_FALSE(stream->IsLinked());
    EXPECT_EQ(stream->GetCurrentVolume(), 0);
    EXPECT_FALSE(mixer.HasChildren());
}

// A hard-panned stream has one gain at 0 from the start; the unit-step ramp
// that settles the others must still run, or the stream never leaves.
TEST_F(WaveStreamTest, AHardPannedStopStillEnds)
{
    for (const int32_t pan : {0, 16384}) {
        SoundMixer mixer;
        const auto stream = WaveStream::CreateWithPan(MakeSample(Noise(100, 1), 0, 100), 256, 16320, pan);
        stream->SetLoopCount(-1);
        mixer.AddStreamNow(stream);
        stream->Stop(441);
        Render(mixer, 441 + 256);
        EXPECT_FALSE(stream->IsLinked()) << pan;
    }
}

TEST_F(WaveStreamTest, StopAtOnceOrWhenSilentLeavesAtOnce)
{
    SoundMixer mixer;
    const auto sample = MakeSample(Noise(100, 1));
    const auto now = WaveStream::CreateWithPan(sample, 256, 16320, 8192);
    const auto silent = WaveStream::CreateWithPan(sample, 256, 0, 8192);
    mixer.AddStreamNow(now);
    mixer.AddStreamNow(silent);
    now->Stop(0);
    silent->Stop(100);
    EXPECT_FALSE(now->IsLinked());
    EXPECT_FALSE(silent->IsLinked());
    EXPECT_EQ(now->GetRawVolume(), 0);
    EXPECT_FALSE(silent->IsRamping());
}

TEST_F(WaveStreamTest, OneShotStreamsEndAtTheirEndAndLeave)
{
    g_outputStereo.store(false);
    const auto sample = MakeSample(Ramp(300));
    SoundMixer mixer;
    const auto forward = Unit(sample);
    const auto backward = Unit(sample, -256);
    backward->SetPosition(299 * 256);
    mixer.AddStreamNow(forward);
    mixer.AddStreamNow(backward);
    Render(mixer, 299);
    EXPECT_TRUE(forward->IsLinked());
    EXPECT_TRUE(backward->IsLinked());
    Render(mixer, 1);
    EXPECT_FALSE(forward->IsLinked());
    EXPECT_EQ(forward->GetPosition(), 300 * 256);
    EXPECT_TRUE(forward->HasEnded());
    EXPECT_FALSE(backward->IsLinked());
    EXPECT_EQ(backward->GetPosition(), -1);
    EXPECT_TRUE(backward->HasEnded());
}

TEST_F(WaveStreamTest, ACountedLoopPlaysItsBodyOnceMoreForEachCount)
{
    g_outputStereo.store(false);
    const std::vector<int8_t> samples = Ramp(300);
    SoundMixer mixer;
    const auto stream = Unit(MakeSample(samples, 100, 200));
    stream->SetLoopCount(2);
    mixer.AddStreamNow(stream);
    const std::vector<int32_t> out = Render(mixer, 600);
    std::vector<int32_t> expected;
    for (int32_t k = 0; k < 200; ++k) {
        expected.push_back(samples[size_t(k)] * 256);
    }
    for (int32_t pass = 0; pass < 2; ++pass) {
        for (int32_t k = 100; k < 200; ++k) {
            expected.push_back(samples[size_t(k)] * 256);
        }
    }
    for (int32_t k = 200; k < 300; ++k) {
        expected.push_back(samples[size_t(k)] * 256);
    }
    expected.resize(600, 0);
    EXPECT_EQ(out, expected);
    EXPECT_FALSE(stream->IsLinked());
    EXPECT_EQ(stream->GetLoopCount(), 0);
}

TEST_F(WaveStreamTest, ABackAndForthLoopTurnsAtBothEnds)
{
    SoundMixer mixer;
    const auto stream = Unit(MakeSample(Ramp(300), 100, 200, true));
    stream->SetLoopCount(-1);
    mixer.AddStreamNow(stream);
    Render(mixer, 200);
    EXPECT_EQ(stream->GetPosition(), 2 * 51200 - 1 - 51200);
    EXPECT_EQ(stream->GetRawPitch(), -256);
    Render(mixer, 100);
    EXPECT_EQ(stream->GetPosition(), 25600);
    EXPECT_EQ(stream->GetRawPitch(), 256);
    EXPECT_TRUE(stream->IsLinked());
}

TEST_F(WaveStreamTest, LoopPointsOutsideTheSampleAreClamped)
{
    struct Case {
        int32_t loopStart;
        int32_t loopEnd;
        int32_t start;
        int32_t end;
    };
    const Case cases[] = {
        {-50, 100000, 0, 300}, {500, 600, 300, 300}, {-9, -2, 0, 0}, {250, 100000, 250, 300}, {200, 100, 200, 100},
    };
    for (const bool bidirectional : {false, true}) {
        for (const Case& c : cases) {
            const std::vector<int8_t> samples = Noise(300, 9);
            SoundMixer mixer;
            const auto stream = WaveStream::CreateWithPan(MakeSample(samples, c.loopStart, c.loopEnd, bidirectional),
                                                          3000, 16320, 8192);
            EXPECT_EQ(stream->GetLoopStart(), c.start);
            EXPECT_EQ(stream->GetLoopEnd(), c.end);
            stream->SetLoopCount(-1);
            WaveStreamModel model(samples, c.loopStart, c.loopEnd, bidirectional, 3000, 16320, 8192);
            model.SetLoopCount(-1);
            mixer.AddStreamNow(stream);
            for (int32_t round = 0; round < 8; ++round) {
                vmk::Array<int32_t> block(512);
                std::vector<int32_t> expected(512, 0);
                mixer.Fill(block, 0, 256);
                model.Fill(expected, 0, 256, true);
                for (int32_t k = 0; k < 512; ++k) {
                    ASSERT_EQ(block[k], expected[size_t(k)]) << c.loopStart << ".." << c.loopEnd;
                }
                ASSERT_EQ(stream->IsLinked(), model.IsLinked());
            }
            // No loop at all once the clamped points leave nothing between
            // them: the stream plays through and ends.
            EXPECT_EQ(stream->IsLinked(), c.end > c.start) << c.loopStart << ".." << c.loopEnd;
        }
    }
}

TEST_F(WaveStreamTest, OnlyTheLastPendingVolumeApplies)
{
    SoundMixer mixer;
    const auto stream = WaveStream::Create(MakeSample(Noise(1000, 1)), 100, 255);
    mixer.AddStreamNow(stream);
    stream->SetVolumeAndPanRamp(100, 0, 8192);
    stream->SetPendingVolume(10);
    stream->SetPendingVolume(20);
    Render(mixer, 1);
    EXPECT_EQ(stream->GetRawVolume(), 20 << 6);
    EXPECT_EQ(stream->GetCurrentVolume(), 20 << 6);
    EXPECT_FALSE(stream->IsRamping()) << "a pending volume ends a ramp";
    stream->SetPendingVolume(0);
    stream->Skip(1);
    EXPECT_EQ(stream->GetRawVolume(), 0);
}

TEST_F(WaveStreamTest, PositionPitchAndDirection)
{
    const auto stream = Unit(MakeSample(Noise(100, 1)), 300);
    stream->SetPosition(-5);
    EXPECT_EQ(stream->GetPosition(), -1);
    EXPECT_TRUE(stream->HasEnded());
    stream->SetPosition(100 * 256 + 7);
    EXPECT_EQ(stream->GetPosition(), 100 * 256);
    EXPECT_TRUE(stream->HasEnded());
    stream->SetPosition(99 * 256);
    EXPECT_FALSE(stream->HasEnded());
    stream->SetReverse(true);
    EXPECT_EQ(stream->GetRawPitch(), -300);
    stream->SetPitch(500);
    EXPECT_EQ(stream->GetRawPitch(), -500) << "the direction stays";
    EXPECT_EQ(stream->GetPitch(), 500);
    stream->SetPitch(1 << 30);
    EXPECT_EQ(stream->GetRawPitch(), -WaveStream::MAX_PITCH);
    stream->SetReverse(false);
    EXPECT_EQ(stream->GetRawPitch(), WaveStream::MAX_PITCH);
}

TEST_F(WaveStreamTest, IsActiveWhileItSoundsOrRamps)
{
    const auto stream = WaveStream::CreateWithPan(MakeSample(Noise(100, 1)), 256, 0, 8192);
    EXPECT_EQ(stream->IsActive(), 0);
    stream->SetVolumeRamp(10, 100);
    EXPECT_EQ(stream->IsActive(), 1);
    stream->SetRawVolume(5);
    EXPECT_EQ(stream->IsActive(), 1);
}

// Near the end of the longest sample at the largest step, and skipping far:
// in 32 bits the position or pitch x count would overflow.
TEST_F(WaveStreamTest, TheLongestSampleAndTheLargestStepsStayInRange)
{
    std::vector<int8_t> samples(size_t(WaveStream::MAX_SAMPLE_LENGTH), 5);
    const auto sample = MakeSample(samples, WaveStream::MAX_SAMPLE_LENGTH - 300, WaveStream::MAX_SAMPLE_LENGTH, true);
    const int32_t len = WaveStream::MAX_SAMPLE_LENGTH * 256;
    SoundMixer mixer;
    const auto forward = WaveStream::CreateWithPan(sample, WaveStream::MAX_PITCH, 16320, 8192);
    forward->SetPosition(len - 1);
    mixer.AddStreamNow(forward);
    Render(mixer, 4);
    EXPECT_FALSE(forward->IsLinked());
    EXPECT_EQ(forward->GetPosition(), len);

    for (const int32_t loops : {-1, 7}) {
        const auto looping = WaveStream::CreateWithPan(sample, WaveStream::MAX_PITCH, 16320, 8192);
        const auto skipped = WaveStream::CreateWithPan(sample, WaveStream::MAX_PITCH, 16320, 8192);
        looping->SetLoopCount(loops);
        skipped->SetLoopCount(loops);
        looping->SetPosition(len - 300 * 256);
        skipped->SetPosition(len - 300 * 256);
        SoundMixer filled;
        SoundMixer other;
        filled.AddStreamNow(looping);
        other.AddStreamNow(skipped);
        Render(filled, 20000);
        skipped->Skip(20000);
        EXPECT_EQ(skipped->IsLinked(), looping->IsLinked()) << loops;
        EXPECT_EQ(skipped->GetPosition(), looping->GetPosition()) << loops;
        EXPECT_EQ(skipped->GetRawPitch(), looping->GetRawPitch()) << loops;
        EXPECT_EQ(skipped->GetLoopCount(), looping->GetLoopCount()) << loops;
    }
}

// Skipping a back-and-forth loop a very long way costs one step, and lands
// where frame-by-frame reflection would.
TEST_F(WaveStreamTest, SkippingFarIntoABackAndForthLoop)
{
    const std::vector<int8_t> samples = Noise(300, 2);
    const auto sample = MakeSample(samples, 100, 103, true);
    const auto stream = WaveStream::CreateWithPan(sample, WaveStream::MAX_PITCH, 0, 8192);
    stream->SetLoopCount(-1);
    WaveStreamModel model(samples, 100, 103, true, WaveStream::MAX_PITCH, 0, 8192);
    model.SetLoopCount(-1);
    const int32_t frames = 1 << 19;
    stream->Skip(frames);
    std::vector<int32_t> scratch(512, 0);
    for (int32_t done = 0; done < frames; done += 256) {
        model.Fill(scratch, 0, 256, true);
    }
    EXPECT_EQ(stream->GetPosition(), model.GetPosition());
    EXPECT_EQ(stream->GetRawPitch(), model.GetPitch());
}

TEST_F(WaveStreamTest, ALoopThatEndsBeforeItStartsIsNoLoop)
{
    g_outputStereo.store(false);
    SoundMixer mixer;
    const auto stream = Unit(MakeSample(Ramp(300), 200, 100));
    stream->SetLoopCount(-1);
    mixer.AddStreamNow(stream);
    Render(mixer, 300);
    EXPECT_FALSE(stream->IsLinked());
    EXPECT_EQ(stream->GetLoopCount(), 0);
}

TEST_F(WaveStreamTest, ForwardInterpolationTakesTheFallbackBeyondItsEnd)
{
    g_outputStereo.store(false);
    const std::vector<int8_t> samples = {10, 20, 30, 40};
    const auto stream = Unit(MakeSample(samples), 255);
    vmk::Array<int32_t> block(256);
    EXPECT_EQ(stream->MixForward(block.data(), 0, 512, 256, -7), 3);
    EXPECT_EQ(stream->GetPosition(), 765);
    EXPECT_EQ(block[0], 10 * 256);
    EXPECT_EQ(block[1], 10 * 256 + (20 - 10) * 255);
    EXPECT_EQ(block[2], 20 * 256 + (-7 - 20) * 254);
    EXPECT_EQ(block[3], 0);
}

TEST_F(WaveStreamTest, BackwardAtExactlyMinus256ReadsWholeSamples)
{
    g_outputStereo.store(false);
    const std::vector<int8_t> samples = {10, 20, 30, 40};
    {
        const auto stream = Unit(MakeSample(samples), -256);
        stream->SetPosition(512);
        vmk::Array<int32_t> block(256);
        EXPECT_EQ(stream->MixBackward(block.data(), 0, 0, 256, 0), 3);
        EXPECT_EQ(stream->GetPosition(), -256);
        EXPECT_EQ(block[0], 30 * 256);
        EXPECT_EQ(block[1], 20 * 256);
        EXPECT_EQ(block[2], 10 * 256);
    }
    {
        const auto stream = Unit(MakeSample(samples), -255);
        stream->SetPosition(512);
        vmk::Array<int32_t> block(256);
        EXPECT_EQ(stream->MixBackward(block.data(), 0, 0, 256, 0), 3);
        // The interpolated kernel weighs s[idx - 1] and s[idx].
        EXPECT_EQ(block[0], 20 * 256);
        EXPECT_EQ(block[1], 10 * 256 + (20 - 10) * 1);
        EXPECT_EQ(block[2], 0 * 256 + (10 - 0) * 2);
    }
}

TEST_F(WaveStreamTest, MonoAndStereoAgreeOnTheLeftWhenCentred)
{
    const std::vector<int8_t> samples = Noise(500, 4);
    std::vector<int32_t> left;
    std::vector<int32_t> mono;
    for (const bool stereo : {true, false}) {
        g_outputStereo.store(stereo);
        SoundMixer mixer;
        const auto stream = WaveStream::CreateWithPan(MakeSample(samples), 300, 16320, 8192);
        mixer.AddStreamNow(stream);
        stream->SetVolumeRamp(200, 5000);
        const std::vector<int32_t> out = Render(mixer, 512);
        for (size_t k = 0; k < 512; ++k) {
            (stereo ? left : mono).push_back(stereo ? out[2 * k] : out[k]);
        }
    }
    EXPECT_EQ(left, mono);
}

TEST_F(WaveStreamTest, ASilentStreamOnlyAdvances)
{
    SoundMixer mixer;
    const auto stream = WaveStream::CreateWithPan(MakeSample(Noise(1000, 3)), 256, 0, 8192);
    mixer.AddStreamNow(stream);
    const std::vector<int32_t> out = Render(mixer, 256);
    EXPECT_EQ(out, std::vector<int32_t>(512, 0));
    EXPECT_EQ(stream->GetPosition(), 256 * 256);
}

using WaveStreamDeathTest = WaveStreamTest;

TEST_F(WaveStreamDeathTest, LoopCountOnlyBeforeTheStreamIsLinked)
{
    SoundMixer mixer;
    const auto stream = WaveStream::Create(MakeSample(Noise(10, 1)), 100, 255);
    mixer.AddStreamNow(stream);
    EXPECT_DEATH(stream->SetLoopCount(1), "IsLinked");
}

TEST_F(WaveStreamDeathTest, StreamOperationsBelongToTheWorkerDuringItsStep)
{
    const auto stream = WaveStream::Create(MakeSample(Noise(10, 1)), 100, 255);
    std::thread other([] {});
    g_idWorkerThread.store(other.get_id());
    other.join();
    vmk::Array<int32_t> block(512);
    EXPECT_DEATH(stream->Fill(block, 0, 256), "g_idWorkerThread");
    EXPECT_DEATH(stream->SetVolume(3), "g_idWorkerThread");
    // Pending volumes and creation are for any thread.
    stream->SetPendingVolume(3);
    EXPECT_NE(WaveStream::Create(MakeSample(Noise(10, 1)), 100, 255), nullptr);
    g_idWorkerThread.store(std::thread::id());
}

TEST_F(WaveStreamDeathTest, CreateNeedsASample)
{
    EXPECT_DEATH(WaveStream::Create(nullptr, 100, 255), "sample != nullptr");
}

} // namespace
} // namespace zun::tidemark::sound::test
