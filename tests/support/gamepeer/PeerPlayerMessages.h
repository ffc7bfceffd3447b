#pragma once
// The test game server's player information message (kind 49), written from
// the protocol apart from the client's decoder: four position sections, each
// starting on a whole byte (high resolution: the indices walked last time,
// then those skipped; low resolution: the skipped ones, then the others),
// then one group of update blocks per player a record flagged, in the order
// flagged. Tests compose a message record by record, so that they can also
// write what a server should not.

#include "tests/support/gamepeer/PeerNpcMessages.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zun::test {

constexpr int PEER_KIND_PLAYER_INFO = 49;

// A low-resolution record: enter high resolution (an optional nested
// record first, then the tile within the coarse square), or change the
// level, step the coarse square or move it.
struct PeerLowRecord {
    enum class Kind { Enter, Level, Step, Move };
    Kind kind = Kind::Enter;
    // Enter.
    uint32_t x = 0;
    uint32_t z = 0;
    bool update = false;
    // Written after the nested bit, in order (a server nests one).
    std::vector<PeerLowRecord> nested;
    // Level (2 bits), Step (level delta 2 bits, direction 3), Move (level
    // delta 2 bits, coarse deltas 8 bits each).
    uint32_t levelDelta = 0;
    uint32_t direction = 0;
    uint32_t dx = 0;
    uint32_t dz = 0;
};

// One player's update blocks; the mask follows from the blocks present.
struct PeerPlayerBlock {
    struct SpotAnim {
        uint16_t id = 0;
        int16_t height = 0;
        uint16_t delay = 0;
    };
    struct Chat {
        uint16_t effects = 0; // colour << 8 | effect
        uint8_t crown = 0;
        uint8_t autoChat = 0;
        std::vector<uint8_t> data; // the compressed text
    };
    struct Sequence {
        uint16_t id = 0;
        uint8_t delay = 0;
    };
    struct Tint {
        uint16_t startDelay = 0, endDelay = 0;
        uint8_t hue = 0, saturation = 0, lightness = 0, amount = 0;
    };
    struct ForceMove {
        int8_t startX = 0, startZ = 0, endX = 0, endZ = 0;
        uint16_t startDelay = 0, endDelay = 0, direction = 0;
    };
    std::optional<SpotAnim> spotAnim;
    std::optional<Chat> chat;
    bool hits = false;
    std::vector<PeerNpcBlock::Hitmark> hitmarks;
    std::vector<PeerNpcBlock::HeadBar> headBars;
    std::optional<uint16_t> orientation;
    std::optional<int8_t> speedOverride;
    std::optional<int8_t> speed;
    std::optional<Sequence> sequence;
    std::optional<std::string> overheadText; // code-page bytes
    std::optional<Tint> tint;
    std::optional<std::vector<uint8_t>> appearance; // any length, 0 included
    std::optional<uint16_t> faceEntity;
    std::optional<ForceMove> forceMove;
    std::optional<std::array<std::string, 3>> menuTexts;
    // Send the second mask byte even when it is 0.
    bool secondByte = false;
};

class PeerPlayerInfo {
public:
    // Starts the next position section on a whole byte.
    void Pass() { m_writer.Align(); }
    // An index that stays, with `following` more indices of the pass after
    // it; the count goes in the narrowest width that holds it (0, 5, 8 or
    // 11 bits), or in `width` when given (1 to 3).
    void Stationary(uint32_t following, std::optional<uint32_t> width = std::nullopt);
    // High-resolution records.
    void UpdateOnly();
    void ToLowResolution(std::optional<PeerLowRecord> then = std::nullopt);
    void Walk(uint32_t direction, bool update);
    void Run(uint32_t step, bool update);
    // Deltas as 5-bit two's complement (-16 to 15).
    void JumpNear(uint32_t levelDelta, int32_t dx, int32_t dz, bool update);
    // Deltas as 14-bit values added modulo 16384.
    void JumpFar(uint32_t levelDelta, uint32_t dx, uint32_t dz, bool update);
    // An active low-resolution index.
    void Low(const PeerLowRecord& record);
    void Block(const PeerPlayerBlock& block);
    PeerUpdateWriter& Writer() { return m_writer; }
    const PeerNpcBytes& Bytes() const { return m_writer.Bytes(); }

private:
    void Moved(uint32_t kind, bool update);
    void Record(const PeerLowRecord& record);

    PeerUpdateWriter m_writer;
};

// The server's side of the index lists: which indices are in high
// resolution and which were skipped as stationary in the last message. It
// composes the position sections of the next message from the records of
// the indices that change; every other index stays, in runs as long as the
// pass allows.
class PeerPlayerView {
public:
    enum class Change { None, Enters, Leaves };
    struct Action {
        std::function<void(PeerPlayerInfo&)> write;
        Change change = Change::None;
    };

    // As after the login: the local index alone in high resolution.
    explicit PeerPlayerView(int localIndex);
    // The four sections of the next message; the view then holds its state
    // after it. Update blocks go after, in the order the records flagged.
    PeerPlayerInfo Compose(const std::map<int, Action>& actions);
    const std::set<int>& High() const { return m_high; }

private:
    std::set<int> m_high;
    std::vector<bool> m_skipped = std::vector<bool>(2048, false);
};

} // namespace zun::test
