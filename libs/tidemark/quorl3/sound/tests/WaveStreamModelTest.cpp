// WaveStream's blocks and state against the slow per-frame model, for every
// kernel (direction, ramp or steady, direct or interpolated, stereo or
// mono) and every loop kind, in blocks split at odd places; and Skip against
// Fill on the same runs.

#include "libs/tidemark/quorl3/sound/SoundMixer.h"
#include "libs/tidemark/quorl3/sound/WaveStream.h"
#include "libs/tidemark/quorl3/sound/tests/SoundTestSupport.h"
#include "libs/tidemark/quorl3/sound/tests/WaveStreamModel.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace zun::tidemark::sound::test {
namespace {

constexpr int32_t SAMPLE_LENGTH = 400;
constexpr int32_t LOOP_START = 100;
constexpr int32_t LOOP_END = 200;
constexpr int32_t VOLUME = 16320;
constexpr int32_t PAN = 5000;

struct LoopKind {
    const char* name;
    int32_t loopCount;
    bool bidirectional;
};

const LoopKind LOOP_KINDS[] = {
    {"once", 0, false},           {"counted", 2, false},          {"endless", -1, false},
    {"countedBackAndForth", 3, true}, {"endlessBackAndForth", -1, true},
};

enum class Gain { STEADY, RAMP, STOP };

const char* GainName(Gain gain)
{
    switch (gain) {
    case Gain::STEADY:
        return "steady";
    case Gain::RAMP:
        return "ramp";
    case Gain::STOP:
        return "stop";
    }
    return "?";
}

// Block pieces: whole blocks and blocks cut in two at odd frames.
const std::vector<std::pair<int32_t, int32_t>> PIECES = {{0, 256}, {0, 100}, {100, 156}, {0, 1},
                                                         {1, 254}, {255, 1}, {0, 256}, {0, 37}};

using Case = std::tuple<int32_t, int32_t, bool, Gain>;

class WaveStreamModelTest : public testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        const auto [pitch, kind, stereo, gain] = GetParam();
        ResetSoundGlobals(22050, stereo);
        m_samples = Noise(SAMPLE_LENGTH, uint32_t(kind * 7 + 3));
        const LoopKind& loop = LOOP_KINDS[kind];
        m_sample = MakeSample(m_samples, LOOP_START, LOOP_END, loop.bidirectional);
        m_stream = WaveStream::CreateWithPan(m_sample, pitch, VOLUME, PAN);
        ASSERT_NE(m_stream, nullptr);
        m_stream->SetLoopCount(loop.loopCount);
        m_model = std::make_unique<WaveStreamModel>(m_samples, LOOP_START, LOOP_END, loop.bidirectional, pitch,
                                                    VOLUME, PAN);
        m_model->SetLoopCount(loop.loopCount);
        if (pitch < 0) {
            // Backwards from the last whole sample.
            m_stream->SetPosition((SAMPLE_LENGTH - 1) * 256);
            m_model->SetPosition((SAMPLE_LENGTH - 1) * 256);
        }
        m_mixer.AddStreamNow(m_stream);
    }

    void ExpectSameState(const std::string& where)
    {
        ASSERT_EQ(m_stream->IsLinked(), m_model->IsLinked()) << where;
        if (!m_model->IsLinked() && m_model->GetVolume() == 0 && m_model->GetRamp() == 0 &&
            std::get<3>(GetParam()) == Gain::STOP) {
            return; // a stopped stream's position no longer matters
        }
        EXPECT_EQ(m_stream->GetPosition(), m_model->GetPosition()) << where;
        EXPECT_EQ(m_stream->GetRawPitch(), m_model->GetPitch()) << where;
        EXPECT_EQ(m_stream->GetLoopCount(), m_model->GetLoopCount()) << where;
        EXPECT_EQ(m_stream->GetCurrentVolume(), m_model->GetCurrentVolume()) << where;
        EXPECT_EQ(m_stream->GetLeftGain(), m_model->GetLeft()) << where;
        EXPECT_EQ(m_stream->GetRightGain(), m_model->GetRight()) << where;
        EXPECT_EQ(m_stream->GetRampFrames(), m_model->GetRamp()) << where;
    }

    std::vector<int8_t> m_samples;
    vmk::shared_ptr<SoundSample> m_sample;
    vmk::shared_ptr<WaveStream> m_stream;
    std::unique_ptr<WaveStreamModel> m_model;
    SoundMixer m_mixer;
};

TEST_P(WaveStreamModelTest, BlocksAndStateMatchTheModel)
{
    const auto [pitch, kind, stereo, gain] = GetParam();
    if (gain == Gain::RAMP) {
        // Ends in the second block.
        m_stream->SetVolumeAndPanRamp(300, 9000, 12000);
        m_model->Ramp(300, 9000, 12000);
        ASSERT_EQ(m_stream->GetRampFrames(), m_model->GetRamp());
    }
    const int32_t channels = stereo ? 2 : 1;
    int32_t piece = 0;
    for (int32_t round = 0; round < 6; ++round) {
        for (const auto& [offset, count] : PIECES) {
            if (gain == Gain::STOP && round == 1 && piece == 9) {
                // A fade that ends in the middle of a later block.
                m_stream->Stop(441);
                m_model->Stop(441);
            }
            vmk::Array<int32_t> block(256 * channels);
            std::vector<int32_t> expected(256 * channels, 0);
            // Streams add: start from something other than zero.
            for (int32_t k = 0; k < 256 * channels; ++k) {
                block[k] = k * 3;
                expected[size_t(k)] = k * 3;
            }
            m_mixer.Fill(block, offset, count);
            m_model->Fill(expected, offset, count, stereo);
            const std::string where = "piece " + std::to_string(piece);
            for (int32_t k = 0; k < 256 * channels; ++k) {
                ASSERT_EQ(block[k], expected[size_t(k)]) << where << " int " << k;
            }
            ExpectSameState(where);
            if (HasFatalFailure()) {
                return;
            }
            ++piece;
        }
    }
}

std::string CaseName(const testing::TestParamInfo<Case>& info)
{
    const auto [pitch, kind, stereo, gain] = info.param;
    std::string name = (pitch < 0 ? "back" + std::to_string(-pitch) : "pitch" + std::to_string(pitch));
    return name + "_" + LOOP_KINDS[kind].name + (stereo ? "_stereo_" : "_mono_") + GainName(gain);
}

INSTANTIATE_TEST_SUITE_P(Kernels, WaveStreamModelTest,
                         testing::Combine(testing::Values(256, -256, 255, -255, 1, 3000, 0),
                                          testing::Range(0, int32_t(std::size(LOOP_KINDS))), testing::Bool(),
                                          testing::Values(Gain::STEADY, Gain::RAMP, Gain::STOP)),
                         CaseName);

// Skip advances exactly as Fill does: the same position, direction, loop
// count and link, whatever the loop, after every piece. Ramps are left out:
// Skip settles a ramp at its end, where Fill may add a few unit steps.
class WaveStreamSkipTest : public testing::TestWithParam<std::tuple<int32_t, int32_t>> {};

TEST_P(WaveStreamSkipTest, SkipKeepsInStepWithFill)
{
    const auto [pitch, kind] = GetParam();
    ResetSoundGlobals(22050, true);
    const LoopKind& loop = LOOP_KINDS[kind];
    const auto sample = MakeSample(Noise(SAMPLE_LENGTH, 5), LOOP_START, LOOP_END, loop.bidirectional);
    vmk::shared_ptr<WaveStream> streams[2];
    SoundMixer mixers[2];
    for (int32_t k = 0; k < 2; ++k) {
        streams[k] = WaveStream::CreateWithPan(sample, pitch, VOLUME, PAN);
        streams[k]->SetLoopCount(loop.loopCount);
        if (pitch < 0) {
            streams[k]->SetPosition((SAMPLE_LENGTH - 1) * 256);
        }
        mixers[k].AddStreamNow(streams[k]);
    }
    vmk::Array<int32_t> block(512);
    int32_t piece = 0;
    for (int32_t round = 0; round < 6; ++round) {
        for (const auto& [offset, count] : PIECES) {
            streams[0]->Fill(block, offset, count);
            streams[1]->Skip(count);
            ASSERT_EQ(streams[1]->IsLinked(), streams[0]->IsLinked()) << piece;
            ASSERT_EQ(streams[1]->GetPosition(), streams[0]->GetPosition()) << piece;
            ASSERT_EQ(streams[1]->GetRawPitch(), streams[0]->GetRawPitch()) << piece;
            ASSERT_EQ(streams[1]->GetLoopCount(), streams[0]->GetLoopCount()) << piece;
            ++piece;
        }
    }
}

std::string SkipCaseName(const testing::TestParamInfo<std::tuple<int32_t, int32_t>>& info)
{
    const int32_t pitch = std::get<0>(info.param);
    const int32_t kind = std::get<1>(info.param);
    return (pitch < 0 ? "back" + std::to_string(-pitch) : "pitch" + std::to_string(pitch)) + "_" +
           LOOP_KINDS[kind].name;
}

INSTANTIATE_TEST_SUITE_P(Loops, WaveStreamSkipTest,
                         testing::Combine(testing::Values(256, -256, 255, -255, 1, 3000, 0, WaveStream::MAX_PITCH,
                                                          -WaveStream::MAX_PITCH),
                                          testing::Range(0, int32_t(std::size(LOOP_KINDS)))),
                         SkipCaseName);

} // namespace
} // namespace zun::tidemark::sound::test
