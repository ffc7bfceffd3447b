// The legacy sound library's hot path and its latency.
//
// WaveKernel/<k>: the sample streams' mixing kernel k (1 to 16: forward or
// backward, ramping or steady, direct or interpolated, stereo or mono) per
// output frame, against a plain scalar loop of the same integer formula.
//
// ClickLatency: with every thread running (the player task, the mixing
// thread) and the capture sink played at the device's pace by this thread,
// the output frames from the AddStream of a click to its first sample at
// the sink, against the buffering the design fixes: the 2048-frame fill
// target, three output rings and three queue buffers of 1024 frames (8192
// frames, about 370 ms at 22050 Hz). Manual time: the latency in seconds of
// audio. ZUN_BENCH_CLICK_SECONDS=600 clicks for ten minutes in one run and
// reports the smallest and largest latency seen and the share of clicks
// within one device block of the fixed buffering. A click heard early means
// the road had run short (the device, played by a sleeping thread, catches
// up after an oversleep faster than the 1 ms steps refill it).

#include "libs/hal/taskrunner/TaskRunnerManager.h"
#include "libs/tidemark/etrendercore/ETRenderCore.h"
#include "libs/tidemark/quorl3/sound/KVRPCMPlayer.h"
#include "libs/tidemark/quorl3/sound/PCMPlayer.h"
#include "libs/tidemark/quorl3/sound/SoundGlobals.h"
#include "libs/tidemark/quorl3/sound/SoundMixer.h"
#include "libs/tidemark/quorl3/sound/SoundSample.h"
#include "libs/tidemark/quorl3/sound/WaveStream.h"
#include "platform/audiotoolbox/audioqueue/AudioQueue.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace zun::tidemark::sound;

constexpr int32_t FRAMES = 4096;
constexpr int32_t SAMPLE_LENGTH = 1 << 20;
constexpr int32_t RATE = 22050;

vmk::shared_ptr<SoundSample> NoiseSample()
{
    vmk::Array<int8_t> samples(SAMPLE_LENGTH);
    uint32_t x = 12345;
    for (int8_t& sample : samples) {
        x = x * 1103515245u + 12345u;
        sample = int8_t(x >> 24);
    }
    return vmk::make_shared<SoundSample>(RATE, std::move(samples), 0, 0, false);
}

struct Kind {
    bool forward;
    bool ramp;
    bool direct;
    bool stereo;
};

// Kernel k of the family: forward before backward, ramps before steady
// gains, direct before interpolated, stereo before mono.
Kind KindOf(int64_t k)
{
    const auto bits = uint32_t(k - 1);
    return {(bits & 8) == 0, (bits & 4) == 0, (bits & 2) == 0, (bits & 1) == 0};
}

int32_t PitchOf(const Kind& kind)
{
    const int32_t step = kind.direct ? 256 : 255;
    return kind.forward ? step : -step;
}

int32_t StartOf(const Kind& kind)
{
    return kind.forward ? 1000 * 256 : (SAMPLE_LENGTH - 1000) * 256;
}

void WaveKernelOurs(benchmark::State& state)
{
    const Kind kind = KindOf(state.range(0));
    g_outputRate.store(RATE);
    g_outputStereo.store(kind.stereo);
    const auto sample = NoiseSample();
    const auto stream = WaveStream::CreateWithPan(sample, PitchOf(kind), 16320, 5000);
    std::vector<int32_t> block(2 * FRAMES, 0);
    int32_t target = 1000;
    for (auto _ : state) {
        stream->SetPosition(StartOf(kind));
        if (kind.ramp) {
            // Longer than the block: the ramp kernel runs throughout.
            stream->SetVolumeAndPanRamp(100000, target, 5000);
            target = target == 1000 ? 16320 : 1000;
        }
        const int32_t end = kind.forward ? stream->MixForward(block.data(), 0, SAMPLE_LENGTH * 256, FRAMES, 0)
                                         : stream->MixBackward(block.data(), 0, 0, FRAMES, 0);
        benchmark::DoNotOptimize(end);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES);
}

template <bool FORWARD, bool RAMP, bool DIRECT, bool STEREO>
void Plain(const int8_t* s, int32_t* out, int32_t position, int32_t pitch, int32_t left, int32_t right,
           int32_t volume, int32_t leftStep, int32_t rightStep, int32_t volumeStep)
{
    for (int32_t i = 0; i < FRAMES; ++i) {
        const int32_t idx = position >> 8;
        const int32_t f = position & 255;
        int32_t v;
        if (DIRECT) {
            v = s[idx] * 256;
        } else if (FORWARD) {
            v = s[idx] * 256 + (s[idx + 1] - s[idx]) * f;
        } else {
            v = s[idx - 1] * 256 + (s[idx] - s[idx - 1]) * f;
        }
        if (STEREO) {
            out[2 * i] = int32_t(uint32_t(out[2 * i]) + uint32_t((v * left) >> 6));
            out[2 * i + 1] = int32_t(uint32_t(out[2 * i + 1]) + uint32_t((v * right) >> 6));
        } else {
            out[i] = int32_t(uint32_t(out[i]) + uint32_t((v * volume) >> 6));
        }
        if (RAMP) {
            left += leftStep;
            right += rightStep;
            volume += volumeStep;
        }
        position += pitch;
    }
}

using PlainLoop = void (*)(const int8_t*, int32_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                           int32_t);

const PlainLoop PLAIN[16] = {
    &Plain<true, true, true, true>,    &Plain<true, true, true, false>,   &Plain<true, true, false, true>,
    &Plain<true, true, false, false>,  &Plain<true, false, true, true>,   &Plain<true, false, true, false>,
    &Plain<true, false, false, true>,  &Plain<true, false, false, false>, &Plain<false, true, true, true>,
    &Plain<false, true, true, false>,  &Plain<false, true, false, true>,  &Plain<false, true, false, false>,
    &Plain<false, false, true, true>,  &Plain<false, false, true, false>, &Plain<false, false, false, true>,
    &Plain<false, false, false, false>,
};

void WaveKernelPlain(benchmark::State& state)
{
    const Kind kind = KindOf(state.range(0));
    const auto sample = NoiseSample();
    const int8_t* pSamples = sample->m_samples.data();
    std::vector<int32_t> block(2 * FRAMES, 0);
    const PlainLoop loop = PLAIN[state.range(0) - 1];
    for (auto _ : state) {
        loop(pSamples, block.data(), StartOf(kind), PitchOf(kind), 13000, 18000, 16320, 1, -1, 1);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES);
}

// The whole road with real threads; this thread is the device.
class ClickRig {
public:
    static constexpr int32_t DEVICE_FRAMES = 1024;
    static constexpr int32_t FIXED_BUFFERING = 2048 + 3 * 1024 + 3 * 1024;

    ClickRig()
    {
        g_outputRate.store(RATE);
        g_outputStereo.store(true);
        g_idMainThread.store(std::this_thread::get_id());
        m_sink.Install();
        PCMPlayer::SetFactory(vmk::make_unique<KVRPCMPlayer::Factory>(m_core));
        m_player = PCMPlayer::Create(0, 2048);
        m_root->AddStreamNow(m_effects);
        m_player->SetInput(m_root);
        vmk::Array<int8_t> click(64);
        std::fill(click.begin(), click.end(), int8_t(100));
        m_click = vmk::make_shared<SoundSample>(RATE, std::move(click), 0, 0, false);
        m_next = std::chrono::steady_clock::now();
        // Half a second to reach the steady state.
        for (int32_t k = 0; k < 11; ++k) {
            PlayOneBuffer();
        }
    }
    ~ClickRig()
    {
        m_player->Shutdown();
        m_player = nullptr;
        PCMPlayer::SetFactory(nullptr);
        m_sink.Uninstall();
    }

    // Frames played from the AddStream to the click's first sample.
    int64_t Click()
    {
        std::uniform_int_distribution<int32_t> phase(0, 46);
        std::this_thread::sleep_for(std::chrono::milliseconds(phase(m_random)));
        const int64_t added = m_played;
        m_effects->AddStream(WaveStream::Create(m_click, 100, 255));
        int64_t heard = -1;
        while (heard < 0 && m_played - added < 4 * FIXED_BUFFERING) {
            heard = PlayOneBuffer();
        }
        // Let the click pass.
        for (int32_t k = 0; k < 2; ++k) {
            PlayOneBuffer();
        }
        return heard < 0 ? 4 * FIXED_BUFFERING : heard - added;
    }

private:
    // Waits for the buffer's time, plays it; the frame of the first loud
    // sample, or -1.
    int64_t PlayOneBuffer()
    {
        m_next += std::chrono::microseconds(int64_t(DEVICE_FRAMES) * 1000000 / RATE);
        std::this_thread::sleep_until(m_next);
        const size_t before = m_sink.GetCaptured().size();
        m_sink.Play(DEVICE_FRAMES * 4);
        const vmk::vector<uint8_t>& bytes = m_sink.GetCaptured();
        int64_t found = -1;
        for (size_t k = before; k + 1 < bytes.size(); k += 2) {
            int16_t value = 0;
            memcpy(&value, bytes.data() + k, 2);
            if (value > 1000 || value < -1000) {
                found = m_played + int64_t((k - before) / 4);
                break;
            }
        }
        m_played += int64_t((bytes.size() - before) / 4);
        m_sink.ClearCaptured();
        return found;
    }

    zun::platform::AudioCaptureSink m_sink;
    zun::tidemark::ETRenderCore m_core;
    vmk::unique_ptr<PCMPlayer> m_player;
    vmk::shared_ptr<SoundMixer> m_root = vmk::make_shared<SoundMixer>();
    vmk::shared_ptr<SoundMixer> m_effects = vmk::make_shared<SoundMixer>();
    vmk::shared_ptr<SoundSample> m_click;
    std::chrono::steady_clock::time_point m_next;
    int64_t m_played = 0;
    std::mt19937 m_random{7};
};

void ClickLatencyOurs(benchmark::State& state)
{
    ClickRig rig;
    const char* pSeconds = std::getenv("ZUN_BENCH_CLICK_SECONDS");
    const double seconds = pSeconds != nullptr ? std::atof(pSeconds) : 0.0;
    int64_t smallest = INT64_MAX;
    int64_t largest = 0;
    int64_t clicks = 0;
    int64_t within = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        int64_t sum = 0;
        int64_t count = 0;
        do {
            const int64_t frames = rig.Click();
            smallest = std::min(smallest, frames);
            largest = std::max(largest, frames);
            sum += frames;
            ++count;
            within += std::abs(frames - ClickRig::FIXED_BUFFERING) <= ClickRig::DEVICE_FRAMES ? 1 : 0;
        } while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds);
        clicks += count;
        state.SetIterationTime(double(sum) / double(count) / RATE);
    }
    state.counters["min_frames"] = double(smallest);
    state.counters["max_frames"] = double(largest);
    state.counters["clicks"] = double(clicks);
    // The share of clicks within one device block of the fixed buffering.
    state.counters["within_block"] = double(within) / double(std::max<int64_t>(clicks, 1));
}

void ClickLatencyFixed(benchmark::State& state)
{
    for (auto _ : state) {
        state.SetIterationTime(double(ClickRig::FIXED_BUFFERING) / RATE);
    }
    state.counters["frames"] = ClickRig::FIXED_BUFFERING;
}

} // namespace

[[maybe_unused]] static const int REGISTERED = [] {
    for (int64_t kernel = 1; kernel <= 16; ++kernel) {
        benchmark::RegisterBenchmark("WaveKernel/ours", WaveKernelOurs)->Arg(kernel);
        benchmark::RegisterBenchmark("WaveKernel/base:plain loop", WaveKernelPlain)->Arg(kernel);
    }
    benchmark::RegisterBenchmark("ClickLatency/ours", ClickLatencyOurs)->UseManualTime()->Iterations(1);
    benchmark::RegisterBenchmark("ClickLatency/base:fixed buffering", ClickLatencyFixed)
        ->UseManualTime()
        ->Iterations(1);
    return 0;
}();

BENCHMARK_MAIN();
