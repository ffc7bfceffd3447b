// One frame's update of 1000 ambient sound emitters spread over the build
// area (about one in ten within hearing, their loops playing) against a
// plain loop that does the same distance and volume arithmetic over the
// same records and stores the volumes. Ours should keep at least 0.8 of the
// plain loop's speed: the stream calls are the only extra work.

#include "libs/tidemark/sv2lib/configdecoder/LocType.h"
#include "projects/etclient/audio/AmbientSounds.h"
#include "libs/tidemark/quorl3/sound/SoundSample.h"
#include "libs/tidemark/quorl3/sound/SoundStream.h"
#include "projects/etclient/audio/AudioService.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using zun::AmbientSounds;
using zun::AudioService;
using zun::LocSoundEmitter;

constexpr int32_t EMITTERS = 1000;
constexpr int32_t PLAYER_X = 52 * 128;
constexpr int32_t PLAYER_Z = 52 * 128;

class NullStream final : public zun::tidemark::sound::SoundStream {
public:
    int32_t IsActive() override { return 1; }
    void Fill(vmk::Array<int32_t>&, int32_t, int32_t) override {}
    void Skip(int32_t) override {}
};

// Every effect starts at once; volumes are taken and dropped.
class QuietAudio final : public AudioService {
public:
    vmk::shared_ptr<zun::tidemark::sound::SoundStream>
    PlayEffect(const vmk::shared_ptr<zun::tidemark::sound::SoundSample>&, int32_t, int32_t) override
    {
        return m_stream;
    }
    void SetEffectVolume(const vmk::shared_ptr<zun::tidemark::sound::SoundStream>&, int32_t volume) override
    {
        m_last = volume;
    }

    vmk::shared_ptr<zun::tidemark::sound::SoundStream> m_stream = vmk::make_shared<NullStream>();
    int32_t m_last = 0;
};

class OneSample final : public AmbientSounds::EffectSource {
public:
    vmk::shared_ptr<zun::tidemark::sound::SoundSample> RenderEffect(int32_t) override { return m_sample; }
    vmk::shared_ptr<zun::tidemark::sound::SoundSample> m_sample = vmk::make_shared<zun::tidemark::sound::SoundSample>();
};

void Fill(AmbientSounds& sounds, AudioService& audio)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int32_t> tile(1, 100);
    std::uniform_int_distribution<int32_t> size(1, 3);
    for (int32_t i = 0; i < EMITTERS; ++i) {
        zun::tidemark::LocType type(i);
        type.sizeX = size(random);
        type.sizeZ = size(random);
        type.soundId = 10 + i % 7;
        type.soundRange = 6;
        sounds.Add(0, tile(random), tile(random), type, i & 3, audio);
    }
}

void UpdateOurs(benchmark::State& state)
{
    QuietAudio audio;
    OneSample effects;
    AmbientSounds sounds;
    Fill(sounds, audio);
    // The loops in hearing start on the first frame.
    sounds.Update(0, PLAYER_X, PLAYER_Z, 1, 100, effects, audio);
    for (auto _ : state) {
        sounds.Update(0, PLAYER_X, PLAYER_Z, 1, 100, effects, audio);
        benchmark::DoNotOptimize(audio.m_last);
    }
    state.SetItemsProcessed(state.iterations() * EMITTERS);
}

void UpdatePlain(benchmark::State& state)
{
    QuietAudio audio;
    AmbientSounds sounds;
    Fill(sounds, audio);
    const std::vector<LocSoundEmitter> emitters(sounds.GetEmitters().begin(), sounds.GetEmitters().end());
    std::vector<int32_t> volumes(emitters.size());
    for (auto _ : state) {
        for (size_t i = 0; i < emitters.size(); ++i) {
            const LocSoundEmitter& e = emitters[i];
            const int32_t dx = PLAYER_X > e.maxX ? PLAYER_X - e.maxX : PLAYER_X < e.minX ? e.minX - PLAYER_X : 0;
            const int32_t dz = PLAYER_Z > e.maxZ ? PLAYER_Z - e.maxZ : PLAYER_Z < e.minZ ? e.minZ - PLAYER_Z : 0;
            const int32_t d = dx + dz - 64;
            volumes[i] = d <= e.range ? (e.range - (d > 0 ? d : 0)) * 100 * 127 / 100 / e.range : -1;
        }
        benchmark::DoNotOptimize(volumes.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * EMITTERS);
}

} // namespace

BENCHMARK(UpdateOurs)->Name("AmbientSoundsUpdate1000/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(UpdatePlain)->Name("AmbientSoundsUpdate1000/base:plain_distance_loop")->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
