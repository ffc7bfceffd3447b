#pragma once
// Reads a Standard MIDI File held in memory: the songs MidiSong::Decode
// rebuilds. It checks the header and finds the track chunks; its caller then
// walks the tracks event by event, taking the track whose next event comes
// first. The reader keeps the tempo and a time value that stays continuous
// across tempo changes: the time of tick T is time base + T x tempo, in
// microseconds x division.
//
// The songs come from the content archives, so nothing in them is trusted:
// an event or delta time that runs past its track, a missing running status
// or a delta time beyond the standard's 28 bits ends the track instead of
// stopping the program. A reader has no lock; its owner serialises it.

#include "libs/vmk/Array.h"
#include "libs/vmk/Containers.h"

#include <cstdint>

namespace zun {
class ErrorInfo;
}

namespace zun::tidemark::midi2 {

class MidiParser {
public:
    // Words of ReadMessage other than channel and system messages (those
    // carry their status in bits 0-7 and their data above).
    static constexpr uint32_t SYSTEM_EXCLUSIVE = 0;
    static constexpr uint32_t END_OF_TRACK = 1;
    static constexpr uint32_t TEMPO = 2;
    static constexpr uint32_t OTHER_META = 3;

    static constexpr uint32_t DEFAULT_TEMPO = 500000;
    // The largest delta time the standard's variable-length form holds.
    static constexpr uint32_t MAX_DELTA = 0x0FFFFFFF;
    // A track's tick past this ends it: keeps tick x tempo (24 bits) and the
    // time base well inside 64 bits however many events a song holds.
    static constexpr int64_t MAX_TICK = int64_t(1) << 36;

    MidiParser() = default;
    MidiParser(const vmk::Array<uint8_t>& bytes, zun::ErrorInfo& error);
    ~MidiParser() = default;
    MidiParser(const MidiParser&) = delete;
    MidiParser& operator=(const MidiParser&) = delete;

    // Copies the file and reads its header and chunk list. Errors go to the
    // record ("SetMidi, Unexpected data", "SetMidi, Invalid division: %i",
    // "SetMidi, Midi pos is out of range: %i"); the reader is then empty.
    void SetMidi(const uint8_t* pBytes, uint64_t size, zun::ErrorInfo& error);
    void SetMidi(const vmk::Array<uint8_t>& bytes, zun::ErrorInfo& error)
    {
        SetMidi(bytes.data(), bytes.size(), error);
    }

    // Restarts every track at its first event (its first delta read) with the
    // given time base.
    void Reset(int64_t timeBase);
    void SelectTrack(int32_t track);
    // The unfinished track with the smallest tick (lowest index on ties);
    // -1 when every track has ended.
    int32_t NextTrack() const;
    // One event at the read position (the selected track).
    uint32_t ReadMessage(int32_t track);
    // The same; damage (a read past the track's chunk, no running status)
    // reads as the end of the track.
    uint32_t ReadTrackMessage(int32_t track);
    // Reads the delta time that follows an event, adds it to the track's
    // tick and saves the track's position. A damaged or overlong delta ends
    // the track (false).
    bool ReadTrackDelta(int32_t track, int64_t& delta);
    // Marks the track finished.
    void EndTrack(int32_t track);
    void Clear();

    bool IsLoaded() const { return !m_bytes.empty() && !m_trackStart.empty(); }
    int32_t GetTrackCount() const { return static_cast<int32_t>(m_trackStart.size()); }
    int32_t GetDivision() const { return m_division; }
    int32_t GetTempo() const { return m_tempo; }
    int64_t GetTimeBase() const { return m_timeBase; }
    int64_t GetTick(int32_t track) const { return m_tick[track]; }
    int64_t GetCurrentPosition(int32_t track) const { return m_current[track]; }
    uint64_t GetPosition() const { return m_pos; }
    // The time of a tick of the current tempo, saturating.
    int64_t TimeOf(int64_t tick) const;

    // Exchanges everything with another reader (the player swaps its pending
    // song in without copying it).
    void Swap(MidiParser& other) noexcept;

private:
    bool ReadByte(uint64_t limit, uint8_t& b);
    bool ReadVarInt(uint64_t limit, uint32_t& value);
    uint32_t ReadBody(int32_t track, uint32_t status, uint64_t limit, bool& ok);

    vmk::Array<uint8_t> m_bytes;
    int32_t m_division = 0;
    int32_t m_tempo = DEFAULT_TEMPO;
    vmk::vector<int64_t> m_tick;
    vmk::vector<uint64_t> m_trackStart;
    vmk::vector<uint64_t> m_trackEnd;
    vmk::vector<int64_t> m_current;
    vmk::vector<uint8_t> m_runningStatus;
    int64_t m_timeBase = 0;
    uint64_t m_pos = 0;
};

} // namespace zun::tidemark::midi2
