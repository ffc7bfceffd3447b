#pragma once
// The test game server's region rebuild messages, written from the protocol
// apart from the client's decoder: kind 68 (a normal region around a centre
// zone) and kind 86 (an instanced region of zones copied from elsewhere).
// The payloads go to GamePeer::SendMessage, to a login's first message, or
// straight to the client's decoder.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace zun::test {

using PeerRegionBytes = std::vector<uint8_t>;
using PeerRegionKey = std::array<uint32_t, 4>;

constexpr int PEER_KIND_REBUILD_REGION = 68;
constexpr int PEER_KIND_REBUILD_REGION_INSTANCED = 86;

// Kind 68: centre zone x and z (each low byte + 128 first, then the high
// byte), the key count (big-endian) and the keys (four big-endian words).
PeerRegionBytes BuildRebuildRegion(uint16_t zoneX, uint16_t zoneZ, const std::vector<PeerRegionKey>& keys);

// One zone of an instanced region: where it is copied from.
struct PeerZoneTemplate {
    uint32_t m_sourceZoneX = 0; // 10 bits
    uint32_t m_sourceZoneZ = 0; // 11 bits
    uint32_t m_sourceLevel = 0; // 2 bits
    uint32_t m_rotation = 0;    // 2 bits
};

// The 4 x 13 x 13 zones of an instanced region, [level][zone x][zone z];
// an absent zone has no template.
struct PeerRegionTemplates {
    std::optional<PeerZoneTemplate> m_zones[4][13][13];
};

// Kind 86: centre zone z (little-endian), centre zone x (big-endian), the
// skip byte, the key count, the templates in bits (a present bit, then 26
// bits of template), and the keys from the next whole byte.
PeerRegionBytes BuildRebuildRegionInstanced(uint16_t zoneX, uint16_t zoneZ, uint8_t skipByte,
                                            const PeerRegionTemplates& templates,
                                            const std::vector<PeerRegionKey>& keys);

// The keys a test sends for `count` squares: square i gets {i, i + 1, i + 2,
// i + 3} + 0x10000000, so a key out of place shows.
std::vector<PeerRegionKey> PeerRegionKeys(size_t count);

} // namespace zun::test
