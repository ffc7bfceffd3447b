// The game server connection's reader as a whole: its framing over the
// socket's window, the blocks it hands to the logic thread, the queue's
// bounds and the pool of blocks and buffers it reuses, against a server on
// loopback that this thread plays. One connection serves input after input
// (a session's start is many times an input's own work): its pool and its
// cipher carry over, and the target enciphers each stream where the last
// left off. A session starts on a connected socket handed to the connection
// (AdoptSession), without the handshake and login message that the login
// targets cover: the writer's request, its result and a new reader remain.
//
// Input: three bytes of settings, then the server's stream with its kinds in
// clear. Settings: the queue's bounds (1 to 4 blocks of messages, 256 bytes
// to 16 kB of payload), how many messages the logic thread receives per turn
// (1 to 64), whether the server closes at the stream's end (bit 7 of the
// second byte), and the size of the pieces the server sends (8 to 2048
// bytes). The target enciphers the stream as a server does (kind bytes, and
// kind 97's payload) and frames it alongside to know what must arrive: every
// whole message, in order, with its own bytes and a clean packet. A server
// that closes sends the stream as it is, and the connection ends there (the
// stream's end, a frame cut short, or a kind beyond the table); the input
// then starts a new session under its bounds, for the inputs that follow. One that
// stays sends the stream's whole messages up to the first kind beyond the
// table or frame cut short, and the connection
// must still be up once they have all arrived. Bounds that differ from the
// connection's also mean a new session, since a reader takes them as it
// starts. The queue must never hold more than its bounds allow, and nothing
// may be left in it at the end.

#include "fuzz/FuzzCheck.h"
#include "libs/crypto/IsaacRandom.h"
#include "libs/tidemark/quorl3/shared/prot/ServerProt.h"
#include "projects/etclient/session/LoginState.h"
#include "projects/etclient/session/ServerConnection.h"
#include "projects/etclient/session/ServerMessage.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using zun::fuzz::Check;
using zun::tidemark::ConnectionState;
using zun::tidemark::ServerConnection;
using zun::tidemark::ServerProt;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t READER_SEED_WORDS[4] = {11, 22, 33, 44};
// The client's inbound seed: its login seed and the fixed offset.
constexpr uint32_t READER_INBOUND_SEED_WORDS[4] = {61, 72, 83, 94};
static_assert(READER_INBOUND_SEED_WORDS[0] == READER_SEED_WORDS[0] + zun::tidemark::LoginState::INBOUND_SEED_OFFSET &&
              READER_INBOUND_SEED_WORDS[3] == READER_SEED_WORDS[3] + zun::tidemark::LoginState::INBOUND_SEED_OFFSET);
// A wait on the other threads longer than this is a hang. Below the time
// an input may take (fuzz/limits, 5 s), so that a stall is reported here,
// with what the input waited for, rather than as libFuzzer's bare timeout.
constexpr auto READER_HANG_LIMIT = std::chrono::seconds(4);

struct ExpectedMessage {
    int32_t m_kind;
    size_t m_at;
    uint32_t m_length;
};

// The wire bytes of `stream` (kinds in clear) as the server sends them, and
// the whole messages in it, payloads by position in `stream`.
void EncipherStream(const uint8_t* pStream, size_t size, zun::IsaacRandom& cipher, Bytes& wire,
                    std::vector<ExpectedMessage>& messages)
{
    size_t pos = 0;
    while (pos < size) {
        const uint8_t first = pStream[pos++];
        int32_t kind = first;
        wire.push_back(static_cast<uint8_t>(first + cipher.NextInt()));
        if (first >= 128) {
            if (pos == size) {
                return;
            }
            const uint8_t second = pStream[pos++];
            kind = (first - 128) << 8 | second;
            wire.push_back(static_cast<uint8_t>(second + cipher.NextInt()));
        }
        if (kind >= ServerProt::NUM_PROT_IDS) {
            // Nothing after it can be framed; the reader stops here.
            wire.insert(wire.end(), pStream + pos, pStream + size);
            return;
        }
        const int8_t declared = ServerProt::GetSize(kind);
        uint32_t length = static_cast<uint32_t>(declared);
        const size_t lengthBytes = declared == ServerProt::VAR_BYTE ? 1 : declared == ServerProt::VAR_SHORT ? 2 : 0;
        if (lengthBytes > 0) {
            if (size - pos < lengthBytes) {
                wire.insert(wire.end(), pStream + pos, pStream + size);
                return;
            }
            length = lengthBytes == 1 ? pStream[pos] : uint32_t(pStream[pos]) << 8 | pStream[pos + 1];
            wire.insert(wire.end(), pStream + pos, pStream + pos + lengthBytes);
            pos += lengthBytes;
        }
        const size_t present = std::min<size_t>(length, size - pos);
        for (size_t i = 0; i < present; ++i) {
            const uint8_t byte = pStream[pos + i];
            wire.push_back(kind == ServerProt::ENCIPHERED_PAYLOAD_KIND ? static_cast<uint8_t>(byte + cipher.NextInt())
                                                                       : byte);
        }
        if (present < length) {
            return;
        }
        messages.push_back({kind, pos, length});
        pos += length;
    }
}

// Past the deadline, says what the input waited for and how the
// connection stood; true then, and the caller ends the input.
bool Hung(std::chrono::steady_clock::time_point deadline, const char* pWaitingFor, const ServerConnection& connection)
{
    if (std::chrono::steady_clock::now() <= deadline) {
        return false;
    }
    fprintf(stderr,
            "server reader: no progress for %lld s waiting for %s (connection state %d, %llu messages and %llu "
            "bytes queued, reader %s)\n",
            static_cast<long long>(std::chrono::seconds(READER_HANG_LIMIT).count()), pWaitingFor,
            static_cast<int>(connection.GetConnectionState()),
            static_cast<unsigned long long>(connection.GetQueuedMessages()),
            static_cast<unsigned long long>(connection.GetQueuedBytes()),
            connection.IsReaderHeldBack() ? "held back at a bound" : "not held back");
    return true;
}

// The connection, the listening socket the server side accepts on, and the
// session in progress: the server's end of it and its cipher.
struct ReaderRig {
    ReaderRig() : m_cipher(READER_INBOUND_SEED_WORDS)
    {
        zun::tidemark::g_gameServerWarnings.SetSink([](const char*) {});
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (m_listener == -1 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            listen(m_listener, 4) != 0 ||
            getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            perror("server reader: listener");
            abort();
        }
        m_listenerAddress = address;
    }

    // Processes events while the state is `state`, then takes the result.
    std::unique_ptr<zun::tidemark::LoginState> AwaitResult()
    {
        const auto deadline = std::chrono::steady_clock::now() + READER_HANG_LIMIT;
        while (m_connection.GetConnectionState() == ConnectionState::CONNECTING) {
            m_connection.ProcessEvents();
            if (Hung(deadline, "the session's start", m_connection)) {
                abort();
            }
            std::this_thread::yield();
        }
        return m_connection.TakeLoginState();
    }

    // A session under `limits` on a new loopback connection, started on
    // the connected socket (AdoptSession) with the server's cipher seeded
    // as the client's inbound one: the writer's login request, the result
    // and a new reader, without the handshake and login message, which the
    // login targets cover. False when the client did not get there.
    bool LogIn(const ServerConnection::ReceiveQueueLimits& limits)
    {
        m_connection.SetReceiveQueueLimits(limits);
        m_limits = limits;
        m_cipher.Init(READER_INBOUND_SEED_WORDS);
        const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (client == -1) {
            return Failed("socket");
        }
        // A connect on loopback completes in the call; the limit is for a
        // listener that does not take it.
        const timeval limit{static_cast<time_t>(std::chrono::seconds(READER_HANG_LIMIT).count()), 0};
        setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
        int result;
        do {
            result = connect(client, reinterpret_cast<const sockaddr*>(&m_listenerAddress), sizeof(m_listenerAddress));
        } while (result == -1 && errno == EINTR);
        if (result == 0) {
            do {
                m_descriptor = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            } while (m_descriptor == -1 && errno == EINTR);
        }
        if (m_descriptor == -1) {
            close(client);
            return Failed("connect");
        }
        setsockopt(m_descriptor, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
        // Each piece goes out as it is sent, as from a server that writes
        // its messages as it makes them: otherwise every piece after the
        // first waits for the client's delayed acknowledgement (tens of
        // milliseconds an input) and pieces go out merged.
        const int one = 1;
        setsockopt(m_descriptor, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        auto state = std::make_unique<zun::tidemark::LoginState>();
        for (int i = 0; i < 4; ++i) {
            state->m_seedWords[i] = READER_SEED_WORDS[i];
        }
        if (!m_connection.AdoptSession(client, state)) {
            close(client);
            return Failed("adopt");
        }
        state = AwaitResult();
        if (m_connection.GetConnectionState() != ConnectionState::CONNECTED) {
            return Failed("session start", state.get());
        }
        return true;
    }

    // Says where a login failed; false.
    bool Failed(const char* step, const zun::tidemark::LoginState* pState = nullptr) const
    {
        fprintf(stderr, "server reader: login failed at %s (errno %d, connection state %d", step, errno,
                static_cast<int>(m_connection.GetConnectionState()));
        if (pState != nullptr) {
            fprintf(stderr, ", login step %d, reply %d", static_cast<int>(pState->m_loginProgress),
                    static_cast<int>(pState->m_replyCode));
        }
        fprintf(stderr, ")\n");
        return false;
    }

    bool HasSession(const ServerConnection::ReceiveQueueLimits& limits) const
    {
        return m_descriptor != -1 && m_connection.GetConnectionState() == ConnectionState::CONNECTED &&
               limits.m_messages == m_limits.m_messages && limits.m_bytes == m_limits.m_bytes &&
               limits.m_stallLimit == m_limits.m_stallLimit;
    }

    // Ends the session: the client's end first when it is still up.
    void EndSession()
    {
        if (m_connection.GetConnectionState() == ConnectionState::CONNECTED) {
            m_connection.Disconnect();
            const auto deadline = std::chrono::steady_clock::now() + READER_HANG_LIMIT;
            zun::tidemark::ServerMessage message;
                while (m_connection.GetConnectionState() == ConnectionState::CONNECTED) {
                // Every message of the session was received before.
                Check(!m_connection.Receive(message));
                if (Hung(deadline, "the reader's end after a disconnect", m_connection)) {
                    abort();
                }
                std::this_thread::yield();
            }
        }
        if (m_descriptor != -1) {
            // A reset rather than an orderly close: no socket lingers.
            const linger reset{1, 0};
            setsockopt(m_descriptor, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
            close(m_descriptor);
            m_descriptor = -1;
        }
    }

    int m_listener = -1;
    sockaddr_in m_listenerAddress{};
    ServerConnection m_connection;
    // The server's end of the session, -1 between sessions.
    int m_descriptor = -1;
    ServerConnection::ReceiveQueueLimits m_limits;
    // The server's cipher: where the last input's stream left it.
    zun::IsaacRandom m_cipher;
    // The receiver's message, kept from input to input as a client keeps
    // its own: each Receive hands its previous buffer back to the reader's
    // pool. One made per input freed the last payload's buffer at the
    // input's end, and the next input allocated it again: an input then
    // seldom freed as many blocks as it allocated, and libFuzzer ran it a
    // second time and scanned the heap.
    zun::tidemark::ServerMessage m_message;
};

// The connection for these bounds: one with a session under them, else the
// one used least recently, which logs in again under them. A reader takes
// its bounds as it starts, and the inputs of a run come with a few bounds
// over and over: a connection for each keeps their sessions going.
ReaderRig& GetReaderRig(const ServerConnection::ReceiveQueueLimits& limits)
{
    constexpr size_t RIG_COUNT = 12;
    // Most recently used last.
    static std::vector<std::unique_ptr<ReaderRig>> s_rigs;
    auto found = std::find_if(s_rigs.begin(), s_rigs.end(),
                              [&limits](const std::unique_ptr<ReaderRig>& pRig) { return pRig->HasSession(limits); });
    if (found == s_rigs.end()) {
        if (s_rigs.size() < RIG_COUNT) {
            s_rigs.push_back(std::make_unique<ReaderRig>());
        } else {
            std::rotate(s_rigs.begin(), s_rigs.begin() + 1, s_rigs.end());
        }
        found = s_rigs.end() - 1;
    } else {
        std::rotate(found, found + 1, s_rigs.end());
        found = s_rigs.end() - 1;
    }
    return **found;
}

// The payload as delivered must be the message's bytes, at position 0, with
// no bit access and no failure.
void CheckDelivered(const zun::tidemark::ServerMessage& message, const ExpectedMessage& expected,
                    const uint8_t* pStream)
{
    Check(message.m_kind == expected.m_kind);
    Check(message.p.GetSize() == expected.m_length);
    Check(message.p.GetPos() == 0 && !message.p.HasBitAccess() && !message.p.HasFailed());
    Check(expected.m_length == 0 || memcmp(message.p.GetData(), pStream + expected.m_at, expected.m_length) == 0);
}

// Leaves the packet as a receiver might: read past its end (failed), in bit
// access, or read to the end. The buffer goes back to the reader so.
void UseUp(zun::tidemark::ServerMessage& message, size_t index)
{
    switch (index % 3) {
    case 0:
        message.p.SetPos(message.p.GetSize());
        (void)message.p.GetUInt8();
        break;
    case 1:
        message.p.StartBitAccess();
        break;
    default:
        message.p.SetPos(message.p.GetSize());
        break;
    }
}

void LogInOrAbort(ReaderRig& rig, const ServerConnection::ReceiveQueueLimits& limits)
{
    if (!rig.LogIn(limits)) {
        fprintf(stderr, "server reader: login on loopback failed\n");
        abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    constexpr size_t SETTINGS = 3;
    if (size < SETTINGS) {
        return 0;
    }
    ServerConnection::ReceiveQueueLimits limits;
    limits.m_messages = ((pData[0] & 3u) + 1) * 64;
    limits.m_bytes = ((pData[0] >> 2) + 1) * 256;
    // Longer than the hang limit: the logic thread here always drains.
    limits.m_stallLimit = std::chrono::minutes(1);
    const uint32_t pace = (pData[1] & 63u) + 1;
    const bool closes = (pData[1] & 0x80u) != 0;
    const size_t piece = (size_t(pData[2]) + 1) * 8;
    const uint8_t* const pStream = pData + SETTINGS;
    const size_t streamSize = size - SETTINGS;

    ReaderRig& rig = GetReaderRig(limits);
    ServerConnection& connection = rig.m_connection;
    if (!rig.HasSession(limits)) {
        rig.EndSession();
        LogInOrAbort(rig, limits);
    }
    const int descriptor = rig.m_descriptor;
    // Kept from input to input, emptied here: grown afresh for each input,
    // the two were nearly all of an input's allocations (about twenty, the
    // wire bytes and the message list doubling in turn), each under ASan a
    // block filled, quarantined when freed, and taken from the thread's
    // cache refilled for it. A larger input grows them once.
    static Bytes s_wire;
    static std::vector<ExpectedMessage> s_expected;
    Bytes& wire = s_wire;
    std::vector<ExpectedMessage>& expected = s_expected;
    wire.clear();
    expected.clear();
    zun::IsaacRandom cipher = rig.m_cipher;
    EncipherStream(pStream, streamSize, cipher, wire, expected);
    const size_t whole = expected.empty() ? 0 : expected.back().m_at + expected.back().m_length;
    if (!closes && whole < streamSize) {
        // A server that stays sends only whole messages.
        wire.clear();
        expected.clear();
        cipher = rig.m_cipher;
        EncipherStream(pStream, whole, cipher, wire, expected);
    }
    rig.m_cipher = cipher;

    const uint64_t bytesBefore = connection.GetBytesReceived();
    // The reader looks before it hands each message over, so the last may
    // pass the byte bound by its own size.
    const uint64_t mostBytes = limits.m_bytes + 0xFFFF;
    size_t sent = 0;
    bool sending = true;
    size_t next = 0;
    zun::tidemark::ServerMessage& message = rig.m_message;
    auto deadline = std::chrono::steady_clock::now() + READER_HANG_LIMIT;
    while (connection.GetConnectionState() == ConnectionState::CONNECTED) {
        if (!closes && !sending && next == expected.size()) {
            break;
        }
        bool progress = false;
        if (sending) {
            const size_t length = std::min(piece, wire.size() - sent);
            const ssize_t result = length == 0 ? 0 : send(descriptor, wire.data() + sent, length, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (result > 0) {
                sent += static_cast<size_t>(result);
                progress = true;
            } else if (length != 0 && result == -1 && (errno == EAGAIN || errno == EINTR)) {
                // The reader is at a bound, or behind: the socket is full.
            } else {
                // All sent, or the client closed after a kind it could not
                // frame. For a server that closes, the end of the stream
                // is the end of the session.
                sending = false;
                if (closes) {
                    shutdown(descriptor, SHUT_WR);
                }
            }
        }
        for (uint32_t i = 0; i < pace && connection.Receive(message); ++i) {
            Check(next < expected.size());
            CheckDelivered(message, expected[next], pStream);
            UseUp(message, next);
            ++next;
            progress = true;
        }
        Check(connection.GetQueuedMessages() <= limits.m_messages);
        Check(connection.GetQueuedBytes() <= mostBytes);
        if (progress) {
            deadline = std::chrono::steady_clock::now() + READER_HANG_LIMIT;
        } else {
            if (Hung(deadline, "the stream's messages", connection)) {
                fprintf(stderr, "server reader: sent %zu of %zu bytes (%s), received %zu of %zu messages, server %s\n",
                        sent, wire.size(), sending ? "sending" : "done", next, expected.size(),
                        closes ? "closes" : "stays");
                abort();
            }
            std::this_thread::yield();
        }
    }
    Check(next == expected.size());
    Check(connection.GetQueuedMessages() == 0 && connection.GetQueuedBytes() == 0);
    uint64_t payloadBytes = 0;
    for (const ExpectedMessage& m : expected) {
        payloadBytes += m.m_length;
    }
    Check(connection.GetBytesReceived() - bytesBefore == payloadBytes);
    if (closes) {
        // The next session starts here, not in the next input: an input
        // that ends a session and starts one frees about what it allocates,
        // where one that only starts it would keep its blocks, and libFuzzer
        // runs an input that keeps more blocks than it frees a second time,
        // then scans the whole heap for leaks (many times the input's cost).
        rig.EndSession();
        LogInOrAbort(rig, limits);
    } else {
        // Nothing more may come. The look also hands the blocks received
        // to their end back to the reader (the logic thread does so before
        // it takes new ones), so that their buffers are in the pool when
        // the next input's first messages are framed: otherwise the reader
        // allocated those, and the input again kept more than it freed.
        Check(!connection.Receive(message));
        Check(connection.GetConnectionState() == ConnectionState::CONNECTED);
    }
    return 0;
}
