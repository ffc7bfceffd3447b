#pragma once
// The test game server's NPC information messages (kinds 6, 92, 95, 91),
// written from the protocol apart from the client's decoder: a bit section
// of known and new NPCs, then one update block per NPC the section marked,
// each field in its own byte transform. Tests compose a message step by
// step, so that they can also write what a server should not.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zun::test {

using PeerNpcBytes = std::vector<uint8_t>;

constexpr int PEER_KIND_NPC_INFO_SMALL = 6;
constexpr int PEER_KIND_NPC_INFO_LARGE = 92;
constexpr int PEER_KIND_NPC_INFO_SMALL_EXT = 95;
constexpr int PEER_KIND_NPC_INFO_LARGE_EXT = 91;

// Bytes and bits of an update message. Bits go most significant first; the
// first byte written after bits starts on a whole byte.
class PeerUpdateWriter {
public:
    void Bits(uint32_t value, int count);
    void U8(uint32_t v);
    void U8Add(uint32_t v) { U8(v + 128); }  // read back as byte - 128
    void U8Neg(uint32_t v) { U8(0u - v); }   // read back as -byte
    void U8Sub(uint32_t v) { U8(128 - v); }  // read back as 128 - byte
    void U16(uint32_t v);                    // high, low
    void U16LE(uint32_t v);                  // low, high
    void U16Add(uint32_t v);                 // high, low + 128
    void U16LEAdd(uint32_t v);               // low + 128, high
    void I32(int32_t v);                     // bytes 3, 2, 1, 0
    void I32ME(int32_t v);                   // bytes 2, 3, 0, 1
    void Smart(uint32_t v);                  // one byte below 128, else two + 0x8000
    void Text(const std::string& latin1);    // the bytes and a 0
    void Align() { m_bitsUsed = 0; }         // the next bits start a byte
    const PeerNpcBytes& Bytes() const { return m_bytes; }

private:
    PeerNpcBytes m_bytes;
    int m_bitsUsed = 0;
};

// A new-NPC entry.
struct PeerNewNpc {
    uint32_t index = 0;
    uint32_t type = 0;
    int32_t dx = 0;
    int32_t dz = 0;
    uint32_t direction = 0;
    bool teleport = false;
    bool update = false;
    std::optional<uint32_t> spawnId;
};

// One NPC's update block; the flags follow from the fields present.
struct PeerNpcBlock {
    struct FaceCoord {
        uint16_t x = 0; // half tiles, absolute
        uint16_t z = 0;
        uint8_t instant = 0; // extended layout only
    };
    struct SpotAnim {
        uint16_t id = 0;
        int16_t height = 0;
        uint16_t delay = 0;
    };
    struct ForceMove {
        int8_t startX = 0, startZ = 0, endX = 0, endZ = 0;
        uint16_t startDelay = 0, endDelay = 0, direction = 0;
    };
    struct Sequence {
        uint16_t id = 0;
        uint8_t delay = 0;
    };
    struct Hitmark {
        // type -1: the "none" code; with a second type the four-value form.
        int32_t type = 0;
        uint32_t value = 0;
        std::optional<std::pair<uint32_t, uint32_t>> second;
        uint32_t delay = 0;
    };
    struct HeadBar {
        uint32_t id = 0;
        uint32_t duration = 0; // 32767 removes the bar
        uint32_t delay = 0;
        uint8_t startFill = 0;
        uint8_t endFill = 0;
    };
    struct Tint {
        uint16_t startDelay = 0, endDelay = 0;
        uint8_t hue = 0, saturation = 0, lightness = 0, amount = 0;
    };
    std::optional<uint16_t> transform;
    std::optional<FaceCoord> faceCoord;
    std::optional<SpotAnim> spotAnim;
    std::optional<ForceMove> forceMove;
    std::optional<uint16_t> faceEntity;
    std::optional<int32_t> combatLevel; // extended layout only
    std::optional<Sequence> sequence;
    std::optional<std::string> text;
    bool hits = false;
    std::vector<Hitmark> hitmarks;
    std::vector<HeadBar> headBars;
    std::optional<Tint> tint; // extended layout only
    // Extended layout: send the second flag byte even when it is 0.
    bool secondByte = false;
};

// An NPC information message in the making, for one layout and view.
class PeerNpcInfo {
public:
    PeerNpcInfo(bool extended, bool largeView) : m_extended(extended), m_largeView(largeView) {}

    // Known NPCs: their count, then one entry each in list order.
    void KnownCount(uint32_t count) { m_writer.Bits(count, 8); }
    void Unchanged() { m_writer.Bits(0, 1); }
    void UpdateOnly();
    void Walk(uint32_t direction, bool update);
    void Run(uint32_t direction, uint32_t second, bool update);
    void Crawl(uint32_t direction, bool update);
    void Remove();
    void New(const PeerNewNpc& npc);
    // The end of the new NPCs. The 15-bit 32767 that marks it goes in only
    // when update blocks follow: without them the bits left after the last
    // entry are too few to be read as one, and a mark there would be left
    // unread.
    void EndNew() { m_endPending = true; }
    void Block(const PeerNpcBlock& block);
    PeerUpdateWriter& Writer() { return m_writer; }
    const PeerNpcBytes& Bytes() const { return m_writer.Bytes(); }

private:
    bool m_extended;
    bool m_largeView;
    bool m_endPending = false;
    PeerUpdateWriter m_writer;
};

} // namespace zun::test
