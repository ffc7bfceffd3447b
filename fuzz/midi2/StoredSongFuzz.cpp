// Stored songs from the input: decoded, and when accepted, their used notes
// collected and the song played (looping, filled and skipped) with a small
// patch for every program it uses. An accepted song must be a MIDI file
// that the reader accepts whenever its header can be, and playing must end.

#include "libs/hal/system/callstack/ErrorInfo.h"
#include "libs/tidemark/quorl3/midi2/MidiPlayer.h"
#include "libs/tidemark/quorl3/midi2/MidiSong.h"
#include "libs/tidemark/quorl3/sound/SoundSample.h"
#include "libs/tidemark/quorl3/sound/SoundGlobals.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using zun::tidemark::midi2::MidiSong;
    static const bool quiet = (zun::tidemark::sound::g_soundWarnings.SetSink([](const char*) {}), true);
    (void)quiet;
    zun::CheckedPacket packet(data, size);
    MidiSong song;
    if (!song.Decode(packet)) {
        return 0;
    }
    zun::ErrorInfo error(false);
    song.CollectUsedNotes(error);
    const uint32_t division = (uint32_t(data[size - 2]) << 8) | data[size - 1];
    const bool readable = data[size - 3] != 0 && division != 0 && (division & 0x8000) == 0;
    if (error.HasError() == readable) {
        std::fprintf(stderr, "the reader disagrees on a decoded song of %u tracks, division %u\n", data[size - 3], division);
        std::abort();
    }
    if (error.HasError()) {
        return 0;
    }

    using namespace zun::tidemark;
    sound::g_outputRate.store(22050);
    sound::g_outputStereo.store(true);
    sound::g_idMainThread.store(std::this_thread::get_id());
    static const vmk::shared_ptr<sound::SoundSample> sample = [] {
        vmk::Array<int8_t> samples(64);
        for (int i = 0; i < 64; ++i) {
            samples[i] = static_cast<int8_t>(i * 4 - 128);
        }
        return vmk::make_shared<sound::SoundSample>(22050, std::move(samples), 8, 60, true);
    }();
    auto player = vmk::make_shared<midi2::MidiPlayer>();
    int programs = 0;
    for (const auto& [program, notes] : song.GetUsedNotes()) {
        if (++programs > 8) {
            break;
        }
        auto patch = vmk::make_shared<midi2::MidiPatch>();
        auto params = vmk::make_shared<midi2::MidiPatchParams>();
        params->m_vibratoRate = program & 0xFF;
        params->m_vibratoDepth = (program >> 8) & 0xFF;
        params->m_decayRate = program & 0x3F;
        params->m_decaySpeed = 255;
        patch->m_volume = 256;
        for (int k = 0; k < midi2::MidiPatch::KEYS; ++k) {
            patch->m_samples[k] = sample;
            patch->m_keyParams[k] = params;
            patch->m_keyVolume[k] = 64;
            patch->m_keyPan[k] = static_cast<uint8_t>(k * 2);
            patch->m_keyPitch[k] = static_cast<uint16_t>((k & 1) ? 0x8000 + k * 64 : 0);
            patch->m_exclusiveClass[k] = static_cast<int8_t>((k % 5) - 1);
        }
        player->AddPatch(program, patch);
    }
    player->SetChannelProgram(9, 128);
    player->Play(song, true, error);
    if (error.HasError()) {
        std::fprintf(stderr, "the player refused a song the reader took\n");
        std::abort();
    }
    // Six steps of 5120 frames, each mixing a short block and skipping the
    // rest: mixing is the costly part, and a short block reaches every
    // kernel.
    vmk::Array<int32_t> block(2 * 256);
    for (int i = 0; i < 6; ++i) {
        player->Fill(block, 0, 256);
        player->Skip(5120 - 256);
    }
    return 0;
}
