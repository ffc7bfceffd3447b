#include "libs/tidemark/quorl3/midi2/MidiParser.h"

#include "libs/hal/system/callstack/ErrorInfo.h"

#include <cstring>
#include <limits>
#include <utility>

namespace zun::tidemark::midi2 {

namespace {

uint32_t Big(const uint8_t* p, int width)
{
    uint32_t v = 0;
    for (int i = 0; i < width; ++i) {
        v = (v << 8) | p[i];
    }
    return v;
}

int64_t SaturatingAdd(int64_t a, int64_t b)
{
    int64_t sum;
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    }
    return sum;
}

// The data bytes a status takes.
int DataBytes(uint32_t status)
{
    if (status < 0xC0 || (status >= 0xE0 && status < 0xF0) || status == 0xF2) {
        return 2;
    }
    if (status < 0xE0 || status == 0xF1 || status == 0xF3) {
        return 1;
    }
    return 0;
}

} // namespace

MidiParser::MidiParser(const vmk::Array<uint8_t>& bytes, zun::ErrorInfo& error)
{
    SetMidi(bytes, error);
}

void MidiParser::SetMidi(const uint8_t* pBytes, uint64_t size, zun::ErrorInfo& error)
{
    m_tick.clear();
    m_trackStart.clear();
    m_trackEnd.clear();
    m_current.clear();
    m_runningStatus.clear();
    if (m_bytes.size() != size) {
        m_bytes.Resize(size, vmk::Array<uint8_t>::UNINITIALISED | vmk::Array<uint8_t>::ALLOW_REALLOCATION);
    }
    if (size != 0) {
        memcpy(m_bytes.data(), pBytes, size);
    }
    const uint8_t* p = m_bytes.data();
    if (size < 14 || memcmp(p, "MThd", 4) != 0 || Big(p + 4, 4) != 6) {
        error.SetError("%s, Unexpected data", "SetMidi");
        Clear();
        return;
    }
    const uint32_t format = Big(p + 8, 2);
    const uint32_t count = Big(p + 10, 2);
    if (format >= 2 || count == 0 || (format == 0 && count != 1)) {
        error.SetError("%s, Unexpected data", "SetMidi");
        Clear();
        return;
    }
    const uint32_t division = Big(p + 12, 2);
    m_tempo = DEFAULT_TEMPO;
    // Time-code divisions are not tick rates, and 0 ticks per quarter would
    // stop the clock.
    if ((division & 0x8000) != 0 || division == 0) {
        error.SetError("%s, Invalid division: %i", "SetMidi", static_cast<int>(division));
        Clear();
        return;
    }
    m_division = static_cast<int32_t>(division);
    uint64_t pos = 14;
    while (m_trackStart.size() < count) {
        if (size - pos < 8) {
            error.SetError("%s, Midi pos is out of range: %i", "SetMidi", static_cast<int>(pos));
            Clear();
            return;
        }
        const bool track = memcmp(p + pos, "MTrk", 4) == 0;
        const uint64_t length = Big(p + pos + 4, 4);
        pos += 8;
        if (length > size - pos) {
            error.SetError("%s, Midi pos is out of range: %i", "SetMidi", static_cast<int>(pos));
            Clear();
            return;
        }
        if (track) {
            m_trackStart.push_back(pos);
            m_trackEnd.push_back(pos + length);
        }
        pos += length;
    }
    m_timeBase = 0;
    m_current.assign(m_trackStart.begin(), m_trackStart.end());
    m_tick.assign(count, 0);
    m_runningStatus.assign(count, 0);
    m_pos = pos;
}

void MidiParser::Reset(int64_t timeBase)
{
    m_timeBase = timeBase;
    for (int32_t t = 0; t < GetTrackCount(); ++t) {
        m_tick[t] = 0;
        m_runningStatus[t] = 0;
        m_current[t] = static_cast<int64_t>(m_trackStart[t]);
        m_pos = m_trackStart[t];
        int64_t delta;
        ReadTrackDelta(t, delta);
    }
}

void MidiParser::SelectTrack(int32_t track)
{
    const int64_t current = m_current[track];
    m_pos = current < 0 ? m_trackEnd[track] : static_cast<uint64_t>(current);
}

int32_t MidiParser::NextTrack() const
{
    int32_t best = -1;
    for (int32_t t = 0; t < GetTrackCount(); ++t) {
        if (m_current[t] >= 0 && (best < 0 || m_tick[t] < m_tick[best])) {
            best = t;
        }
    }
    return best;
}

bool MidiParser::ReadByte(uint64_t limit, uint8_t& b)
{
    if (m_pos >= limit) {
        return false;
    }
    b = m_bytes[m_pos++];
    return true;
}

bool MidiParser::ReadVarInt(uint64_t limit, uint32_t& value)
{
    // Up to five groups as the packet reads them; the caller bounds the value.
    uint32_t v = 0;
    for (int i = 0; i < 5; ++i) {
        uint8_t b;
        if (!ReadByte(limit, b)) {
            return false;
        }
        v = (v << 7) | (b & 0x7F);
        if ((b & 0x80) == 0) {
            value = v;
            return true;
        }
    }
    return false;
}

uint32_t MidiParser::ReadBody(int32_t track, uint32_t status, uint64_t limit, bool& ok)
{
    if (status == 0xFF) {
        uint8_t type;
        uint32_t length;
        if (!ReadByte(limit, type) || !ReadVarInt(limit, length) || length > limit - m_pos) {
            ok = false;
            return END_OF_TRACK;
        }
        if (type == 0x51) {
            if (length < 3) {
                ok = false;
                return END_OF_TRACK;
            }
            const int32_t tempo = static_cast<int32_t>(Big(m_bytes.data() + m_pos, 3));
            m_timeBase = SaturatingAdd(m_timeBase, m_tick[track] * (int64_t(m_tempo) - tempo));
            m_tempo = tempo;
            m_pos += length;
            return TEMPO;
        }
        m_pos += length;
        return type == 0x2F ? END_OF_TRACK : OTHER_META;
    }
    uint32_t word = status;
    const int count = DataBytes(status);
    for (int i = 0; i < count; ++i) {
        uint8_t b;
        if (!ReadByte(limit, b)) {
            ok = false;
            return END_OF_TRACK;
        }
        word |= uint32_t(b) << (8 + 8 * i);
    }
    return word;
}

uint32_t MidiParser::ReadMessage(int32_t track)
{
    const uint64_t limit = m_trackEnd[track];
    bool ok = true;
    uint8_t b;
    if (m_pos >= limit) {
        return END_OF_TRACK;
    }
    b = m_bytes[m_pos];
    uint32_t status = m_runningStatus[track];
    if (b & 0x80) {
        status = b;
        m_runningStatus[track] = b;
        ++m_pos;
    } else if (status == 0) {
        return END_OF_TRACK;
    }
    if (status == 0xF0 || status == 0xF7) {
        uint32_t length;
        if (!ReadVarInt(limit, length) || length > limit - m_pos) {
            return END_OF_TRACK;
        }
        // An escaped system message: the set bits of 0x2EA7 counted from 0xF1.
        if (status == 0xF7 && length >= 1) {
            const uint32_t escaped = m_bytes[m_pos];
            if (escaped >= 0xF1 && ((0x2EA7u >> (escaped - 0xF1)) & 1) != 0) {
                ++m_pos;
                m_runningStatus[track] = static_cast<uint8_t>(escaped);
                return ReadBody(track, escaped, limit, ok);
            }
        }
        m_pos += length;
        return SYSTEM_EXCLUSIVE;
    }
    return ReadBody(track, status, limit, ok);
}

uint32_t MidiParser::ReadTrackMessage(int32_t track)
{
    return ReadMessage(track);
}

bool MidiParser::ReadTrackDelta(int32_t track, int64_t& delta)
{
    uint32_t value = 0;
    if (!ReadVarInt(m_trackEnd[track], value) || value > MAX_DELTA || m_tick[track] + value > MAX_TICK) {
        EndTrack(track);
        delta = 0;
        return false;
    }
    delta = value;
    m_tick[track] += value;
    m_current[track] = static_cast<int64_t>(m_pos);
    return true;
}

void MidiParser::EndTrack(int32_t track)
{
    m_current[track] = -1;
}

void MidiParser::Clear()
{
    m_bytes.Resize(0, 0);
    m_tick.clear();
    m_trackStart.clear();
    m_trackEnd.clear();
    m_current.clear();
    m_runningStatus.clear();
    m_pos = 0;
}

int64_t MidiParser::TimeOf(int64_t tick) const
{
    return SaturatingAdd(m_timeBase, tick * m_tempo);
}

void MidiParser::Swap(MidiParser& other) noexcept
{
    m_bytes.Swap(other.m_bytes);
    std::swap(m_division, other.m_division);
    std::swap(m_tempo, other.m_tempo);
    m_tick.swap(other.m_tick);
    m_trackStart.swap(other.m_trackStart);
    m_trackEnd.swap(other.m_trackEnd);
    m_current.swap(other.m_current);
    m_runningStatus.swap(other.m_runningStatus);
    std::swap(m_timeBase, other.m_timeBase);
    std::swap(m_pos, other.m_pos);
}

} // namespace zun::tidemark::midi2
