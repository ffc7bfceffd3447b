#pragma once
// The login replies of the game server, read and handled on the connection's
// writer thread after the login message has gone out: each reply is a
// signed code byte and a payload that depends on it. The result is the
// login's next step, with the reply's fields, the error and the reply code
// in the LoginState (see docs/login.md for the table).
//
// Reads and writes go through a Channel: the connection's socket, or a
// buffer in the fuzz target. Every field of a reply's block must lie inside
// the block's declared length; one that does not fails the reply.

#include "libs/crypto/IsaacRandom.h"
#include "projects/etclient/session/LoginState.h"

#include <atomic>
#include <cstdint>

namespace zun::tidemark {

class LoginExchange {
public:
    class Channel {
    public:
        // Exactly `length` bytes, or false with the error (0 when the peer
        // closed).
        virtual bool Read(void* pDestination, uint32_t length, int* pError) = 0;
        virtual bool Write(const void* pBytes, uint32_t length, int* pError) = 0;

    protected:
        ~Channel() = default;
    };

    // Reply codes with a case of their own.
    static constexpr int32_t REPLY_LOGGED_IN = 2;
    static constexpr int32_t REPLY_RECONNECTED = 15;
    static constexpr int32_t REPLY_RETRY_WAIT = 21;
    static constexpr int32_t REPLY_CONNECT_AGAIN = 23;
    static constexpr int32_t REPLY_SERVER_MESSAGE = 29;
    static constexpr int32_t REPLY_TITLE_SCREEN_FLAG = 61;
    static constexpr int32_t REPLY_TOKEN_REQUEST = 64;
    static constexpr int32_t REPLY_PENDING_TRANSACTIONS = 66;
    static constexpr int32_t REPLY_PROOF_OF_WORK = 69;
    // The kind of a reconnect's first message.
    static constexpr int32_t RECONNECT_FIRST_KIND = 68;

    // `inbound` deciphers reply 64's bytes and reply 2's first kind; the
    // proof-of-work search ends early once `pCancel` (may be null) is true.
    LoginExchange(Channel& channel, IsaacRandom& inbound, const std::atomic<bool>* pCancel)
        : m_channel(channel)
        , m_inbound(inbound)
        , m_pCancel(pCancel)
    {
    }

    // Reads one reply and handles it. Returns the next step: READ_REPLY
    // after a proof-of-work answer (read the next reply), PREPARE after the
    // first reply 23 (connect again), FAILED with m_error set, or a result.
    // The state's limits bound the proof of work (difficulty, challenges per
    // attempt); reply 15 is taken only by a reconnect attempt.
    LoginStep ReadReply(LoginState& state);

private:
    LoginStep ReadLoggedIn(LoginState& state);
    LoginStep ReadReconnected(LoginState& state);
    LoginStep ReadServerMessageLines(LoginState& state);
    LoginStep ReadTokenRequest(LoginState& state);
    LoginStep AnswerProofOfWork(LoginState& state);

    // Reads `length` bytes into a new block; false with the reply failed.
    bool ReadBlock(LoginState& state, uint32_t length, CheckedPacket& block);
    // A big-endian length of one or two bytes; false with the reply failed.
    bool ReadLength(LoginState& state, uint32_t width, uint32_t& length);
    // The payload of the first game message, `length` bytes.
    bool ReadFirstPayload(LoginState& state, uint32_t length);
    // A read that failed: the channel's error, or REPLY_FAILED.
    static LoginStep FailRead(LoginState& state, int error);
    static LoginStep Fail(LoginState& state, int32_t error);

    Channel& m_channel;
    IsaacRandom& m_inbound;
    const std::atomic<bool>* m_pCancel;
};

} // namespace zun::tidemark
