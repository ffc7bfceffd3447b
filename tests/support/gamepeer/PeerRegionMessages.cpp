#include "tests/support/gamepeer/PeerRegionMessages.h"

namespace zun::test {

namespace {

void PutKeyCount(PeerRegionBytes& out, const std::vector<PeerRegionKey>& keys)
{
    out.push_back(static_cast<uint8_t>(keys.size() >> 8));
    out.push_back(static_cast<uint8_t>(keys.size()));
}

void PutKeyWords(PeerRegionBytes& out, const std::vector<PeerRegionKey>& keys)
{
    for (const PeerRegionKey& key : keys) {
        for (uint32_t word : key) {
            for (int shift = 24; shift >= 0; shift -= 8) {
                out.push_back(static_cast<uint8_t>(word >> shift));
            }
        }
    }
}

// Bits, most significant first, appended to whole bytes.
class PeerBitWriter {
public:
    void Put(uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            if (m_used == 0) {
                m_bytes.push_back(0);
            }
            if (((value >> i) & 1u) != 0) {
                m_bytes.back() = static_cast<uint8_t>(m_bytes.back() | (0x80u >> m_used));
            }
            m_used = (m_used + 1) % 8;
        }
    }
    const PeerRegionBytes& Bytes() const { return m_bytes; }

private:
    PeerRegionBytes m_bytes;
    int m_used = 0;
};

} // namespace

PeerRegionBytes BuildRebuildRegion(uint16_t zoneX, uint16_t zoneZ, const std::vector<PeerRegionKey>& keys)
{
    PeerRegionBytes out;
    out.push_back(static_cast<uint8_t>((zoneX & 0xFF) + 128));
    out.push_back(static_cast<uint8_t>(zoneX >> 8));
    out.push_back(static_cast<uint8_t>((zoneZ & 0xFF) + 128));
    out.push_back(static_cast<uint8_t>(zoneZ >> 8));
    PutKeyCount(out, keys);
    PutKeyWords(out, keys);
    return out;
}

PeerRegionBytes BuildRebuildRegionInstanced(uint16_t zoneX, uint16_t zoneZ, uint8_t skipByte,
                                            const PeerRegionTemplates& templates,
                                            const std::vector<PeerRegionKey>& keys)
{
    PeerRegionBytes out;
    out.push_back(static_cast<uint8_t>(zoneZ));
    out.push_back(static_cast<uint8_t>(zoneZ >> 8));
    out.push_back(static_cast<uint8_t>(zoneX >> 8));
    out.push_back(static_cast<uint8_t>(zoneX));
    out.push_back(skipByte);
    PutKeyCount(out, keys);
    PeerBitWriter bits;
    for (const auto& level : templates.m_zones) {
        for (const auto& column : level) {
            for (const std::optional<PeerZoneTemplate>& zone : column) {
                bits.Put(zone.has_value() ? 1 : 0, 1);
                if (zone.has_value()) {
                    const uint32_t value = ((zone->m_sourceLevel & 3) << 24) | ((zone->m_sourceZoneX & 0x3FF) << 14) |
                                           ((zone->m_sourceZoneZ & 0x7FF) << 3) | ((zone->m_rotation & 3) << 1);
                    bits.Put(value, 26);
                }
            }
        }
    }
    out.insert(out.end(), bits.Bytes().begin(), bits.Bytes().end());
    PutKeyWords(out, keys);
    return out;
}

std::vector<PeerRegionKey> PeerRegionKeys(size_t count)
{
    std::vector<PeerRegionKey> keys;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t base = 0x10000000u + static_cast<uint32_t>(i);
        keys.push_back({base, base + 1, base + 2, base + 3});
    }
    return keys;
}

} // namespace zun::test
