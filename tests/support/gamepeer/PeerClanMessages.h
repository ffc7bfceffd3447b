#pragma once
// The test game server's clan records: a whole clan channel, whole clan
// settings, and a writer for the two deltas, written from the protocol
// apart from the client's decoders. Big-endian throughout; texts are ASCII
// and NUL-terminated. A builder returns the record's body, which follows
// the slot byte of a clan message.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zun::test {

using PeerClanBytes = std::vector<uint8_t>;

constexpr int PEER_KIND_CLAN_SETTINGS_FULL = 24;
constexpr int PEER_KIND_CLAN_SETTINGS_DELTA = 42;
constexpr int PEER_KIND_CLAN_CHANNEL_DELTA = 63;
constexpr int PEER_KIND_CLAN_CHANNEL_FULL = 89;

// Appends big-endian fields.
class PeerClanWriter {
public:
    PeerClanWriter& Byte(int value);
    PeerClanWriter& Short(int value);
    PeerClanWriter& Int(int64_t value);
    PeerClanWriter& Long(int64_t value);
    PeerClanWriter& Text(const std::string& text);
    // An absent hash is the single byte 0xFF.
    PeerClanWriter& OptionalHash(std::optional<int64_t> hash);
    const PeerClanBytes& Bytes() const { return m_bytes; }

private:
    PeerClanBytes m_bytes;
};

struct PeerClanChannelMember {
    int64_t hash = 0;
    std::string name;
    int8_t rank = 0;
    uint16_t number = 0;
    uint8_t flag = 0;
};

struct PeerClanChannel {
    // Bit 0 hashes, bit 1 names, bit 2 a version byte follows.
    uint8_t flags = 0;
    uint8_t version = 0;
    int64_t clanHash = 0;
    int64_t updateNum = 0;
    std::string name;
    uint8_t channelFlag = 0;
    int8_t byteA = 0;
    int8_t byteB = 0;
    std::vector<PeerClanChannelMember> members;
};

// Member entries carry a name whatever flag bit 1 says, the flag byte from
// version 3 on.
PeerClanBytes PeerClanChannelBody(const PeerClanChannel& channel);

struct PeerClanSettingsMember {
    int64_t hash = 0;
    std::string name;
    int8_t rank = 0;
    int32_t info = 0;
    uint16_t number = 0;
    uint8_t flag = 0;
};

struct PeerClanBanned {
    int64_t hash = 0;
    std::string name;
};

struct PeerClanExtraSetting {
    uint32_t key = 0;
    // 0 int, 1 long, 2 text, 3 nothing follows.
    int type = 0;
    int64_t value = 0;
    std::string text;
};

struct PeerClanSettings {
    uint8_t version = 6;
    // Bit 0 hashes, bit 1 names.
    uint8_t flags = 3;
    int32_t updateNum = 0;
    int32_t stamp = 0;
    std::string name;
    int32_t nameInfo = 0;
    uint8_t settingsFlag = 0;
    int8_t settingsBytes[4] = {};
    std::vector<PeerClanSettingsMember> members;
    std::vector<PeerClanBanned> banned;
    std::vector<PeerClanExtraSetting> extras;
};

// Fields by version: member info from 2, extra settings from 3, name info
// from 4, member numbers from 5, member flags from 6.
PeerClanBytes PeerClanSettingsBody(const PeerClanSettings& settings);

} // namespace zun::test
