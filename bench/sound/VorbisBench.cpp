// Vorbis decoding on both of its roads, against stb_vorbis (Debian's libstb)
// on the same audio (the test fixtures' "burst" stream, 0.8 s of mono noise
// at 22050 Hz, quality 2):
//
// EncodedDecode: an encoded sample (bare packets and the shared setup) into
// its 8-bit sample, against stb_vorbis's whole-file decode of the Ogg file
// to floats. Per decoded frame.
//
// WorkerDecode: the decoding worker fed the Ogg stream as a voice sends it
// (the headers and first audio page, then 512-byte pieces cut anywhere),
// its decoded-block messages delivered and read, against stb's bare
// push-data loop over the whole file in memory. Per decoded frame.

#include "libs/bytepacking/Packet.h"
#include "libs/hal/audio/DecoderMessage.h"
#include "libs/hal/audio/workers/VorbisWorker.h"
#include "libs/hal/taskrunner/TaskRunnerManager.h"
#include "libs/tidemark/quorl3/sound/EncodedSample.h"
#include "libs/tidemark/quorl3/sound/SampleSetup.h"
#include "libs/tidemark/quorl3/sound/SoundGlobals.h"
#include "libs/tidemark/quorl3/sound/SoundSample.h"
#include "tests/support/content/SoundContentWriter.h"

#include <stb/stb_vorbis.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace zun::tidemark::sound;
using zun::testcontent::Bytes;

struct Audio {
    Bytes ogg;
    Bytes sampleFile;
    SampleSetup setup;
    int32_t frames = 0;
};

const Audio& TheAudio()
{
    static const Audio* s_pAudio = [] {
        auto* pAudio = new Audio();
        std::ifstream in(std::string(ZUN_FIXTURES_DIR) + "/sound/burst.ogg", std::ios::binary);
        pAudio->ogg.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        int error = 0;
        stb_vorbis* v = stb_vorbis_open_memory(pAudio->ogg.data(), int(pAudio->ogg.size()), &error, nullptr);
        if (v == nullptr) {
            std::fprintf(stderr, "no fixture stream\n");
            std::abort();
        }
        pAudio->frames = int32_t(stb_vorbis_stream_length_in_samples(v));
        stb_vorbis_close(v);
        const zun::testcontent::OggVorbisPackets stream = zun::testcontent::ReadOggVorbisPackets(pAudio->ogg);
        const Bytes blob = zun::testcontent::EncodedSetupOf(stream);
        if (!pAudio->setup.Decode(blob.data(), blob.size())) {
            std::abort();
        }
        pAudio->sampleFile = zun::testcontent::WriteEncodedSample(22050, pAudio->frames, 0, 0, stream.audio);
        g_outputRate.store(22050);
        g_outputStereo.store(true);
        return pAudio;
    }();
    return *s_pAudio;
}

void EncodedDecodeOurs(benchmark::State& state)
{
    const Audio& audio = TheAudio();
    SampleSetup& setup = const_cast<SampleSetup&>(audio.setup);
    for (auto _ : state) {
        zun::CheckedPacket packet(audio.sampleFile.data(), audio.sampleFile.size());
        EncodedSample sample(packet, setup);
        vmk::Array<int32_t> noBudget;
        const vmk::shared_ptr<SoundSample> out = sample.ToSoundSample(noBudget);
        benchmark::DoNotOptimize(out.get());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * audio.frames);
}

void EncodedDecodeStb(benchmark::State& state)
{
    const Audio& audio = TheAudio();
    float buffer[4096];
    for (auto _ : state) {
        int error = 0;
        stb_vorbis* v = stb_vorbis_open_memory(audio.ogg.data(), int(audio.ogg.size()), &error, nullptr);
        while (stb_vorbis_get_samples_float_interleaved(v, 1, buffer, 4096) > 0) {
            benchmark::DoNotOptimize(buffer[0]);
        }
        stb_vorbis_close(v);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * audio.frames);
}

// The worker driven on this thread: its task and update bodies called
// directly, its messages delivered by the manager, as the mixer step does.
void WorkerDecodeOurs(benchmark::State& state)
{
    const Audio& audio = TheAudio();
    auto worker = vmk::make_shared<zun::VorbisWorker>();
    uint64_t consumed = 0;
    int64_t frames = 0;
    worker->SetCallback([&](const vmk::shared_ptr<zun::Packet>& message) {
        zun::DecoderMessage fields;
        if (zun::ReadDecoderMessage(message->GetData(), message->GetSize(), fields) ==
            zun::DecoderMessageStatus::DECODED_BLOCK) {
            frames += fields.m_frames;
        }
        consumed += fields.m_consumed;
    });
    constexpr size_t FIRST = 4096;
    constexpr size_t PIECE = 512;
    for (auto _ : state) {
        consumed = 0;
        size_t from = 0;
        while (from < audio.ogg.size()) {
            const size_t to = std::min(audio.ogg.size(), from == 0 ? FIRST : from + PIECE);
            auto packet = vmk::make_shared<zun::Packet>(uint64_t(to - from) + 1);
            packet->PutUInt8(from == 0 ? zun::VorbisWorker::COMMAND_STREAM_START
                                       : zun::VorbisWorker::COMMAND_CONTINUATION);
            packet->PutBytes(audio.ogg.data() + from, to - from);
            worker->ProcessTask(packet);
            for (int step = 0; step < 100000 && consumed < to; ++step) {
                worker->OnUpdate(0, 0.004f);
                zun::TaskRunnerManager::Instance().DispatchPostedMessages();
            }
            from = to;
        }
    }
    state.SetItemsProcessed(frames);
}

void WorkerDecodeStb(benchmark::State& state)
{
    const Audio& audio = TheAudio();
    int64_t frames = 0;
    for (auto _ : state) {
        int used = 0;
        int error = 0;
        const uint8_t* p = audio.ogg.data();
        const int size = int(audio.ogg.size());
        stb_vorbis* v = stb_vorbis_open_pushdata(p, size, &used, &error, nullptr);
        int at = used;
        for (;;) {
            int channels = 0;
            int samples = 0;
            float** output = nullptr;
            used = stb_vorbis_decode_frame_pushdata(v, p + at, size - at, &channels, &output, &samples);
            at += used;
            if (used == 0 && samples == 0) {
                break;
            }
            if (samples > 0) {
                benchmark::DoNotOptimize(output[0][0]);
                frames += samples;
            }
        }
        stb_vorbis_close(v);
    }
    state.SetItemsProcessed(frames);
}

} // namespace

[[maybe_unused]] static const int REGISTERED = [] {
    benchmark::RegisterBenchmark("EncodedDecode/ours", EncodedDecodeOurs);
    benchmark::RegisterBenchmark("EncodedDecode/base:stb_vorbis", EncodedDecodeStb);
    benchmark::RegisterBenchmark("WorkerDecode/ours", WorkerDecodeOurs);
    benchmark::RegisterBenchmark("WorkerDecode/base:stb push loop", WorkerDecodeStb);
    return 0;
}();

BENCHMARK_MAIN();
