#pragma once
// Solvers of the proof-of-work challenge that the game server may set during
// login (login reply 69): the client must find the number whose digest,
// taken with the challenge's text, starts with the required count of zero
// bits, before the login goes on. Chosen by the challenge's type byte; only
// type 0 (SHA-256, Sha256ProofOfWorkSolver) exists. A solver keeps no state
// between calls and runs on the thread of the login exchange.
//
// The search is bounded: a challenge above the caller's difficulty bound is
// refused (the login's bound is a setting, see docs/login.md), and a caller
// may cancel a search under way.

#include "libs/bytepacking/Packet.h"
#include "libs/game/kestrel5/network/protocol/WorkChallenge.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace zun::tidemark {

// The challenge record, shared with the engine's protocol module.
using ProofOfWorkChallenge = zun::game::WorkChallenge;

class ProofOfWorkSolver {
public:
    static constexpr int32_t SHA256_LEADING_ZEROS = 0;
    static constexpr uint64_t ANSWER_BUFFER_SIZE = 100;
    // The raw message that carries the answer: this kind byte, the answer's
    // length (two bytes, big-endian), the answer.
    static constexpr uint8_t ANSWER_MESSAGE_KIND = 19;

    // The solver of the challenge type; none for a type without one.
    static std::unique_ptr<ProofOfWorkSolver> Create(int32_t type);

    virtual ~ProofOfWorkSolver() = default;

    // Reads the challenge at the packet's position (ProofOfWorkChallenge::
    // Read), searches, and appends the answer to `answer`. False, with
    // nothing appended, when the challenge ends early, asks for more than
    // `maxDifficulty`, or `pCancel` (when given) became true during the
    // search.
    virtual bool Solve(zun::CheckedPacket& challenge, zun::Packet& answer, int32_t maxDifficulty,
                       const std::atomic<bool>* pCancel) = 0;

    // A new answer packet (ANSWER_BUFFER_SIZE bytes, position 0) filled by
    // Solve; null when Solve fails. The answer's length is its position.
    std::unique_ptr<zun::Packet> CreateAnswer(zun::CheckedPacket& challenge, int32_t maxDifficulty,
                                              const std::atomic<bool>* pCancel = nullptr);
};

} // namespace zun::tidemark
