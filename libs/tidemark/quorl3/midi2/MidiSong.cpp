#include "libs/tidemark/quorl3/midi2/MidiSong.h"

#include "libs/hal/system/callstack/ErrorInfo.h"
#include "libs/tidemark/quorl3/midi2/MidiParser.h"
#include "libs/tidemark/quorl3/sound/SoundGlobals.h"

#include <cstring>

namespace zun::tidemark::midi2 {

namespace {

// Opcode bytes with a meaning of their own; every other byte carries an event
// kind in its low nibble and a channel change in its high nibble.
constexpr uint8_t OP_END = 7;
constexpr uint8_t OP_TEMPO = 23;

enum Kind : uint8_t { NOTE_ON, NOTE_OFF, CONTROLLER, PITCH_WHEEL, CHANNEL_PRESSURE, KEY_PRESSURE, PROGRAM };

// Value streams, numbered as stored (stream 1 the opcodes, 2 the delta times,
// 3 the controller numbers).
enum Stream : int {
    S_CONTROL_SWITCHES = 4,
    S_KEY_PRESSURE = 5,
    S_CHANNEL_PRESSURE = 6,
    S_BEND_HIGH = 7,
    S_MODULATION = 8,
    S_VOLUME = 9,
    S_PAN = 10,
    S_NOTE = 11,
    S_VELOCITY = 12,
    S_OTHER_CONTROLLERS = 13,
    S_RELEASE = 14,
    S_MODULATION_LSB = 15,
    S_VOLUME_LSB = 16,
    S_PAN_LSB = 17,
    S_PROGRAM = 18,
    S_BEND_LOW = 19,
    S_NRPN_MSB = 20,
    S_NRPN_LSB = 21,
    S_RPN_MSB = 22,
    S_RPN_LSB = 23,
    S_TEMPO = 24,
    STREAM_COUNT = 25
};

// The value stream of each controller number.
constexpr std::array<uint8_t, 128> MakeControllerStreams()
{
    std::array<uint8_t, 128> s{};
    for (auto& v : s) {
        v = S_OTHER_CONTROLLERS;
    }
    s[0] = s[32] = S_PROGRAM;
    s[1] = S_MODULATION;
    s[7] = S_VOLUME;
    s[10] = S_PAN;
    s[33] = S_MODULATION_LSB;
    s[39] = S_VOLUME_LSB;
    s[42] = S_PAN_LSB;
    s[98] = S_NRPN_LSB;
    s[99] = S_NRPN_MSB;
    s[100] = S_RPN_LSB;
    s[101] = S_RPN_MSB;
    s[64] = s[65] = s[120] = s[121] = s[123] = S_CONTROL_SWITCHES;
    return s;
}
constexpr std::array<uint8_t, 128> CONTROLLER_STREAM = MakeControllerStreams();

int VarIntLength(uint32_t v)
{
    return v > 0x0FFFFFFF ? 5 : v > 0x1FFFFF ? 4 : v > 0x3FFF ? 3 : v >= 0x80 ? 2 : 1;
}

void WarnRefused(const char* why, uint64_t size)
{
    sound::g_soundWarnings.Warn("stored song of %llu bytes refused: %s", static_cast<unsigned long long>(size), why);
}

// Writes into the rebuilt file, whose size was computed in advance.
struct Output {
    uint8_t* p;
    uint64_t pos = 0;
    uint64_t size;
    bool overflow = false;

    void Byte(uint32_t b)
    {
        if (pos >= size) {
            overflow = true;
            return;
        }
        p[pos++] = static_cast<uint8_t>(b);
    }
    void Big32At(uint64_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i) {
            p[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
        }
    }
    void VarInt(uint32_t v)
    {
        for (int i = VarIntLength(v) - 1; i > 0; --i) {
            Byte((v >> (7 * i)) | 0x80);
        }
        Byte(v & 0x7F);
    }
};

} // namespace

bool MidiSong::Decode(zun::CheckedPacket& stored)
{
    m_usedNotes.clear();
    m_midi.Resize(0, 0);
    const uint64_t length = stored.GetSize();
    if (length < 3) {
        WarnRefused("no footer", length);
        return false;
    }
    const uint8_t* in = stored.GetData();
    const uint64_t end = length - 3; // the streams lie before the footer
    const uint32_t trackCount = in[end];
    const uint32_t division = (uint32_t(in[end + 1]) << 8) | in[end + 2];

    // Counting pass over the opcodes.
    uint64_t kindCount[7] = {};
    uint64_t tempoCount = 0;
    uint64_t statusCount = 0;
    uint64_t opcodeCount = 0;
    uint64_t pos = 0;
    for (uint32_t track = 0; track < trackCount; ++track) {
        int previous = -1;
        for (;;) {
            if (pos >= end) {
                WarnRefused("opcodes run past the streams", length);
                return false;
            }
            const uint8_t o = in[pos++];
            ++opcodeCount;
            if (o != previous) {
                ++statusCount;
            }
            previous = o & 0x0F;
            if (o == OP_END) {
                break;
            }
            if (o == OP_TEMPO) {
                ++tempoCount;
                continue;
            }
            if ((o & 0x0F) > PROGRAM) {
                WarnRefused("unknown opcode", length);
                return false;
            }
            ++kindCount[o & 0x0F];
        }
    }
    const uint64_t deltaStart = pos;

    // Delta times: one per opcode, each in its shortest form (a longer form
    // would make the rebuilt file shorter than its computed size).
    stored.SetPos(deltaStart);
    for (uint64_t i = 0; i < opcodeCount; ++i) {
        const uint64_t at = stored.GetPos();
        const uint32_t delta = stored.GetVarInt();
        if (stored.HasFailed() || stored.GetPos() > end) {
            WarnRefused("delta times run past the streams", length);
            return false;
        }
        if (stored.GetPos() - at != static_cast<uint64_t>(VarIntLength(delta))) {
            WarnRefused("a delta time is not in its shortest form", length);
            return false;
        }
    }
    const uint64_t deltaLength = stored.GetPos() - deltaStart;

    // Controller classes over the running controller number.
    const uint64_t controllerStart = stored.GetPos();
    const uint64_t controllerCount = kindCount[CONTROLLER];
    if (controllerCount > end - controllerStart) {
        WarnRefused("controller numbers run past the streams", length);
        return false;
    }
    uint64_t streamLength[STREAM_COUNT] = {};
    {
        uint32_t c = 0;
        for (uint64_t i = 0; i < controllerCount; ++i) {
            c = (c + in[controllerStart + i]) & 0x7F;
            ++streamLength[CONTROLLER_STREAM[c]];
        }
    }
    streamLength[S_KEY_PRESSURE] = kindCount[KEY_PRESSURE];
    streamLength[S_CHANNEL_PRESSURE] = kindCount[CHANNEL_PRESSURE];
    streamLength[S_BEND_HIGH] = streamLength[S_BEND_LOW] = kindCount[PITCH_WHEEL];
    streamLength[S_NOTE] = kindCount[NOTE_ON] + kindCount[NOTE_OFF] + kindCount[KEY_PRESSURE];
    streamLength[S_VELOCITY] = kindCount[NOTE_ON];
    streamLength[S_RELEASE] = kindCount[NOTE_OFF];
    streamLength[S_PROGRAM] += kindCount[PROGRAM];
    streamLength[S_TEMPO] = 3 * tempoCount;

    uint64_t cursor[STREAM_COUNT] = {};
    uint64_t next = controllerStart + controllerCount;
    for (int s = S_CONTROL_SWITCHES; s < STREAM_COUNT; ++s) {
        cursor[s] = next;
        if (streamLength[s] > end - next) {
            WarnRefused("value streams run past the footer", length);
            return false;
        }
        next += streamLength[s];
    }

    const uint64_t outputSize = 14 + 10 * uint64_t(trackCount) + statusCount + 5 * tempoCount +
                                2 * (kindCount[NOTE_ON] + kindCount[NOTE_OFF] + kindCount[KEY_PRESSURE] +
                                     kindCount[PITCH_WHEEL] + controllerCount) +
                                kindCount[CHANNEL_PRESSURE] + kindCount[PROGRAM] + deltaLength;
    vmk::Array<uint8_t> midi;
    midi.Resize(outputSize, vmk::Array<uint8_t>::UNINITIALISED);
    Output out{midi.data(), 0, outputSize};

    // Header chunk.
    for (char ch : {'M', 'T', 'h', 'd'}) {
        out.Byte(static_cast<uint8_t>(ch));
    }
    for (uint32_t b : {0u, 0u, 0u, 6u, 0u, trackCount > 1 ? 1u : 0u, 0u, trackCount, division >> 8, division & 0xFF}) {
        out.Byte(b);
    }

    // Running values carry from one track to the next; sums wrap (only their
    // low bits are written) however long the song.
    uint32_t channel = 0, note = 0, velocity = 0, release = 0, keyPressure = 0, pressure = 0, bend = 0;
    uint32_t controller = 0;
    std::array<uint32_t, 128> values{};
    uint64_t opcode = 0;
    uint64_t controllerIndex = 0;
    stored.SetPos(deltaStart);
    auto take = [&](int s) { return static_cast<uint32_t>(in[cursor[s]++]); };
    for (uint32_t track = 0; track < trackCount; ++track) {
        for (char ch : {'M', 'T', 'r', 'k'}) {
            out.Byte(static_cast<uint8_t>(ch));
        }
        const uint64_t lengthAt = out.pos;
        for (int i = 0; i < 4; ++i) {
            out.Byte(0);
        }
        int previous = -1;
        for (;;) {
            const uint8_t o = in[opcode++];
            out.VarInt(stored.GetVarInt());
            const bool status = o != previous;
            previous = o & 0x0F;
            if (o == OP_TEMPO) {
                out.Byte(0xFF);
                out.Byte(0x51);
                out.Byte(0x03);
                for (int i = 0; i < 3; ++i) {
                    out.Byte(take(S_TEMPO));
                }
                continue;
            }
            if (o == OP_END) {
                if (status) {
                    out.Byte(0xFF);
                }
                out.Byte(0x2F);
                out.Byte(0x00);
                if (!out.overflow) {
                    out.Big32At(lengthAt, static_cast<uint32_t>(out.pos - lengthAt - 4));
                }
                break;
            }
            channel ^= o >> 4;
            const uint32_t ch = channel;
            switch (o & 0x0F) {
            case NOTE_ON:
                if (status) {
                    out.Byte(0x90 + ch);
                }
                note += take(S_NOTE);
                velocity += take(S_VELOCITY);
                out.Byte(note & 0x7F);
                out.Byte(velocity & 0x7F);
                break;
            case NOTE_OFF:
                if (status) {
                    out.Byte(0x80 + ch);
                }
                note += take(S_NOTE);
                release += take(S_RELEASE);
                out.Byte(note & 0x7F);
                out.Byte(release & 0x7F);
                break;
            case KEY_PRESSURE:
                if (status) {
                    out.Byte(0xA0 + ch);
                }
                note += take(S_NOTE);
                keyPressure += take(S_KEY_PRESSURE);
                out.Byte(note & 0x7F);
                out.Byte(keyPressure & 0x7F);
                break;
            case CONTROLLER:
                if (status) {
                    out.Byte(0xB0 + ch);
                }
                controller = (controller + in[controllerStart + controllerIndex++]) & 0x7F;
                out.Byte(controller);
                values[controller] += take(CONTROLLER_STREAM[controller]);
                out.Byte(values[controller] & 0x7F);
                break;
            case PITCH_WHEEL:
                if (status) {
                    out.Byte(0xE0 + ch);
                }
                bend += take(S_BEND_LOW);
                bend += take(S_BEND_HIGH) * 128;
                out.Byte(bend & 0x7F);
                out.Byte((bend >> 7) & 0x7F);
                break;
            case CHANNEL_PRESSURE:
                if (status) {
                    out.Byte(0xD0 + ch);
                }
                pressure += take(S_CHANNEL_PRESSURE);
                out.Byte(pressure & 0x7F);
                break;
            case PROGRAM:
                if (status) {
                    out.Byte(0xC0 + ch);
                }
                out.Byte(take(S_PROGRAM));
                break;
            }
        }
    }
    if (out.overflow || out.pos != outputSize || stored.HasFailed()) {
        WarnRefused("the rebuilt file does not match its computed size", length);
        return false;
    }
    m_midi = std::move(midi);
    return true;
}

void MidiSong::CollectUsedNotes(zun::ErrorInfo& error)
{
    if (!m_usedNotes.empty()) {
        return;
    }
    std::array<int32_t, 16> bank{};
    std::array<int32_t, 16> program{};
    bank[9] = 128;
    program[9] = 128;

    MidiParser parser(m_midi, error);
    if (error.HasError()) {
        return;
    }
    parser.Reset(0);
    int32_t track = parser.NextTrack();
    while (track >= 0) {
        parser.SelectTrack(track);
        const uint32_t word = parser.ReadTrackMessage(track);
        if (word == MidiParser::END_OF_TRACK) {
            parser.EndTrack(track);
            track = parser.NextTrack();
            continue;
        }
        if (word & 0x80) {
            const int ch = word & 15;
            const int data1 = (word >> 8) & 0x7F;
            const int data2 = (word >> 16) & 0x7F;
            switch (word & 0xF0) {
            case 0xC0:
                program[ch] = bank[ch] + data1;
                break;
            case 0xB0:
                if (data1 == 0) {
                    bank[ch] = (bank[ch] & ~(0x7F << 14)) | (data2 << 14);
                } else if (data1 == 32) {
                    bank[ch] = (bank[ch] & ~(0x7F << 7)) | (data2 << 7);
                }
                break;
            case 0x90:
                if (data2 != 0) {
                    auto [it, added] = m_usedNotes.try_emplace(program[ch]);
                    if (added) {
                        it->second.fill(0);
                    }
                    it->second[data1] = 1;
                }
                break;
            default:
                break;
            }
        }
        int64_t delta = 0;
        if (!parser.ReadTrackDelta(track, delta)) {
            track = parser.NextTrack();
            continue;
        }
        if (delta != 0) {
            track = parser.NextTrack();
        }
    }
}

} // namespace zun::tidemark::midi2
