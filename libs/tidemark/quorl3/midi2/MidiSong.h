#pragma once
// A song of the music archive. The archive stores a multi-track MIDI song
// split into byte streams by kind (opcodes, delta times, note numbers, each
// controller's values...), most of them differences from the previous value
// of their kind; Decode rebuilds the Standard MIDI File the player reads.
// CollectUsedNotes then records which notes each program plays, so that
// loading prepares only the samples a song needs.
//
// The music manager owns a song while it is pending; the player copies its
// MIDI bytes when the song is played.

#include "libs/bytepacking/Packet.h"
#include "libs/vmk/Array.h"
#include "libs/vmk/Containers.h"

#include <array>
#include <cstdint>

namespace zun {
class ErrorInfo;
}

namespace zun::tidemark::midi2 {

class MidiSong {
public:
    // Per program key (bank value + program), one flag per note started.
    using NoteFlags = std::array<uint8_t, 128>;
    // Sorted by program key, so loading walks programs in a fixed order.
    using UsedNotes = vmk::map<int32_t, NoteFlags>;

    MidiSong() = default;

    // Rebuilds the MIDI bytes from the stored song at the packet (the whole
    // packet is the song; its position is used and changed). A stored song
    // that breaks the format (cut short, streams past the end, unknown
    // opcodes, delta times in a longer form than needed) is refused with one
    // warning: false, and the song is left empty.
    bool Decode(zun::CheckedPacket& stored);

    // Fills the used-notes table once (nothing when it is not empty). A song
    // the MIDI reader refuses leaves it empty with the error set.
    void CollectUsedNotes(zun::ErrorInfo& error);

    const vmk::Array<uint8_t>& GetMidiBytes() const { return m_midi; }
    UsedNotes& GetUsedNotes() { return m_usedNotes; }
    const UsedNotes& GetUsedNotes() const { return m_usedNotes; }

private:
    UsedNotes m_usedNotes;
    vmk::Array<uint8_t> m_midi;
};

} // namespace zun::tidemark::midi2
