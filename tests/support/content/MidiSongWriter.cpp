#include "tests/support/content/MidiSongWriter.h"

#include <array>
#include <stdexcept>

namespace zun::testcontent {

int ChannelDataBytes(uint8_t status)
{
    const int high = status & 0xF0;
    return (high == 0xC0 || high == 0xD0) ? 1 : 2;
}

void AppendVarInt(Bytes& out, uint32_t value)
{
    uint8_t groups[5];
    int count = 0;
    do {
        groups[count++] = static_cast<uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (count > 1) {
        out.push_back(static_cast<uint8_t>(groups[--count] | 0x80));
    }
    out.push_back(groups[0]);
}

Bytes WriteStandardMidiFile(const std::vector<SongTrack>& tracks, uint16_t division, bool runningStatus)
{
    Bytes out = BytesOf("MThd");
    AppendBig32(out, 6);
    AppendBig16(out, tracks.size() > 1 ? 1 : 0);
    AppendBig16(out, static_cast<uint32_t>(tracks.size()));
    AppendBig16(out, division);
    for (const SongTrack& track : tracks) {
        Bytes body;
        int last = -1;
        for (const SongEvent& e : track) {
            AppendVarInt(body, e.delta);
            switch (e.kind) {
            case SongEvent::TEMPO:
                body.insert(body.end(), {0xFF, 0x51, 0x03, uint8_t(e.tempo >> 16), uint8_t(e.tempo >> 8),
                                         uint8_t(e.tempo)});
                last = 0xFF;
                break;
            case SongEvent::END:
                if (!runningStatus || last != 0xFF) {
                    body.push_back(0xFF);
                }
                body.insert(body.end(), {0x2F, 0x00});
                last = 0xFF;
                break;
            case SongEvent::CHANNEL:
                if (!runningStatus || last != e.status) {
                    body.push_back(e.status);
                }
                body.push_back(e.data1);
                if (ChannelDataBytes(e.status) == 2) {
                    body.push_back(e.data2);
                }
                last = e.status;
                break;
            }
        }
        AppendBytes(out, BytesOf("MTrk"));
        AppendBig32(out, static_cast<uint32_t>(body.size()));
        AppendBytes(out, body);
    }
    return out;
}

namespace {

struct FileCursor {
    const Bytes& bytes;
    size_t pos = 0;
    size_t end = 0;
    bool bad = false;

    uint8_t Byte()
    {
        if (pos >= end) {
            bad = true;
            return 0;
        }
        return bytes[pos++];
    }
    uint32_t Big(int width)
    {
        uint32_t v = 0;
        for (int i = 0; i < width; ++i) {
            v = (v << 8) | Byte();
        }
        return v;
    }
    uint32_t VarInt()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const uint8_t b = Byte();
            v = (v << 7) | (b & 0x7F);
            if ((b & 0x80) == 0) {
                return v;
            }
        }
        bad = true;
        return 0;
    }
};

} // namespace

std::optional<ReadMidiFile> ReadStandardMidiFile(const Bytes& file)
{
    FileCursor in{file, 0, file.size()};
    ReadMidiFile result;
    if (in.Big(4) != 0x4D546864 || in.Big(4) != 6) {
        return std::nullopt;
    }
    result.format = static_cast<uint16_t>(in.Big(2));
    const uint32_t count = in.Big(2);
    result.division = static_cast<uint16_t>(in.Big(2));
    while (result.tracks.size() < count) {
        const uint32_t id = in.Big(4);
        const uint32_t length = in.Big(4);
        if (in.bad || length > file.size() - in.pos) {
            return std::nullopt;
        }
        const size_t next = in.pos + length;
        if (id != 0x4D54726B) {
            in.pos = next;
            continue;
        }
        FileCursor track{file, in.pos, next};
        SongTrack events;
        int status = 0;
        for (;;) {
            SongEvent e;
            e.delta = track.VarInt();
            uint8_t b = track.Byte();
            if (b & 0x80) {
                status = b;
                b = track.Byte();
            }
            if (track.bad || status == 0) {
                return std::nullopt;
            }
            if (status == 0xFF) {
                const uint8_t type = b;
                const uint32_t length = track.VarInt();
                if (track.bad || length > next - track.pos) {
                    return std::nullopt;
                }
                if (type == 0x2F) {
                    e.kind = SongEvent::END;
                    events.push_back(e);
                    break;
                }
                if (type == 0x51 && length == 3) {
                    e.kind = SongEvent::TEMPO;
                    e.tempo = track.Big(3);
                    events.push_back(e);
                } else {
                    track.pos += length;
                }
                continue;
            }
            if (status == 0xF0 || status == 0xF7) {
                --track.pos;
                const uint32_t length = track.VarInt();
                if (track.bad || length > next - track.pos) {
                    return std::nullopt;
                }
                track.pos += length;
                continue;
            }
            e.status = static_cast<uint8_t>(status);
            e.data1 = b;
            if (ChannelDataBytes(e.status) == 2) {
                e.data2 = track.Byte();
            }
            if (track.bad) {
                return std::nullopt;
            }
            events.push_back(e);
        }
        result.tracks.push_back(std::move(events));
        in.pos = next;
    }
    return result;
}

namespace {

// The value stream of a controller number, as the stored form sorts them.
int ControllerStream(int c)
{
    switch (c) {
    case 0:
    case 32:
        return 18;
    case 1:
        return 8;
    case 7:
        return 9;
    case 10:
        return 10;
    case 33:
        return 15;
    case 39:
        return 16;
    case 42:
        return 17;
    case 98:
        return 21;
    case 99:
        return 20;
    case 100:
        return 23;
    case 101:
        return 22;
    case 64:
    case 65:
    case 120:
    case 121:
    case 123:
        return 4;
    default:
        return 13;
    }
}

} // namespace

Bytes WriteStoredSong(const std::vector<SongTrack>& tracks, uint16_t division)
{
    std::array<Bytes, 25> streams;
    int channel = 0;
    int note = 0, velocity = 0, release = 0, keyPressure = 0, pressure = 0, bend = 0, controller = 0;
    std::array<int, 128> values{};
    for (const SongTrack& track : tracks) {
        for (const SongEvent& e : track) {
            AppendVarInt(streams[2], e.delta);
            if (e.kind == SongEvent::TEMPO) {
                streams[1].push_back(23);
                streams[24].insert(streams[24].end(), {uint8_t(e.tempo >> 16), uint8_t(e.tempo >> 8), uint8_t(e.tempo)});
                continue;
            }
            if (e.kind == SongEvent::END) {
                streams[1].push_back(7);
                continue;
            }
            static constexpr int KINDS[8] = {1, 0, 5, 2, 6, 4, 3, -1}; // by status nibble 8..F
            const int kind = KINDS[(e.status >> 4) - 8];
            if (kind < 0) {
                throw std::invalid_argument("the stored form keeps channel messages only");
            }
            const int ch = e.status & 15;
            streams[1].push_back(static_cast<uint8_t>(kind | ((ch ^ channel) << 4)));
            channel = ch;
            auto delta = [](int to, int& from) {
                const uint8_t d = static_cast<uint8_t>((to - from) & 0x7F);
                from = to;
                return d;
            };
            switch (kind) {
            case 0:
                streams[11].push_back(delta(e.data1, note));
                streams[12].push_back(delta(e.data2, velocity));
                break;
            case 1:
                streams[11].push_back(delta(e.data1, note));
                streams[14].push_back(delta(e.data2, release));
                break;
            case 5:
                streams[11].push_back(delta(e.data1, note));
                streams[5].push_back(delta(e.data2, keyPressure));
                break;
            case 2:
                streams[3].push_back(delta(e.data1, controller));
                streams[ControllerStream(e.data1)].push_back(delta(e.data2, values[e.data1]));
                break;
            case 3: {
                const int target = e.data1 | (e.data2 << 7);
                const int diff = (target - bend) & 0x3FFF;
                streams[19].push_back(static_cast<uint8_t>(diff & 0x7F));
                streams[7].push_back(static_cast<uint8_t>(diff >> 7));
                bend = target;
                break;
            }
            case 4:
                streams[6].push_back(delta(e.data1, pressure));
                break;
            case 6:
                streams[18].push_back(e.data1);
                break;
            }
        }
    }
    Bytes out;
    for (int s = 1; s <= 24; ++s) {
        AppendBytes(out, streams[s]);
    }
    out.push_back(static_cast<uint8_t>(tracks.size()));
    AppendBig16(out, division);
    return out;
}

} // namespace zun::testcontent
