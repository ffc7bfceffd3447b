// Stored songs from the input: decoded, and when accepted, their used notes
// collected. An accepted song must be a MIDI file of exactly the computed
// size that the reader accepts.

#include "libs/hal/system/callstack/ErrorInfo.h"
#include "libs/tidemark/quorl3/midi2/MidiSong.h"
#include "libs/tidemark/quorl3/sound/SoundGlobals.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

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
    return 0;
}
