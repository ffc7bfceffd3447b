#pragma once
// The record of one login attempt with a game server. The client creates it
// for each attempt and hands it to ServerConnection::Connect; the
// connection's writer thread performs the step it asks for and hands it back
// with the result (ServerConnection::TakeLoginState). It belongs to one side
// at a time, so it has no locks. Destroying it wipes the secrets it held:
// the seed words, the server seed and the texts of a token request.

#include "libs/tidemark/quorl3/core/bytepacking/Packet.h"
#include "libs/vmk/Containers.h"
#include "projects/etclient/session/LoginLimits.h"

#include <cstdint>

namespace zun::tidemark {

// The steps of a login. PREPARE, SEND_LOGIN_PACKET and
// GET_ONE_TIME_LOGIN_TOKEN are the steps a request may carry into
// ServerConnection::Connect; the others are results (AUTH_TOKEN_PENDING is
// the client's own, never handed to the connection).
enum class LoginStep : int32_t {
    LOGIN_STEP_PREPARE = 0,
    LOGIN_STEP_SEND_LOGIN_PACKET = 1,
    LOGIN_STEP_READ_REPLY = 2,
    LOGIN_STEP_GET_ONE_TIME_LOGIN_TOKEN = 5,
    LOGIN_STEP_RETRY_WAIT = 7,
    LOGIN_STEP_SERVER_MESSAGE = 12,
    LOGIN_STEP_AUTH_TOKEN_PENDING = 14,
    LOGIN_STEP_LOGGED_IN = 15,
    LOGIN_STEP_RECONNECTED = 16,
    LOGIN_STEP_FAILED = 17,
    LOGIN_STEP_PENDING_TRANSACTIONS = 18,
};

// The error of a login attempt: 0 for none, a socket error number,
// BufferedSocket::RESOLVE_ERROR (-4), or one of the codes below.
struct LoginError {
    // A reply or a reply's payload could not be read, or the reply failed.
    static constexpr int32_t REPLY_FAILED = 13;
    // The handshake or the proof of work failed.
    static constexpr int32_t HANDSHAKE_FAILED = 22;
    // The first message of a successful login has an unknown kind.
    static constexpr int32_t BAD_FIRST_MESSAGE = 34;
    // The server asked for a new connect twice (reply 23).
    static constexpr int32_t RETRIED_TWICE = 101;

    bool IsError() const { return m_value != 0; }
    void Clear() { m_value = 0; }

    int32_t m_value = 0;
};

// The finished login message, in a buffer from the PacketPool: written
// unchanged at LOGIN_STEP_SEND_LOGIN_PACKET, bytes 0 up to the position.
// Its kind byte (16 new login, 18 reconnect) is not enciphered.
struct LoginMessage {
    LoginMessage() = default;
    LoginMessage(const LoginMessage&) = delete;
    LoginMessage& operator=(const LoginMessage&) = delete;
    // Hands the buffer back to the pool; logic thread only when it holds one.
    ~LoginMessage();

    int32_t m_kind = -1;
    int32_t m_protocolSize = 0;
    Packet p;
};

class LoginState {
public:
    static constexpr int32_t SEED_WORDS = 4;
    static constexpr int32_t TOKEN_TEXTS = 4;
    static constexpr int32_t MESSAGE_LINES = 3;
    // Added to each seed word for the inbound cipher's seed.
    static constexpr uint32_t INBOUND_SEED_OFFSET = 50;

    LoginState() = default;
    LoginState(const LoginState&) = delete;
    LoginState& operator=(const LoginState&) = delete;
    ~LoginState();

    LoginStep m_loginProgress = LoginStep::LOGIN_STEP_PREPARE;
    // "host:port".
    vmk::string m_address;
    // The attempt is a reconnect into the running session.
    bool m_reconnect = false;
    // The account asked for a one-time login token when the attempt began:
    // reply 64 then carries the token request texts.
    bool m_oneTimeTokenRequested = false;
    LoginMessage m_loginMessage;
    // From the handshake.
    uint64_t m_serverSeed = 0;
    // A reply 23 has already caused one new connect.
    bool m_retried = false;
    // The attempt's bounds, and the proof-of-work challenges answered so
    // far (across the client's turns and a reply 23's new connect).
    LoginLimits m_limits;
    int32_t m_challengesAnswered = 0;
    LoginError m_error;
    // The last login reply byte (signed), or the code the client is to
    // report; -1 when no reply was read.
    int32_t m_replyCode = -1;
    // Reply 21: client ticks to wait before logging in again.
    int32_t m_waitCount = 0;
    // Reply 64: the texts the account library exchanges for the account's
    // tokens (only with m_oneTimeTokenRequested), the account name, and the
    // user id (in m_userId).
    vmk::string m_tokenTexts[TOKEN_TEXTS];
    vmk::string m_accountName;
    // Reply 29: the server's three message lines.
    vmk::string m_messageLines[MESSAGE_LINES];
    // Reply 61: its flag (true when the byte is 1, false when it cannot be
    // read), which the title screen reads. Carried here rather than written
    // into the client from the writer thread; the client copies it when it
    // takes a result whose reply code is 61.
    bool m_titleScreenFlag = false;
    // Reply 2, the login's success block.
    bool m_remember = false;
    uint32_t m_rememberedValue = 0;
    uint8_t m_rightsLevel = 0;
    bool m_accountFlag = false;
    uint16_t m_localPlayerIndex = 0;
    uint8_t m_memberFlag = 0;
    uint64_t m_accountId = 0;
    // -1 (unknown) unless the success block carries it or reply 64 sets it.
    int64_t m_userId = -1;
    // Chosen by the client for the login block; they seed both ciphers.
    uint32_t m_seedWords[SEED_WORDS] = {};
    // The first game message, which arrives inside reply 2 or 15.
    int32_t m_firstMessageKind = -1;
    CheckedPacket m_firstMessagePayload;
};

} // namespace zun::tidemark
