#pragma once
// The bounds of one login attempt. A server that stalls, trickles its
// replies, or sets proof-of-work challenges too hard or one after another
// would otherwise hold the login for ever: each receive has its own 30 s
// limit, but nothing else ends the exchange. The client holds one set
// (ClientSession::GetLoginLimits) and copies it into each attempt's LoginState; see
// docs/login.md for how the defaults were chosen.

#include <cstdint>

namespace zun::tidemark {

struct LoginLimits {
    // From the attempt's first connect to its result: handshake, login
    // message, replies and proof-of-work searches together. Well above what
    // a login needs, including a search at the difficulty bound below on a
    // slow core.
    static constexpr int64_t DEFAULT_DEADLINE_MS = 60000;
    // 2^24 expected digests: about 3.5 s on one desktop core, some 10 s on
    // a phone's. A harder challenge is refused rather than searched.
    static constexpr int32_t DEFAULT_MAX_DIFFICULTY = 24;
    // A login answers one challenge; a few more allow a server that sets a
    // fresh one after a slow answer.
    static constexpr int32_t DEFAULT_MAX_CHALLENGES = 3;

    // Ended by the client when the result has not come by then (0 or less:
    // no deadline).
    int64_t m_deadlineMs = DEFAULT_DEADLINE_MS;
    // Leading zero bits: a challenge that asks for more is refused.
    int32_t m_maxDifficulty = DEFAULT_MAX_DIFFICULTY;
    // Challenges answered per attempt: the next one is refused.
    int32_t m_maxChallenges = DEFAULT_MAX_CHALLENGES;
};

} // namespace zun::tidemark
