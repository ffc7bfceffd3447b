#include "tests/support/gamepeer/PeerClanMessages.h"

namespace zun::test {

PeerClanWriter& PeerClanWriter::Byte(int value)
{
    m_bytes.push_back(static_cast<uint8_t>(value));
    return *this;
}

PeerClanWriter& PeerClanWriter::Short(int value)
{
    return Byte(value >> 8).Byte(value);
}

PeerClanWriter& PeerClanWriter::Int(int64_t value)
{
    const auto v = static_cast<uint32_t>(value);
    return Byte(int(v >> 24)).Byte(int(v >> 16)).Byte(int(v >> 8)).Byte(int(v));
}

PeerClanWriter& PeerClanWriter::Long(int64_t value)
{
    const auto v = static_cast<uint64_t>(value);
    return Int(int64_t(v >> 32)).Int(int64_t(v & 0xFFFFFFFFu));
}

PeerClanWriter& PeerClanWriter::Text(const std::string& text)
{
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    return Byte(0);
}

PeerClanWriter& PeerClanWriter::OptionalHash(std::optional<int64_t> hash)
{
    return hash ? Long(*hash) : Byte(0xFF);
}

PeerClanBytes PeerClanChannelBody(const PeerClanChannel& channel)
{
    PeerClanWriter w;
    w.Byte(channel.flags);
    const int version = (channel.flags & 4) != 0 ? channel.version : 2;
    if ((channel.flags & 4) != 0) {
        w.Byte(channel.version);
    }
    w.Long(channel.clanHash).Long(channel.updateNum).Text(channel.name);
    w.Byte(channel.channelFlag).Byte(channel.byteB).Byte(channel.byteA);
    w.Short(int(channel.members.size()));
    for (const PeerClanChannelMember& m : channel.members) {
        if ((channel.flags & 1) != 0) {
            w.Long(m.hash);
        }
        w.Text(m.name).Byte(m.rank).Short(m.number);
        if (version >= 3) {
            w.Byte(m.flag);
        }
    }
    return w.Bytes();
}

PeerClanBytes PeerClanSettingsBody(const PeerClanSettings& s)
{
    const bool hashes = (s.flags & 1) != 0;
    const bool names = (s.flags & 2) != 0;
    PeerClanWriter w;
    w.Byte(s.version).Byte(s.flags).Int(s.updateNum).Int(s.stamp);
    w.Short(int(s.members.size())).Byte(int(s.banned.size())).Text(s.name);
    if (s.version >= 4) {
        w.Int(s.nameInfo);
    }
    w.Byte(s.settingsFlag);
    for (int8_t b : s.settingsBytes) {
        w.Byte(b);
    }
    for (const PeerClanSettingsMember& m : s.members) {
        if (hashes) {
            w.Long(m.hash);
        }
        if (names) {
            w.Text(m.name);
        }
        w.Byte(m.rank);
        if (s.version >= 2) {
            w.Int(m.info);
        }
        if (s.version >= 5) {
            w.Short(m.number);
        }
        if (s.version >= 6) {
            w.Byte(m.flag);
        }
    }
    for (const PeerClanBanned& b : s.banned) {
        if (hashes) {
            w.Long(b.hash);
        }
        if (names) {
            w.Text(b.name);
        }
    }
    if (s.version >= 3) {
        w.Short(int(s.extras.size()));
        for (const PeerClanExtraSetting& e : s.extras) {
            w.Int(int64_t((uint32_t(e.type) << 30) | (e.key & 0x3FFFFFFFu)));
            if (e.type == 0) {
                w.Int(e.value);
            } else if (e.type == 1) {
                w.Long(e.value);
            } else if (e.type == 2) {
                w.Text(e.text);
            }
        }
    }
    return w.Bytes();
}

} // namespace zun::test
