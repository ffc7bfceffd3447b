// The music synthesiser's hot path.
//
// MidiFill: a song holding 64 notes on 16 channels (4 a channel, looping
// noise samples, a vibrato) through MidiPlayer::Fill, 4096 frames a call at
// 22050 Hz: the voices stepped every 220 frames, their streams mixed.
// Baseline: the same 64 streams (same sample, step, volume and pan) as bare
// WaveStreams in a SoundMixer. The overhead of the synthesiser is the ratio;
// the counter "realtime" is the seconds of music made per second of CPU.

#include "libs/hal/system/callstack/ErrorInfo.h"
#include "libs/tidemark/quorl3/midi2/MidiPatch.h"
#include "libs/tidemark/quorl3/midi2/MidiPlayer.h"
#include "libs/tidemark/quorl3/midi2/MidiSong.h"
#include "libs/tidemark/quorl3/sound/SoundGlobals.h"
#include "libs/tidemark/quorl3/sound/SoundMixer.h"
#include "libs/tidemark/quorl3/sound/SoundSample.h"
#include "libs/tidemark/quorl3/sound/WaveStream.h"
#include "tests/support/content/MidiPatchWriter.h"
#include "tests/support/content/MidiSongWriter.h"

#include <benchmark/benchmark.h>

#include <thread>

namespace {

using namespace zun::tidemark;
using zun::testcontent::SongEvent;

constexpr int32_t RATE = 22050;
constexpr int32_t FRAMES = 4096;

void SetUpGlobals()
{
    sound::g_outputRate.store(RATE);
    sound::g_outputStereo.store(true);
    sound::g_idMainThread.store(std::this_thread::get_id());
    sound::g_idWorkerThread.store(std::thread::id());
}

vmk::shared_ptr<sound::SoundSample> NoiseSample()
{
    vmk::Array<int8_t> samples(RATE);
    uint32_t x = 12345;
    for (int8_t& sample : samples) {
        x = x * 1103515245u + 12345u;
        sample = int8_t(x >> 24);
    }
    return vmk::make_shared<sound::SoundSample>(RATE, std::move(samples), 0, RATE, false);
}

// A player in the middle of the song: every voice sounding.
vmk::shared_ptr<midi2::MidiPlayer> MakePlayer()
{
    SetUpGlobals();
    zun::testcontent::PatchDesc layout;
    layout.sampleWords = {3};
    layout.keyVolumes = {40};
    zun::testcontent::PatchSetDesc set;
    set.vibratoRate = 20;
    set.vibratoDepth = 8;
    layout.sets = {set};
    layout.pitchHigh[0] = 60;
    layout.volume = 200;
    const auto file = zun::testcontent::WritePatch(layout);
    auto patch = vmk::make_shared<midi2::MidiPatch>();
    patch->Decode(file.data(), file.size());
    const auto sample = NoiseSample();
    for (auto& slot : patch->m_samples) {
        slot = sample;
    }
    zun::testcontent::SongTrack track;
    for (int ch = 0; ch < 16; ++ch) {
        track.push_back(SongEvent::Channel(0, uint8_t(0xB0 + ch), 10, uint8_t(ch * 8)));
        for (int note : {48, 55, 60, 67}) {
            track.push_back(SongEvent::Channel(0, uint8_t(0x90 + ch), uint8_t(note + ch % 3), 90));
        }
    }
    track.push_back(SongEvent::End(0x0FFFFFF));
    const auto stored = zun::testcontent::WriteStoredSong({track}, 96);
    zun::CheckedPacket packet(stored.data(), stored.size());
    midi2::MidiSong song;
    song.Decode(packet);
    auto player = vmk::make_shared<midi2::MidiPlayer>();
    player->AddPatch(0, patch);
    zun::ErrorInfo error;
    player->Play(song, false, error);
    vmk::Array<int32_t> block(FRAMES * 2);
    player->Fill(block, 0, FRAMES);
    return player;
}

void MidiFillOurs(benchmark::State& state)
{
    auto player = MakePlayer();
    vmk::Array<int32_t> block(FRAMES * 2);
    for (auto _ : state) {
        player->Fill(block, 0, FRAMES);
        benchmark::DoNotOptimize(block.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES);
    state.counters["realtime"] =
        benchmark::Counter(double(FRAMES) / RATE, benchmark::Counter::kIsIterationInvariantRate);
}

void MidiFillBare(benchmark::State& state)
{
    auto player = MakePlayer();
    sound::SoundMixer mixer;
    int32_t streams = 0;
    for (auto* v = player->GetMixer().FirstVoice(); v != nullptr; v = player->GetMixer().NextVoice(*v)) {
        auto stream = sound::WaveStream::CreateWithPan(v->m_sample, v->m_stream->GetPitch(), v->m_stream->GetVolume(),
                                                       v->m_stream->GetPan());
        stream->SetLoopCount(-1);
        mixer.AddStreamNow(stream);
        ++streams;
    }
    if (streams != 64) {
        state.SkipWithError("the song does not hold 64 voices");
        return;
    }
    vmk::Array<int32_t> block(FRAMES * 2);
    for (auto _ : state) {
        mixer.Fill(block, 0, FRAMES);
        benchmark::DoNotOptimize(block.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES);
    state.counters["realtime"] =
        benchmark::Counter(double(FRAMES) / RATE, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

[[maybe_unused]] static const int REGISTERED = [] {
    benchmark::RegisterBenchmark("MidiFill/ours", MidiFillOurs);
    benchmark::RegisterBenchmark("MidiFill/base:WaveStreams in a SoundMixer", MidiFillBare);
    return 0;
}();

BENCHMARK_MAIN();
