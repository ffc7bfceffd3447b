// Synthesised effects: the record (every optional part, the cases the
// synthesiser cannot hold, cuts at every byte), the start delay, the shared
// tables against their generators, waveforms, envelopes, a tone's
// frequency, the filter against a direct reference, mixing, and loading
// through an archive and the sample bank.

#include "libs/hal/system/callstack/ErrorInfo.h"
#include "libs/tidemark/quorl3/sound/SampleBank.h"
#include "libs/tidemark/quorl3/sound/SoundContentLoaders.h"
#include "libs/tidemark/quorl3/sound/SoundSample.h"
#include "libs/tidemark/quorl3/sound/ZunFx.h"
#include "libs/tidemark/quorl3/sound/tests/SoundTestSupport.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "tests/support/content/ArchiveBuilder.h"
#include "tests/support/content/MemoryLoader.h"
#include "tests/support/content/SoundContentWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zun::tidemark::sound::test {
namespace {

using namespace zun::testcontent;

zun::CheckedPacket PacketOf(const Bytes& bytes)
{
    return zun::CheckedPacket(bytes.data(), bytes.size());
}

// A tone that plays: a pitch envelope whose form is not 0 (a 0 first byte
// reads as an empty slot), one oscillator.
FxToneDesc PlainTone(uint8_t form = 1, int32_t hz = 0, uint16_t level = 50000)
{
    FxToneDesc tone;
    tone.pitch.form = form;
    tone.pitch.start = hz;
    tone.pitch.end = hz;
    tone.volume.form = 1;
    tone.volume.segments = {{65535, level}};
    tone.oscillators = {{100, 0, 0}};
    tone.duration = 100;
    return tone;
}

TEST(ZunFxDecodeTest, RecordsDecodeWithTheirOptionalParts)
{
    struct Case {
        const char* name;
        FxDesc recipe;
        void (*check)(const ZunFx& fx);
    };
    std::vector<Case> cases;
    {
        FxDesc recipe;
        recipe.loopStart = 300;
        recipe.loopEnd = 700;
        cases.push_back({"no tones", recipe, [](const ZunFx& fx) {
                             for (const auto& tone : fx.m_tones) {
                                 EXPECT_EQ(tone, nullptr);
                             }
                             EXPECT_EQ(fx.m_loopStart, 300);
                             EXPECT_EQ(fx.m_loopEnd, 700);
                         }});
    }
    {
        FxDesc recipe;
        FxToneDesc tone = PlainTone();
        tone.oscillators.clear();
        tone.echoDelay = 200;
        tone.echoFeedback = 40;
        tone.duration = 1234;
        tone.offset = 56;
        recipe.tones[3] = tone;
        cases.push_back({"tone without oscillators", recipe, [](const ZunFx& fx) {
                             const ZunFxTone& tone = *fx.m_tones[3];
                             EXPECT_EQ(tone.m_oscVolume[0], 0);
                             EXPECT_EQ(tone.m_echoDelay, 200);
                             EXPECT_EQ(tone.m_echoFeedback, 40);
                             EXPECT_EQ(tone.m_duration, 1234);
                             EXPECT_EQ(tone.m_offset, 56);
                             EXPECT_EQ(tone.m_pPitchModRate, nullptr);
                             EXPECT_EQ(tone.m_pGateMute, nullptr);
                             ASSERT_NE(tone.m_pFilter, nullptr);
                             EXPECT_EQ(tone.m_pFilter->m_pairs[0], 0);
                             // A 0 filter byte: the envelope keeps its ramp.
                             EXPECT_EQ(tone.m_pFilterEnvelope->m_segmentLevels, (std::vector<int32_t>{0, 65535}));
                         }});
    }
    {
        FxDesc recipe;
        FxToneDesc tone = PlainTone();
        tone.oscillators = {{1, -64, 0}, {127, 63, 127}, {128, -65, 128}, {32767, 16383, 32767}, {5, -16384, 9}};
        tone.pitchMod = {FxEnvelopeDesc{2, 10, 20, {{100, 200}}}, FxEnvelopeDesc{3, -5, 5, {{1, 2}, {3, 4}}}};
        tone.volumeMod = {FxEnvelopeDesc{4, 1, 2, {{5, 6}}}, FxEnvelopeDesc{1, 3, 4, {{7, 8}}}};
        tone.gate = {FxEnvelopeDesc{1, 0, 1000, {{9, 10}}}, FxEnvelopeDesc{1, 0, 0, {{11, 12}}}};
        recipe.tones[0] = tone;
        recipe.tones[9] = PlainTone(2);
        cases.push_back({"five oscillators and every modulation", recipe, [](const ZunFx& fx) {
                             const ZunFxTone& tone = *fx.m_tones[0];
                             EXPECT_EQ(tone.m_oscVolume, (std::array<int32_t, 5>{1, 127, 128, 32767, 5}));
                             EXPECT_EQ(tone.m_oscPitch, (std::array<int32_t, 5>{-64, 63, -65, 16383, -16384}));
                             EXPECT_EQ(tone.m_oscDelay, (std::array<int32_t, 5>{0, 127, 128, 32767, 9}));
                             ASSERT_NE(tone.m_pPitchModDepth, nullptr);
                             EXPECT_EQ(tone.m_pPitchModRate->m_form, 2);
                             EXPECT_EQ(tone.m_pPitchModDepth->m_start, -5);
                             EXPECT_EQ(tone.m_pPitchModDepth->m_segmentLevels, (std::vector<int32_t>{2, 4}));
                             EXPECT_EQ(tone.m_pVolumeModRate->m_form, 4);
                             EXPECT_EQ(tone.m_pGatePass->m_segmentDurations, (std::vector<int32_t>{11}));
                             EXPECT_NE(fx.m_tones[9], nullptr);
                         }});
    }
    {
        FxDesc recipe;
        FxToneDesc tone = PlainTone();
        tone.feedForward = {{{100, 100}, {2000, 2000}, false}};
        tone.feedback = {{{300, 400}, {5000, 6000}, true}, {{7, 7}, {8, 8}, false}};
        tone.unityGain[0] = 10;
        tone.unityGain[1] = 10;
        tone.filterSegments = {{1, 2}, {3, 4}, {5, 6}};
        recipe.tones[1] = tone;
        cases.push_back({"moving filter reads its envelope", recipe, [](const ZunFx& fx) {
                             const ZunFxFilter& f = *fx.m_tones[1]->m_pFilter;
                             EXPECT_EQ(f.m_pairs, (std::array<int32_t, 2>{1, 2}));
                             EXPECT_EQ(f.m_frequency[0][1][0], 100);
                             EXPECT_EQ(f.m_frequency[1][0][0], 300);
                             EXPECT_EQ(f.m_frequency[1][1][0], 400);
                             EXPECT_EQ(f.m_magnitude[1][1][0], 6000);
                             EXPECT_EQ(f.m_magnitude[1][1][1], 8);
                             EXPECT_EQ(fx.m_tones[1]->m_pFilterEnvelope->m_segmentLevels,
                                       (std::vector<int32_t>{2, 4, 6}));
                         }});
    }
    {
        FxDesc recipe;
        FxToneDesc tone = PlainTone();
        tone.feedForward = {{{100, 100}, {2000, 2000}, false}};
        tone.unityGain[0] = 10;
        tone.unityGain[1] = 10;
        recipe.tones[1] = tone;
        cases.push_back({"still filter reads no envelope", recipe, [](const ZunFx& fx) {
                             EXPECT_EQ(fx.m_tones[1]->m_pFilterEnvelope->m_segmentDurations,
                                       (std::vector<int32_t>{0, 65535}));
                         }});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = WriteFx(c.recipe);
        zun::CheckedPacket packet = PacketOf(bytes);
        ZunFx fx(packet);
        ASSERT_TRUE(fx.IsValid());
        EXPECT_EQ(packet.GetPos(), bytes.size());
        c.check(fx);
    }
}

TEST(ZunFxDecodeTest, RecordsTheSynthesiserCannotHoldAreRefused)
{
    struct Case {
        const char* name;
        void (*edit)(FxToneDesc& tone);
        bool valid;
    };
    const Case cases[] = {
        {"envelope without segments", [](FxToneDesc& t) { t.volume.segments.clear(); }, false},
        {"five feed-forward pairs", [](FxToneDesc& t) { t.pairCountByte = 0x51; }, false},
        {"five feedback pairs", [](FxToneDesc& t) { t.pairCountByte = 0x15; }, false},
        {"tone of 10001 ms", [](FxToneDesc& t) { t.duration = 10001; }, false},
        {"tone of 10000 ms", [](FxToneDesc& t) { t.duration = 10000; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FxDesc recipe;
        recipe.tones[0] = PlainTone();
        c.edit(*recipe.tones[0]);
        const Bytes bytes = WriteFx(recipe);
        zun::CheckedPacket packet = PacketOf(bytes);
        EXPECT_EQ(ZunFx(packet).IsValid(), c.valid);
    }
    // A sixth oscillator: five, then a non-zero volume where the 0 belongs.
    FxDesc recipe;
    FxToneDesc tone = PlainTone();
    tone.oscillators.assign(5, {10, 0, 0});
    recipe.tones[0] = tone;
    Bytes bytes = WriteFx(recipe);
    const Bytes oscillators = {10, 64, 0, 10, 64, 0, 10, 64, 0, 10, 64, 0, 10, 64, 0, 0};
    auto at = std::search(bytes.begin(), bytes.end(), oscillators.begin(), oscillators.end());
    ASSERT_NE(at, bytes.end());
    at[15] = 10;
    zun::CheckedPacket packet = PacketOf(bytes);
    EXPECT_FALSE(ZunFx(packet).IsValid());
}

TEST(ZunFxDecodeTest, ARecordCutAtAnyByteIsRefused)
{
    FxDesc recipe;
    FxToneDesc tone = PlainTone(2, 440);
    tone.oscillators = {{100, 3, 0}, {50, -200, 300}};
    tone.pitchMod = {FxEnvelopeDesc{2, 10, 20, {{100, 200}}}, FxEnvelopeDesc{3, -5, 5, {{1, 2}}}};
    tone.gate = {FxEnvelopeDesc{1, 0, 1000, {{9, 10}}}, FxEnvelopeDesc{1, 0, 0, {{11, 12}}}};
    tone.feedForward = {{{100, 200}, {2000, 3000}, true}};
    tone.feedback = {{{300, 300}, {5000, 5000}, false}};
    tone.unityGain[1] = 5;
    recipe.tones[2] = tone;
    recipe.tones[5] = PlainTone(3, 300);
    recipe.loopEnd = 20;
    const Bytes bytes = WriteFx(recipe);
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        const Bytes part(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut));
        zun::CheckedPacket packet = PacketOf(part);
        EXPECT_FALSE(ZunFx(packet).IsValid()) << "cut at " << cut;
    }
    zun::CheckedPacket whole = PacketOf(bytes);
    EXPECT_TRUE(ZunFx(whole).IsValid());
}

TEST(ZunFxDelayTest, LeadingSilenceBecomesDelay)
{
    struct Case {
        const char* name;
        std::vector<int32_t> offsets;
        int32_t loopStart, loopEnd;
        int32_t delay;
        std::vector<int32_t> offsetsAfter;
        int32_t loopStartAfter, loopEndAfter;
    };
    const Case cases[] = {
        {"two tones", {45, 130}, 0, 0, 2, {5, 90}, 0, 0},
        {"a tone at 0", {0, 130}, 0, 0, 0, {0, 130}, 0, 0},
        {"the loop starts earlier", {100, 130}, 40, 200, 2, {60, 90}, 0, 160},
        {"an empty loop range is ignored", {100}, 300, 300, 5, {0}, 300, 300},
        {"a backward loop range is ignored", {100}, 50, 10, 5, {0}, 50, 10},
        {"only a loop", {}, 40, 100, 2, {}, 0, 60},
        {"nothing", {}, 0, 0, 0, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZunFx fx;
        for (size_t i = 0; i < c.offsets.size(); ++i) {
            fx.m_tones[i] = std::make_unique<ZunFxTone>();
            fx.m_tones[i]->m_offset = c.offsets[i];
        }
        fx.m_loopStart = c.loopStart;
        fx.m_loopEnd = c.loopEnd;
        EXPECT_EQ(fx.CalculateDelay(), c.delay);
        for (size_t i = 0; i < c.offsets.size(); ++i) {
            EXPECT_EQ(fx.m_tones[i]->m_offset, c.offsetsAfter[i]);
        }
        EXPECT_EQ(fx.m_loopStart, c.loopStartAfter);
        EXPECT_EQ(fx.m_loopEnd, c.loopEndAfter);
        EXPECT_EQ(fx.CalculateDelay(), 0) << "a second call";
    }
}

// java-style 48-bit generator, written with the multiplier split in two
// halves so that its product is formed differently from the client's.
class Generator48 {
public:
    int32_t Next()
    {
        const uint64_t lo = (m_state * 0xECE66DULL) & MASK;
        const uint64_t hi = ((m_state * 0x5DEULL) << 24) & MASK;
        m_state = (lo + hi + 0xB) & MASK;
        return int32_t(uint32_t(m_state >> 16));
    }

private:
    static constexpr uint64_t MASK = (uint64_t(1) << 48) - 1;
    uint64_t m_state = 0x5DEECE66DULL;
};

TEST(ZunFxTablesTest, TablesFollowTheirGenerators)
{
    Generator48 generator;
    for (int32_t i = 0; i < 32768; ++i) {
        const int32_t expected = (generator.Next() & 2) != 0 ? 1 : -1;
        ASSERT_EQ(ZunFxTone::NoiseAt(i), expected) << i;
    }
    struct SineCase {
        int32_t index;
        int32_t value;
    };
    // 16384 sin(i / 5215.1903), truncated.
    const SineCase sines[] = {{0, 0}, {1, 3}, {8192, 16383}, {16384, 0}, {24576, -16383}, {32767, -3}};
    for (const SineCase& c : sines) {
        EXPECT_NEAR(ZunFxTone::SineAt(c.index), c.value, 0) << c.index;
    }
}

TEST(ZunFxToneTest, WaveformsTakePhaseAndAmplitude)
{
    struct Case {
        int32_t phase, amp, form, value;
    };
    const Case cases[] = {
        {0, 1000, 1, 1000},          {16383, 1000, 1, 1000},   {16384, 1000, 1, -1000},
        {32767, 1000, 1, -1000},     {0, 1000, 3, -1000},      {16384, 1000, 3, 0},
        {8192, 1000, 3, -500},       {8192, 16384, 2, 16383},  {0, 1000, 2, 0},
        {0, 77, 0, 0},               {0, 77, 5, 0},            {2607 * 3, 9, 4, 9 * ZunFxTone::NoiseAt(3)},
        {-2607 * 5, 9, 4, 9 * ZunFxTone::NoiseAt(-5 & 0x7fff)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZunFxTone::Evaluate(c.phase, c.amp, c.form), c.value)
            << "phase " << c.phase << " amp " << c.amp << " form " << c.form;
    }
}

TEST(ZunFxEnvelopeTest, StepsRampBetweenSegments)
{
    ZunFxEnvelope ramp; // 0 to 65535 over the period
    ramp.Reset();
    std::vector<int32_t> values;
    for (int32_t i = 0; i < 1000; ++i) {
        values.push_back(ramp.Step(1000));
    }
    EXPECT_EQ(values[0], 0);
    EXPECT_NEAR(values[500], 32767, 70);
    EXPECT_NEAR(values[999], 65535, 70);
    for (size_t i = 1; i < values.size(); ++i) {
        ASSERT_GE(values[i], values[i - 1]);
    }

    ZunFxEnvelope flat;
    flat.m_segmentDurations = {30000};
    flat.m_segmentLevels = {1234};
    flat.Reset();
    for (int32_t i = 0; i < 500; ++i) {
        ASSERT_EQ(flat.Step(400), 1234) << i;
    }
}

// Synthesises one tone of a fresh effect and returns its work samples.
std::vector<int32_t> SynthesizeTone(ZunFxTone& tone)
{
    const int32_t n = tone.m_duration * 22050 / 1000;
    const int32_t* work = tone.Synthesize(n, tone.m_duration);
    return std::vector<int32_t>(work, work + n);
}

std::unique_ptr<ZunFxTone> DecodeTone(const FxToneDesc& recipe)
{
    const Bytes bytes = WriteFxTone(recipe);
    zun::CheckedPacket packet = PacketOf(bytes);
    auto tone = std::make_unique<ZunFxTone>();
    EXPECT_TRUE(tone->Decode(packet));
    return tone;
}

TEST(ZunFxToneTest, APitchEnvelopeValueIsTheFrequencyInHertz)
{
    for (const int32_t hz : {220, 441, 1000, 3000}) {
        FxToneDesc recipe = PlainTone(2, hz);
        recipe.duration = 1000;
        auto tone = DecodeTone(recipe);
        const std::vector<int32_t> work = SynthesizeTone(*tone);
        int32_t rising = 0;
        for (size_t i = 1; i < work.size(); ++i) {
            rising += (work[i - 1] < 0 && work[i] >= 0) ? 1 : 0;
        }
        EXPECT_NEAR(rising, hz, 2) << hz << " Hz";
        // Sine at full envelope: amplitude (50000 x 16384 >> 15) = 25000.
        EXPECT_NEAR(*std::max_element(work.begin(), work.end()), 25000, 10);
    }
    // An oscillator pitch of 120 is one octave up.
    // The oscillator pitch scales the envelope's span: 120 is one octave up.
    for (const auto& [oscPitch, hz] : {std::pair{0, 440}, std::pair{120, 880}, std::pair{-120, 220}}) {
        FxToneDesc recipe = PlainTone(2, 0);
        recipe.pitch.end = 441;
        recipe.pitch.segments = {{65535, 65535}};
        recipe.oscillators = {{100, oscPitch, 0}};
        recipe.duration = 1000;
        auto tone = DecodeTone(recipe);
        const std::vector<int32_t> work = SynthesizeTone(*tone);
        int32_t rising = 0;
        for (size_t i = 1; i < work.size(); ++i) {
            rising += (work[i - 1] < 0 && work[i] >= 0) ? 1 : 0;
        }
        EXPECT_NEAR(rising, hz, 3) << "oscillator pitch " << oscPitch;
    }
}

TEST(ZunFxToneTest, GateEchoAndShortTones)
{
    {
        FxToneDesc recipe = PlainTone(1, 0);
        recipe.duration = 9;
        auto tone = DecodeTone(recipe);
        for (int32_t v : SynthesizeTone(*tone)) {
            ASSERT_EQ(v, 0);
        }
    }
    {
        // Square at phase 0 stays +25000; an echo longer than the tone changes nothing.
        FxToneDesc recipe = PlainTone(1, 0);
        recipe.echoDelay = 200;
        recipe.echoFeedback = 50;
        auto tone = DecodeTone(recipe);
        for (int32_t v : SynthesizeTone(*tone)) {
            ASSERT_EQ(v, 25000);
        }
    }
    {
        // An echo within the tone adds half of the sample 10 ms back, repeatedly,
        // up to the clamp.
        FxToneDesc recipe = PlainTone(1, 0, 10000);
        recipe.echoDelay = 10;
        recipe.echoFeedback = 50;
        auto tone = DecodeTone(recipe);
        const std::vector<int32_t> work = SynthesizeTone(*tone);
        // The delay is trunc(22.05 x 10) = 220 samples.
        EXPECT_EQ(work[0], 5000);
        EXPECT_EQ(work[219], 5000);
        EXPECT_EQ(work[220], 7500);
        EXPECT_EQ(work[440], 8750);
    }
    {
        // A gate starts muted and flips when its counter passes the threshold:
        // with mute start 0, end 256 x 65535 >> 8 the threshold follows the envelope.
        FxToneDesc recipe = PlainTone(1, 0);
        FxEnvelopeDesc mute{1, 2560, 2560, {{65535, 0}}};
        FxEnvelopeDesc pass{1, 0, 0, {{65535, 0}}};
        recipe.gate = {mute, pass};
        auto tone = DecodeTone(recipe);
        const std::vector<int32_t> work = SynthesizeTone(*tone);
        // Threshold 2560: the state flips at every tenth count (the flip
        // applies to the sample that reaches it), muted first.
        for (size_t i = 0; i < 40; ++i) {
            const bool muted = i < 9 || ((i - 9) / 10) % 2 == 1;
            EXPECT_EQ(work[i], muted ? 0 : 25000) << i;
        }
    }
}

// The filter pass written from its definition: separate input and output,
// coefficients fixed for the whole tone.
std::vector<int32_t> ReferenceFilter(const std::vector<int32_t>& x, const std::vector<int32_t>& ff,
                                     const std::vector<int32_t>& fb, int32_t gain)
{
    const auto n = int64_t(x.size());
    const auto nff = int64_t(ff.size());
    const auto nfb = int64_t(fb.size());
    std::vector<int32_t> y(x.size());
    auto tap = [](int64_t v, int64_t c) { return int64_t(int32_t((v * c) >> 16)); };
    for (int64_t i = 0; i < n; ++i) {
        int64_t acc = i + nff < n ? tap(x[size_t(i + nff)], gain) : 0;
        for (int64_t j = 0; j < nff; ++j) {
            const int64_t at = i + nff - 1 - j;
            if (at < n) {
                acc += tap(x[size_t(at)], ff[size_t(j)]);
            }
        }
        for (int64_t j = 0; j < nfb && j < i; ++j) {
            acc -= tap(y[size_t(i - 1 - j)], fb[size_t(j)]);
        }
        y[size_t(i)] = int32_t(uint32_t(uint64_t(acc)));
    }
    return y;
}

TEST(ZunFxFilterTest, CoefficientsArePairProductsScaledByTheGain)
{
    ZunFxFilter filter;
    filter.m_pairs = {3, 1};
    filter.m_unityGain = {8192, 8192};
    const int32_t freqs[] = {8000, 20000, 40000};
    const int32_t mags[] = {3000, 10000, 60000};
    for (int32_t k = 0; k < 3; ++k) {
        for (int32_t s = 0; s < 2; ++s) {
            filter.m_frequency[0][s][k] = freqs[k];
            filter.m_magnitude[0][s][k] = mags[k];
        }
    }
    filter.m_frequency[1][0][0] = filter.m_frequency[1][1][0] = 30000;
    filter.m_magnitude[1][0][0] = filter.m_magnitude[1][1][0] = 20000;
    ZunFxFilter::State state;
    ASSERT_EQ(filter.Compute(0, 0.0F, state), 6);
    ASSERT_EQ(filter.Compute(1, 0.0F, state), 2);
    // 10^(-8192 / 65536 x 20 / 20): the gain's dB step.
    const double gain = std::pow(10.0, -8192.0 / 6553.6);
    EXPECT_NEAR(state.m_gain, gain, 1e-6);
    // (1 + a0 z + b0 z^2)(1 + a1 z + b1 z^2)(1 + a2 z + b2 z^2), in double.
    std::vector<double> poly{1.0};
    for (int32_t k = 0; k < 3; ++k) {
        const double amp = 1.0 - std::pow(10.0, -mags[k] / 13107.2);
        const double w = std::pow(2.0, freqs[k] / 8192.0) * 32.703 * 2 * M_PI / 22050.0;
        const double pair[3] = {1.0, -2.0 * amp * std::cos(w), amp * amp};
        std::vector<double> next(poly.size() + 2, 0.0);
        for (size_t i = 0; i < poly.size(); ++i) {
            for (size_t j = 0; j < 3; ++j) {
                next[i + j] += poly[i] * pair[j];
            }
        }
        poly = next;
    }
    for (size_t j = 0; j < 6; ++j) {
        EXPECT_NEAR(state.m_coefficients[0][j], poly[j + 1] * gain, 1e-3) << j;
        EXPECT_NEAR(state.m_fixed[0][j], state.m_coefficients[0][j] * 65536.0, 1.0) << j;
    }
    const double amp = 1.0 - std::pow(10.0, -20000 / 13107.2);
    const double w = std::pow(2.0, 30000 / 8192.0) * 32.703 * 2 * M_PI / 22050.0;
    EXPECT_NEAR(state.m_coefficients[1][0], -2.0 * amp * std::cos(w), 1e-4);
    EXPECT_NEAR(state.m_coefficients[1][1], amp * amp, 1e-4);
}

TEST(ZunFxFilterTest, TheInPlacePassEqualsTheDirectFilter)
{
    for (const int32_t durationMs : {100, 11}) {
        SCOPED_TRACE(durationMs);
        FxToneDesc recipe = PlainTone(4, 3000, 30000); // noise
        recipe.duration = uint16_t(durationMs);
        auto tone = DecodeTone(recipe);
        const std::vector<int32_t> input = SynthesizeTone(*tone);

        recipe.feedForward = {{{9000, 9000}, {4000, 4000}, false}, {{20000, 20000}, {9000, 9000}, false}};
        recipe.feedback = {{{30000, 30000}, {12000, 12000}, false}};
        recipe.unityGain[0] = recipe.unityGain[1] = 3000;
        auto filtered = DecodeTone(recipe);
        const std::vector<int32_t> output = SynthesizeTone(*filtered);

        ZunFxFilter::State state;
        const int32_t nff = filtered->m_pFilter->Compute(0, 0.0F, state);
        const int32_t nfb = filtered->m_pFilter->Compute(1, 0.0F, state);
        const std::vector<int32_t> ff(state.m_fixed[0].begin(), state.m_fixed[0].begin() + nff);
        const std::vector<int32_t> fb(state.m_fixed[1].begin(), state.m_fixed[1].begin() + nfb);
        std::vector<int32_t> expected = ReferenceFilter(input, ff, fb, state.m_fixedGain);
        for (int32_t& v : expected) {
            v = std::clamp(v, -32768, 32767);
        }
        EXPECT_NE(output, input);
        EXPECT_EQ(output, expected);
    }
    // More coefficients than samples: no filter at all.
    FxToneDesc recipe = PlainTone(1, 0);
    recipe.duration = 10; // 220 samples
    auto tone = DecodeTone(recipe);
    tone->m_pFilter->m_pairs = {4, 4};
    tone->m_pFilter->m_unityGain = {30000, 30000};
    const int32_t* work = tone->Synthesize(7, 10);
    EXPECT_EQ(std::vector<int32_t>(work, work + 7), std::vector<int32_t>(7, 25000));
}

TEST(ZunFxMixTest, TonesSumIntoSaturatedBytes)
{
    FxDesc recipe;
    recipe.tones[0] = PlainTone(1, 0, 50000); // 25000 >> 8 = 97
    recipe.tones[4] = PlainTone(1, 0, 50000);
    recipe.tones[4]->offset = 50;
    recipe.tones[4]->duration = 100;
    recipe.loopStart = 10;
    recipe.loopEnd = 100;
    const Bytes bytes = WriteFx(recipe);
    zun::CheckedPacket packet = PacketOf(bytes);
    ZunFx fx(packet);
    ASSERT_TRUE(fx.IsValid());
    const vmk::shared_ptr<SoundSample> sample = fx.CreateWave();
    ASSERT_EQ(sample->GetLength(), 150 * 22050 / 1000);
    EXPECT_EQ(sample->m_sampleRate, 22050);
    EXPECT_EQ(sample->m_loopStart, 220);
    EXPECT_EQ(sample->m_loopEnd, 2205);
    EXPECT_FALSE(sample->m_bidirectional);
    EXPECT_EQ(sample->m_samples[0], 97);
    // The second tone starts at trunc(50 x 22.05) = 1102.
    EXPECT_EQ(sample->m_samples[1101], 97);
    EXPECT_EQ(sample->m_samples[1102], 127); // 97 + 97 saturates
    EXPECT_EQ(sample->m_samples[2204], 127);
    EXPECT_EQ(sample->m_samples[2205], 97);
    EXPECT_EQ(sample->m_samples[3306], 97);

    // A silent short tone still counts toward the length; zero-length effects are empty.
    FxDesc shortRecipe;
    shortRecipe.tones[0] = PlainTone(1, 0);
    shortRecipe.tones[0]->duration = 5;
    shortRecipe.tones[0]->offset = 20;
    const Bytes shortBytes = WriteFx(shortRecipe);
    zun::CheckedPacket shortPacket = PacketOf(shortBytes);
    ZunFx shortFx(shortPacket);
    const auto shortSample = shortFx.CreateWave();
    ASSERT_EQ(shortSample->GetLength(), 25 * 22050 / 1000);
    for (int8_t v : shortSample->m_samples) {
        ASSERT_EQ(v, 0);
    }
    FxDesc emptyRecipe;
    emptyRecipe.tones[0] = PlainTone(1, 0);
    emptyRecipe.tones[0]->duration = 0;
    const Bytes emptyBytes = WriteFx(emptyRecipe);
    zun::CheckedPacket emptyPacket = PacketOf(emptyBytes);
    ZunFx emptyFx(emptyPacket);
    EXPECT_EQ(emptyFx.CreateWave()->GetLength(), 0);
}

int g_fxWarningCount = 0;

class ZunFxLoadTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetSoundGlobals(22050, true);
        FxDesc good;
        good.tones[0] = PlainTone(1, 0);
        good.loopEnd = 40;
        m_effects.AddFile(0, 0, WriteFx(good));
        Bytes cut = WriteFx(good);
        cut.resize(cut.size() - 3);
        m_effects.AddFile(1, 0, cut);
        m_loader.AddArchive(4, m_effects);
        m_loader.SetMasterIndexFromIndexes();
        m_pArchive = m_loader.Open(4);
        m_loader.Update();
        ASSERT_TRUE(m_pArchive->HasIndex());
    }

    ArchiveBuilder m_effects;
    MemoryLoader m_loader;
    Xr4* m_pArchive = nullptr;
};

TEST_F(ZunFxLoadTest, LoadsReadyEffectsAndRefusesMalformedOnes)
{
    std::unique_ptr<ZunFx> fx;
    for (int i = 0; i < 3 && fx == nullptr; ++i) {
        fx = ZunFx::Load(*m_pArchive, 0, 0);
        m_loader.Update();
    }
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->m_loopEnd, 40);
    EXPECT_EQ(ZunFx::Load(*m_pArchive, 7, 0), nullptr); // missing

    g_fxWarningCount = 0;
    const WarningChannel::Sink previous = g_soundWarnings.SetSink([](const char*) { ++g_fxWarningCount; });
    for (int i = 0; i < 3; ++i) {
        ZunFx::Load(*m_pArchive, 1, 0);
        m_loader.Update();
    }
    EXPECT_EQ(ZunFx::Load(*m_pArchive, 1, 0), nullptr);
    g_soundWarnings.SetSink(previous);
    EXPECT_EQ(g_fxWarningCount, 1) << "warned once";
}

TEST_F(ZunFxLoadTest, TheSampleBankRendersThroughTheInstalledLoader)
{
    InstallSoundContentLoaders();
    SampleBank bank(m_pArchive, nullptr);
    vmk::Array<int32_t> budget;
    ErrorInfo error;
    vmk::shared_ptr<SoundSample> sample;
    for (int i = 0; i < 3 && sample == nullptr; ++i) {
        sample = bank.GetSynthesisedSample(0, budget, error);
        m_loader.Update();
    }
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->GetLength(), 2205);
    EXPECT_EQ(sample->m_loopEnd, 882);
    EXPECT_EQ(sample->m_samples[7], 97);
    SampleBank::SetLoaders({});
}

} // namespace
} // namespace zun::tidemark::sound::test

namespace zun::tidemark::sound::test {
namespace {

// Products of the largest stored values wrap in 32 bits; float steps past
// the int range saturate. Run under the sanitiser build, this shows neither
// is undefined.
TEST(ZunFxToneTest, ExtremeValuesWrapInsteadOfOverflowing)
{
    FxToneDesc recipe;
    recipe.pitch = {4, INT32_MIN, INT32_MAX, {{65535, 65535}}};
    recipe.volume = {1, INT32_MAX, INT32_MIN, {{0, 65535}, {65535, 0}}};
    recipe.pitchMod = {FxEnvelopeDesc{3, INT32_MIN, INT32_MAX, {{65535, 65535}}},
                     FxEnvelopeDesc{2, 0, 0, {{65535, 65535}}}};
    recipe.volumeMod = {FxEnvelopeDesc{4, INT32_MAX, INT32_MIN, {{65535, 65535}}},
                      FxEnvelopeDesc{1, 0, 0, {{65535, 65535}}}};
    recipe.gate = {FxEnvelopeDesc{1, INT32_MIN, INT32_MAX, {{100, 65535}}}, FxEnvelopeDesc{1, 0, 0, {{1, 1}}}};
    recipe.oscillators.assign(5, {32767, 16383, 32767});
    recipe.oscillators[1].pitch = -16384;
    recipe.oscillators[2].delay = 0;
    recipe.echoDelay = 1;
    recipe.echoFeedback = 32767;
    recipe.duration = 10;
    recipe.feedForward.assign(4, {{65535, 0}, {65535, 0}, true});
    recipe.feedback.assign(4, {{0, 65535}, {65535, 65535}, true});
    recipe.unityGain[0] = 0;
    recipe.unityGain[1] = 65535;
    auto tone = DecodeTone(recipe);
    for (const int32_t v : SynthesizeTone(*tone)) {
        ASSERT_GE(v, -32768);
        ASSERT_LE(v, 32767);
    }
}

} // namespace
} // namespace zun::tidemark::sound::test
