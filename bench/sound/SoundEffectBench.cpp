// The sound-effect synthesiser and the decimator:
//   SoundEffectMix: an effect of four tones, one second each, every tone
//     with three oscillators, pitch and volume modulation and a moving
//     filter, decoded and mixed to 8-bit samples, against the floor of a
//     plain loop adding the same number of oscillator samples from a sine
//     table. The synthesiser does much more per sample (envelopes, the
//     modulations, the filter), so the ratio is a cost per sample, not a
//     peer figure.
//   Decimate: one second of 22050 Hz samples lowered to 11025 Hz and to
//     16000 Hz, against a textbook resampler a user would write: for each
//     output sample, the same 14 taps of a Hamming-windowed sinc in floating
//     point, computed on the fly.

#include "libs/bytepacking/Packet.h"
#include "libs/tidemark/quorl3/sound/Decimator.h"
#include "libs/tidemark/quorl3/sound/ZunFx.h"
#include "tests/support/content/SoundContentWriter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace {

using namespace zun::testcontent;
using zun::tidemark::sound::Decimator;
using zun::tidemark::sound::ZunFx;

constexpr int TONES = 4;
constexpr int OSCILLATORS = 3;
constexpr int RATE = 22050;

FxEnvelopeDesc Envelope(uint8_t form, int32_t start, int32_t end)
{
    FxEnvelopeDesc envelope;
    envelope.form = form;
    envelope.start = start;
    envelope.end = end;
    envelope.segments = {{16384, 50000}, {49152, 20000}, {65535, 40000}};
    return envelope;
}

const zun::testcontent::Bytes& Effect()
{
    static const zun::testcontent::Bytes s_effect = [] {
        FxDesc effect;
        for (int t = 0; t < TONES; ++t) {
            FxToneDesc tone;
            tone.pitch = Envelope(uint8_t(1 + t % 4), 200 + 100 * t, 600 + 50 * t);
            tone.volume = Envelope(1, 0, 0);
            tone.pitchMod = std::make_pair(Envelope(1, 5, 10), Envelope(1, 10, 20));
            tone.volumeMod = std::make_pair(Envelope(1, 3, 6), Envelope(1, 20, 40));
            for (int o = 0; o < OSCILLATORS; ++o) {
                tone.oscillators.push_back({uint32_t(60 + 10 * o), int32_t(o * 12), uint32_t(o * 5)});
            }
            tone.duration = 1000;
            FxFilterPairDesc pair;
            pair.frequency[0] = 8000;
            pair.frequency[1] = 30000;
            pair.magnitude[0] = 20000;
            pair.magnitude[1] = 40000;
            pair.moves = true;
            tone.feedForward = {pair};
            tone.feedback = {pair};
            effect.tones[size_t(t)] = tone;
        }
        return WriteFx(effect);
    }();
    return s_effect;
}

void SoundEffectMixOurs(benchmark::State& state)
{
    const zun::testcontent::Bytes& bytes = Effect();
    for (auto _ : state) {
        zun::CheckedPacket packet(bytes.data(), bytes.size());
        ZunFx effect(packet);
        if (!effect.IsValid()) {
            state.SkipWithError("the effect did not decode");
            break;
        }
        vmk::Array<int8_t> samples;
        effect.Mix(samples);
        benchmark::DoNotOptimize(samples.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * RATE);
}

// The floor: as many oscillator samples, each a sine-table read and an add.
void SoundEffectMixSineLoop(benchmark::State& state)
{
    std::vector<int32_t> sine(32768);
    for (size_t i = 0; i < sine.size(); ++i) {
        sine[i] = int32_t(16384 * std::sin(2 * std::numbers::pi * double(i) / double(sine.size())));
    }
    std::vector<int32_t> mix(RATE);
    std::vector<int8_t> out(RATE);
    for (auto _ : state) {
        std::fill(mix.begin(), mix.end(), 0);
        for (int t = 0; t < TONES; ++t) {
            for (int o = 0; o < OSCILLATORS; ++o) {
                uint32_t phase = 0;
                const uint32_t step = uint32_t(300 + 100 * t + 12 * o);
                for (int i = 0; i < RATE; ++i) {
                    mix[size_t(i)] += sine[phase & 32767];
                    phase += step;
                }
            }
        }
        for (int i = 0; i < RATE; ++i) {
            out[size_t(i)] = int8_t(std::clamp(mix[size_t(i)] >> 10, -128, 127));
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * RATE);
}

std::vector<int8_t> Noise()
{
    std::vector<int8_t> samples(RATE);
    std::mt19937 random(3);
    for (int8_t& sample : samples) {
        sample = int8_t(random());
    }
    return samples;
}

void DecimateOurs(benchmark::State& state)
{
    const std::vector<int8_t> input = Noise();
    const Decimator decimator(RATE, int32_t(state.range(0)));
    for (auto _ : state) {
        vmk::Array<int8_t> samples(input.size());
        std::copy(input.begin(), input.end(), samples.data());
        decimator.Resample(samples);
        benchmark::DoNotOptimize(samples.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * RATE);
}

// A textbook resampler: each output sample sums 14 taps of a windowed sinc
// centred on its position in the input, in double precision.
void DecimateTextbook(benchmark::State& state)
{
    const std::vector<int8_t> input = Noise();
    const double ratio = double(state.range(0)) / RATE;
    const size_t outputs = size_t(double(input.size()) * ratio) + Decimator::TAPS;
    std::vector<int8_t> out(outputs);
    constexpr int HALF = Decimator::TAPS / 2;
    for (auto _ : state) {
        for (size_t k = 0; k < outputs; ++k) {
            const double centre = double(k) / ratio;
            const int64_t first = int64_t(std::floor(centre)) - HALF + 1;
            double sum = 0;
            for (int j = 0; j < Decimator::TAPS; ++j) {
                const int64_t n = first + j;
                if (n < 0 || n >= int64_t(input.size())) {
                    continue;
                }
                const double x = (double(n) - centre) * ratio;
                const double sinc = x == 0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
                const double window =
                    0.54 + 0.46 * std::cos(std::numbers::pi * (double(n) - centre) / double(HALF));
                sum += double(input[size_t(n)]) * ratio * sinc * window;
            }
            out[k] = int8_t(std::clamp(std::lround(sum), -128L, 127L));
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * RATE);
}

} // namespace

BENCHMARK(SoundEffectMixOurs)->Name("SoundEffectMix4Tones/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(SoundEffectMixSineLoop)->Name("SoundEffectMix4Tones/base:sine_table_loop")->Unit(benchmark::kMicrosecond);
BENCHMARK(DecimateOurs)->Name("Decimate1s/ours")->Arg(11025)->Arg(16000)->Unit(benchmark::kMicrosecond);
BENCHMARK(DecimateTextbook)->Name("Decimate1s/base:textbook_sinc")->Arg(11025)->Arg(16000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
