// MIDI files from the input: the header and chunk list read, then every
// track walked as the player walks it. Each event must end inside its track
// and the walk must end (every step reads at least one byte).

#include "libs/hal/system/callstack/ErrorInfo.h"
#include "libs/tidemark/quorl3/midi2/MidiParser.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using zun::tidemark::midi2::MidiParser;
    zun::ErrorInfo error(false);
    MidiParser parser;
    parser.SetMidi(data, size, error);
    if (error.HasError()) {
        return 0;
    }
    parser.Reset(0);
    for (int32_t t = parser.NextTrack(); t >= 0; t = parser.NextTrack()) {
        parser.SelectTrack(t);
        const uint64_t before = parser.GetPosition();
        const uint32_t word = parser.ReadTrackMessage(t);
        if (word == MidiParser::END_OF_TRACK) {
            parser.EndTrack(t);
            continue;
        }
        int64_t delta;
        if (parser.ReadTrackDelta(t, delta) && parser.GetPosition() <= before) {
            std::fprintf(stderr, "the walk did not move at %llu\n", static_cast<unsigned long long>(before));
            std::abort();
        }
        (void)parser.TimeOf(parser.GetTick(t));
    }
    return 0;
}
