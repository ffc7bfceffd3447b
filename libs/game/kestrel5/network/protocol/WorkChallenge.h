#pragma once
// The proof-of-work challenge that the game server may send during login
// (login reply 69, after its type byte): a first value, the difficulty in
// leading zero bits, and a text. The login's solver extends the challenge's
// text form with a counter (see ProofOfWorkSolver); the solver knows this
// record as ProofOfWorkChallenge.

#include "libs/bytepacking/Packet.h"
#include "libs/vmk/Containers.h"

#include <cstdint>

namespace zun::game {

class WorkChallenge {
public:
    WorkChallenge() = default;
    // Reads the fields at the packet's position (see Read); a message that
    // ends early leaves the packet failed.
    explicit WorkChallenge(CheckedPacket& packet) { Read(packet); }

    // First value (one byte), difficulty (one byte), then the text: a
    // NUL-terminated string in the game's code page, kept as UTF-8. The
    // position ends after the NUL. False when the message ends before the
    // NUL; the record is then empty.
    bool Read(CheckedPacket& packet);

    // "%x%x%s" of the first value, the difficulty and the text: both numbers
    // in lower-case hexadecimal without leading zeros, then the text.
    vmk::string Format() const;
    // The text that every attempt of the solver starts with (Format).
    vmk::string GetPrefix() const { return Format(); }

    int32_t m_firstValue = 0;
    int32_t m_difficulty = 0;
    vmk::string m_text;
};

} // namespace zun::game
