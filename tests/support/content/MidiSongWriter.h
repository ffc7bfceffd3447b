#pragma once
// Test writers and a reader of songs: Standard MIDI Files composed from the
// standard layout by hand, and the archive's stored-song form written from
// the same event lists by its stream tables. Both are written apart from the
// client's decoder and reader, so one misreading cannot pass on both sides.

#include "tests/support/content/ContentBytes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zun::testcontent {

// One event of a track. Channel messages carry their status (0x80..0xEF) and
// data; tempo changes and the end of track are meta events.
struct SongEvent {
    enum Kind : uint8_t { CHANNEL, TEMPO, END };
    uint32_t delta = 0;
    Kind kind = CHANNEL;
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
    uint32_t tempo = 0;

    static SongEvent Channel(uint32_t delta, uint8_t status, uint8_t data1, uint8_t data2 = 0)
    {
        return SongEvent{delta, CHANNEL, status, data1, data2, 0};
    }
    static SongEvent Tempo(uint32_t delta, uint32_t tempo) { return SongEvent{delta, TEMPO, 0, 0, 0, tempo}; }
    static SongEvent End(uint32_t delta = 0) { return SongEvent{delta, END, 0, 0, 0, 0}; }
    bool operator==(const SongEvent&) const = default;
};

using SongTrack = std::vector<SongEvent>;

// The number of data bytes of a channel status.
int ChannelDataBytes(uint8_t status);

// A Standard MIDI File: format 0 for one track, else 1; running status used
// where `runningStatus` allows (also across a tempo into an end of track, as
// stored songs are rebuilt).
Bytes WriteStandardMidiFile(const std::vector<SongTrack>& tracks, uint16_t division, bool runningStatus = true);

// The tracks of a Standard MIDI File, each to its end-of-track event; other
// meta events and system-exclusive events are skipped. Empty on any damage.
struct ReadMidiFile {
    uint16_t format = 0;
    uint16_t division = 0;
    std::vector<SongTrack> tracks;
};
std::optional<ReadMidiFile> ReadStandardMidiFile(const Bytes& file);

// The stored song of these tracks. Every track must end with End; the
// channel messages must be of the seven kinds the stored form keeps.
Bytes WriteStoredSong(const std::vector<SongTrack>& tracks, uint16_t division);

// The shortest variable-length quantity of a value.
void AppendVarInt(Bytes& out, uint32_t value);

} // namespace zun::testcontent
