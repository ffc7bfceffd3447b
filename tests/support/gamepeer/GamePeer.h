#pragma once
// A game server for tests: listens on 127.0.0.1 with a port of the system's
// choice and runs a script of steps on its own thread against the client
// that connects. Written from the protocol apart from the client's code:
// its own ISAAC, XTEA and size tables, and the private login key through
// OpenSSL.
//
//   handshake:  client 14; server 0 (go on) and an 8-byte seed
//   login:      kind 16 or 18, 2-byte length, build, sub-build, two bytes,
//               the RSA block (2-byte length N + 1, 0, N bytes), then the
//               XTEA tail keyed by the block's seed words
//   replies:    a signed code byte and its payload
//   messages:   kinds enciphered with ISAAC: the server's generator is
//               seeded with the seed words + 50, the client's with the words
//
// Steps that need a connection accept one first; a step that fails (the
// client went away) ends the connection, and later steps serve the next
// one. Every wait of the peer ends when it is destroyed, so a test that
// fails half-way never hangs on it. What the peer finds wrong with the
// client (a bad login message, a wrong proof-of-work answer, an unknown
// client kind) goes to GetProblems.
//
// Tests and later message builders add steps through Run with a
// GamePeerSession, which offers framing and the ciphers.

#include "tests/support/gamepeer/PeerIsaac.h"
#include "tests/support/gamepeer/PeerLoginKey.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zun::test {

using PeerBytes = std::vector<uint8_t>;

// What the peer read from a login message.
struct PeerLogin {
    uint8_t m_kind = 0; // 16 new login, 18 reconnect
    uint32_t m_build = 0;
    uint32_t m_subBuild = 0;
    uint8_t m_fixedByte = 0;
    uint8_t m_serviceFlag = 0;
    // The opened inner block: magic, seed words, server seed, the rest
    // (previous seed words, or the authenticator part and login method).
    uint8_t m_blockMagic = 0;
    uint32_t m_seedWords[4] = {};
    uint64_t m_serverSeed = 0;
    PeerBytes m_blockRest;
    // The deciphered tail, from the user name to the end, and its name.
    PeerBytes m_tail;
    std::string m_userName;
};

// A client message the peer deciphered.
struct PeerClientMessage {
    int m_kind = -1;
    PeerBytes m_payload;
};

// How a step's bytes go out.
enum class PeerDelivery : uint8_t {
    WHOLE,
    // One send per byte with a pause between, so the client receives the
    // stream in pieces.
    BYTE_AT_A_TIME,
};

class GamePeer;

// The peer's side of one connection, for steps on the peer's thread.
class GamePeerSession {
public:
    bool Send(const PeerBytes& bytes, PeerDelivery delivery = PeerDelivery::WHOLE);
    // Exactly `length` bytes; false when the client closed first.
    bool Receive(uint8_t* pDestination, size_t length);
    bool Receive(PeerBytes& destination, size_t length);
    // Waits until released (GamePeer::Release), the client closes or the
    // peer stops; true only when released.
    bool Hold();

    // Seeded by the last login message read on this connection.
    bool HasCiphers() const { return m_pServerCipher != nullptr; }
    // Waits up to `timeoutMs` for bytes from the client (or its close);
    // false when none came or the peer stops.
    bool WaitReadable(int timeoutMs);
    PeerIsaac& ServerCipher() { return *m_pServerCipher; }
    PeerIsaac& ClientCipher() { return *m_pClientCipher; }
    void SeedCiphers(const uint32_t (&seedWords)[4]);

    // The kind bytes of a server message, enciphered: one byte below 128
    // (unless `twoBytes`), else two, (kind >> 8) + 128 and kind & 0xFF.
    PeerBytes EncipherKind(int kind, bool twoBytes = false);

    struct FrameOptions {
        // Declared in place of the payload's length (a "byte" or "short"
        // kind), to declare more than follows.
        std::optional<uint32_t> m_declaredLength;
        // The kind in two bytes even below 128.
        bool m_twoByteKind = false;
    };
    // A whole server message: kind, the length the size table asks for,
    // the payload (kind 97's enciphered). A kind beyond the table gets no
    // length; a payload that is not a fixed kind's size is a problem.
    PeerBytes Frame(int kind, const PeerBytes& payload, const FrameOptions& options);
    PeerBytes Frame(int kind, const PeerBytes& payload) { return Frame(kind, payload, FrameOptions{}); }

    uint64_t GetServerSeed() const { return m_serverSeed; }
    // The seed a handshake answered with, for steps that answer it
    // themselves (the login message must carry it back).
    void SetServerSeed(uint64_t seed) { m_serverSeed = seed; }
    GamePeer& GetPeer() { return m_peer; }

private:
    friend class GamePeer;
    GamePeerSession(GamePeer& peer, int connection) : m_peer(peer), m_connection(connection) {}

    GamePeer& m_peer;
    int m_connection;
    uint64_t m_serverSeed = 0;
    std::unique_ptr<PeerIsaac> m_pServerCipher;
    std::unique_ptr<PeerIsaac> m_pClientCipher;
};

class GamePeer {
public:
    // A step: false ends the connection.
    using Step = std::function<bool(GamePeerSession&)>;

    // Login reply 2's success block and first message.
    struct LoginSuccess {
        bool m_remember = false;
        uint32_t m_rememberedValue = 0;
        uint8_t m_rightsLevel = 0;
        bool m_accountFlag = false;
        uint16_t m_localPlayerIndex = 0;
        uint8_t m_memberFlag = 0;
        uint64_t m_accountId = 0;
        // Present: the block is 29 bytes or more (with a two-byte kind).
        std::optional<uint64_t> m_userId;
        int m_firstKind = 0;
        PeerBytes m_firstPayload;
    };

    GamePeer();
    ~GamePeer();
    GamePeer(const GamePeer&) = delete;
    GamePeer& operator=(const GamePeer&) = delete;

    uint16_t GetPort() const { return m_port; }
    // "127.0.0.1:<port>".
    std::string GetAddress() const;
    bool HasLoginKey() const { return m_key.IsLoaded(); }

    // Script steps, run in order.
    void Run(Step step);
    // Runs `action` on the peer's thread in script order, with no connection
    // needed.
    void RunApart(std::function<void()> action);
    // Reads the request byte 14 (else a problem) and answers 0 and the seed.
    void AnswerHandshake(uint64_t serverSeed);
    // Reads the request and answers `answer` alone.
    void RefuseHandshake(uint8_t answer);
    // Reads the request and answers nothing until released or closed.
    void IgnoreHandshake();
    // Reads a login message, opens it and seeds the ciphers.
    void ReadLogin();
    // A reply code with plain payload bytes.
    void SendReply(int8_t code, PeerBytes payload = {});
    void SendLoginSuccess(LoginSuccess success);
    void SendReconnected(PeerBytes firstPayload);
    // Reply 29: three NUL-terminated lines.
    void SendMessageLines(std::string first, std::string second, std::string third);
    // Reply 64: with `requestTexts` (four) when given, the account name and
    // the 64-bit value, enciphered byte by byte.
    void SendTokenRequest(std::vector<std::string> requestTexts, std::string accountName, uint64_t value);
    // Reply 69 with a challenge of type 0 (or `type`), then reads the answer
    // and checks that it is the smallest that meets the difficulty.
    void SendChallenge(uint8_t firstValue, uint8_t difficulty, std::string text, uint8_t type = 0);
    // A framed server message.
    void SendMessage(int kind, PeerBytes payload, PeerDelivery delivery = PeerDelivery::WHOLE);
    void SendBytes(PeerBytes bytes, PeerDelivery delivery = PeerDelivery::WHOLE);
    // Reads and deciphers `count` client messages.
    void ReceiveClientMessages(int count);
    // With a connection: waits for Release (or the client's close, which
    // ends the connection); later steps run after it.
    void Hold();
    // Closes the connection, if there is one.
    void Close();

    // Ends the current or next Hold.
    void Release();

    // Waits until every step given so far has run.
    bool WaitIdle(std::chrono::milliseconds limit = std::chrono::seconds(30));
    bool WaitForClientMessages(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(30));
    // Waits until a Hold (or IgnoreHandshake) has started waiting.
    bool WaitHolding(std::chrono::milliseconds limit = std::chrono::seconds(30));
    std::vector<PeerLogin> GetLogins() const;
    std::vector<PeerClientMessage> GetClientMessages() const;
    // The proof-of-work answers received, checked or not.
    std::vector<uint64_t> GetAnswers() const;
    // The raw answer messages (kind, length, answer).
    std::vector<PeerBytes> GetAnswerMessages() const;
    std::vector<std::string> GetProblems() const;
    int GetConnectionCount() const;

    // The smallest n whose SHA-256 of prefix + hex(n) has `difficulty`
    // leading zero bits, searched up to `limit`.
    static std::optional<uint64_t> SolveChallenge(const std::string& prefix, int difficulty, uint64_t limit);

    // Building blocks for steps that run a whole exchange themselves (a
    // server that decides on what the client sent): each acts on the
    // session at once and records what it read as the scripted steps do.
    // Reads a login message, opens it and seeds the ciphers.
    bool ReadLoginMessage(GamePeerSession& session);
    // Reads a proof-of-work answer and checks it against the challenge's
    // prefix ("%x%x%s" of first value, difficulty and text).
    bool ReadChallengeAnswer(GamePeerSession& session, const std::string& prefix, int difficulty);
    // Writes reply 2 with its success block and first message.
    bool WriteLoginSuccess(GamePeerSession& session, const LoginSuccess& success);
    // Reads and deciphers one client message.
    bool ReadClientMessage(GamePeerSession& session, PeerClientMessage& message);

private:
    friend class GamePeerSession;

    void ThreadBody();
    bool EnsureConnection();
    void CloseConnection();
    bool IsStopping() const;
    // Waits for `events` in short slices; false once stopping or on error.
    bool WaitFor(int descriptor, short events);
    void AddProblem(std::string problem);

    PeerLoginKey m_key;
    int m_listener = -1;
    uint16_t m_port = 0;
    int m_connection = -1;
    std::unique_ptr<GamePeerSession> m_pSession;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    // A step (which accepts a connection first when there is none) or an
    // action that needs no connection.
    struct QueuedStep {
        Step m_step;
        std::function<void()> m_action;
    };
    std::deque<QueuedStep> m_steps;
    bool m_running = false;
    bool m_stop = false;
    bool m_released = false;
    bool m_holding = false;
    int m_connections = 0;
    std::vector<PeerLogin> m_logins;
    std::vector<PeerClientMessage> m_clientMessages;
    std::vector<uint64_t> m_answers;
    std::vector<PeerBytes> m_answerMessages;
    std::vector<std::string> m_problems;
    std::thread m_thread;
};

} // namespace zun::test
