// The audio layer's hot paths against the plain loops a user would write:
// AudioBuffer::MixFrom per output sample (equal rates, doubling, halving)
// against a scalar gain-and-add or interpolation loop, and a whole mixer
// step of 8, 32 and 64 PCM voices against a loop summing as many
// gain-scaled float buffers. The mixer cases report the real-time factor:
// seconds of 22050 Hz audio mixed per second of work.

#include "libs/hal/audio/AudioBuffer.h"
#include "libs/hal/audio/AudioBufferHandler.h"
#include "libs/hal/audio/AudioBuss.h"
#include "libs/hal/audio/AudioMixer.h"
#include "libs/hal/audio/AudioRenderer.h"
#include "libs/hal/audio/MixerWorker.h"
#include "libs/hal/audio/VoiceInstance.h"
#include "libs/hal/taskrunner/TaskRunnerManager.h"
#include "platform/audiotoolbox/audioqueue/AudioQueue.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using zun::AudioBuffer;

constexpr uint32_t RATE = 22050;
constexpr uint32_t OUTPUT_FRAMES = 2048;
constexpr uint32_t STEP_FRAMES = 1024;

std::vector<float> Noise(uint32_t count)
{
    std::vector<float> samples(count);
    uint32_t x = 12345;
    for (float& sample : samples) {
        x = x * 1103515245u + 12345u;
        sample = float(int32_t(x >> 8) - (1 << 23)) / float(1 << 23);
    }
    return samples;
}

// A source that yields OUTPUT_FRAMES output frames at the mixer's rate.
vmk::shared_ptr<AudioBuffer> Source(uint32_t sourceRate)
{
    const uint32_t frames = uint32_t(uint64_t(OUTPUT_FRAMES) * sourceRate / RATE);
    auto buffer = vmk::make_shared<AudioBuffer>(frames, 1, sourceRate, zun::AudioFormats::FLOAT_32);
    const std::vector<float> samples = Noise(frames);
    std::copy(samples.begin(), samples.end(), buffer->GetChannelData(0));
    buffer->CommitWrite(frames);
    return buffer;
}

void MixFromOurs(benchmark::State& state)
{
    const auto sourceRate = uint32_t(state.range(0));
    const vmk::shared_ptr<AudioBuffer> source = Source(sourceRate);
    AudioBuffer destination(4096, 2, RATE, zun::AudioFormats::FLOAT_32);
    for (auto _ : state) {
        int32_t consumed = 0;
        int32_t produced = 0;
        destination.MixFrom(*source, 0, 0, consumed, produced, false, 0.5f, 0.0f);
        benchmark::DoNotOptimize(produced);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * OUTPUT_FRAMES);
}

void MixFromPlain(benchmark::State& state)
{
    const auto sourceRate = uint32_t(state.range(0));
    const vmk::shared_ptr<AudioBuffer> source = Source(sourceRate);
    const float* pIn = source->GetChannelData(0);
    const uint32_t last = uint32_t(source->GetNumberSamplesCanBeRead(0)) - 1;
    std::vector<float> out(4096);
    const float gain = 0.5f * std::cos(float(M_PI / 4));
    const float ratio = float(sourceRate) / float(RATE);
    for (auto _ : state) {
        float* pOut = out.data();
        if (sourceRate == RATE) {
            for (uint32_t k = 0; k < OUTPUT_FRAMES; ++k) {
                pOut[k] += pIn[k] * gain;
            }
        } else if (2 * sourceRate == RATE) {
            for (uint32_t k = 0; k < OUTPUT_FRAMES; ++k) {
                pOut[k] += pIn[k / 2] * gain;
            }
        } else {
            for (uint32_t k = 0; k < OUTPUT_FRAMES; ++k) {
                const float pos = float(k) * ratio;
                const auto i0 = uint32_t(pos);
                const uint32_t i1 = std::min(i0 + 1, last);
                const float frac = pos - float(i0);
                pOut[k] += (pIn[i0] + (pIn[i1] - pIn[i0]) * frac) * gain;
            }
        }
        benchmark::DoNotOptimize(pOut);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * OUTPUT_FRAMES);
}

void ReportRealTime(benchmark::State& state)
{
    state.counters["realtime_x"] =
        benchmark::Counter(double(state.iterations()) * STEP_FRAMES / RATE, benchmark::Counter::kIsRate);
}

// One mixer step of `voices` PCM voices, each 1024 frames of its own loop,
// and the master bus emptied as the device side would.
void MixerStepOurs(benchmark::State& state)
{
    zun::TaskRunnerManager::SetRealTimeSchedulingAllowed(false);
    zun::platform::AudioCaptureSink sink;
    sink.Install();
    vmk::shared_ptr<zun::AudioRenderer> holder;
    if (!zun::AudioRenderer::Create(holder, {56, RATE, 4096, 1024}, nullptr)) {
        state.SkipWithError("no renderer");
        return;
    }
    zun::AudioMixer& mixer = *holder->GetMixer();
    const auto voices = uint32_t(state.range(0));
    for (uint32_t i = 0; i < voices; ++i) {
        auto buffer = vmk::make_shared<AudioBuffer>(STEP_FRAMES, 1, RATE, zun::AudioFormats::FLOAT_32);
        const std::vector<float> samples = Noise(STEP_FRAMES + i);
        std::copy(samples.begin() + i, samples.end(), buffer->GetChannelData(0));
        buffer->CommitWrite(STEP_FRAMES);
        zun::VoiceInstance& voice = mixer.GetVoice(i);
        voice.SetPcmSource(vmk::make_shared<zun::AudioBufferHandler>(buffer));
        voice.SetGain(0.5f + 0.001f * float(i));
        voice.SetPan(float(i % 5) / 2.0f - 1.0f);
        voice.SetLoopCount(-1);
        voice.SetOutputLink(mixer.GetMasterBuss(), mixer.GetMasterBuss());
        voice.SetState(zun::VoiceInstance::PREPARED);
        voice.Play();
    }
    AudioBuffer& master = *mixer.GetMasterBuss()->GetBuffer();
    const float dt = float(STEP_FRAMES) / float(RATE);
    for (auto _ : state) {
        zun::MixerWorker::Step(holder, dt);
        master.Consume(uint32_t(master.GetNumberSamplesCanBeRead(0)), true);
    }
    ReportRealTime(state);
    zun::AudioRenderer::Destroy(holder);
}

void MixerStepPlain(benchmark::State& state)
{
    const auto voices = uint32_t(state.range(0));
    std::vector<std::vector<float>> sources;
    std::vector<float> gains;
    for (uint32_t i = 0; i < voices; ++i) {
        sources.push_back(Noise(STEP_FRAMES + i));
        gains.push_back(0.5f + 0.001f * float(i));
    }
    std::vector<float> left(STEP_FRAMES);
    std::vector<float> right(STEP_FRAMES);
    for (auto _ : state) {
        for (uint32_t i = 0; i < voices; ++i) {
            const float theta = (float(i % 5) / 2.0f - 1.0f) * float(M_PI / 4) + float(M_PI / 4);
            const float gainLeft = gains[i] * std::cos(theta);
            const float gainRight = gains[i] * std::sin(theta);
            const float* pIn = sources[i].data() + i;
            for (uint32_t k = 0; k < STEP_FRAMES; ++k) {
                left[k] += pIn[k] * gainLeft;
            }
            for (uint32_t k = 0; k < STEP_FRAMES; ++k) {
                right[k] += pIn[k] * gainRight;
            }
        }
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        benchmark::ClobberMemory();
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
    }
    ReportRealTime(state);
}

} // namespace

// Each case runs ours and the baseline back to back.
[[maybe_unused]] static const int REGISTERED = [] {
    for (const int64_t sourceRate : {22050, 11025, 44100}) {
        benchmark::RegisterBenchmark("MixFrom/ours", MixFromOurs)->Arg(sourceRate);
        benchmark::RegisterBenchmark("MixFrom/base:plain loop", MixFromPlain)->Arg(sourceRate);
    }
    for (const int64_t voices : {8, 32, 64}) {
        benchmark::RegisterBenchmark("MixerStep/ours", MixerStepOurs)->Arg(voices);
        benchmark::RegisterBenchmark("MixerStep/base:plain loop", MixerStepPlain)->Arg(voices);
    }
    return 0;
}();

BENCHMARK_MAIN();
