#include "projects/etclient/tests/ConnectionHarness.h"
#include "tests/support/gamepeer/PeerProtocol.h"

#include "libs/tidemark/quorl3/shared/prot/ClientMessage.h"
#include "libs/tidemark/quorl3/shared/prot/ServerProt.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

namespace zun::tidemark::testing_connection {
namespace {

using Bytes = std::vector<uint8_t>;
using test::GamePeerSession;
using test::PeerDelivery;

struct SentMessage {
    int kind;
    Bytes payload;
    bool twoByteKind = false;
};

// Frames of every shape: a kind sent in two bytes (128, then 5), a "byte"
// kind of length 0, fixed kinds of size 0, kind 97 (its payload enciphered)
// followed by another kind, the last kind, a "short" kind of 300 bytes.
std::vector<SentMessage> MixedMessages()
{
    Bytes big(300);
    for (size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<uint8_t>(i * 7);
    }
    return {
        {5, {}, true},
        {0, {}},
        {5, {}},
        {28, {}},
        {50, {}},
        {97, {0, 1, 2, 0xFF, 0x80}},
        {12, {1, 2, 3, 4}},
        {103, Bytes(17, 0xAB)},
        {3, big},
        {16, {9}},
        {1, Bytes(14, 1)},
    };
}

void SendAll(GamePeer& peer, const std::vector<SentMessage>& messages, PeerDelivery delivery)
{
    peer.Run([messages, delivery](GamePeerSession& session) {
        Bytes stream;
        for (const SentMessage& m : messages) {
            GamePeerSession::FrameOptions options;
            options.m_twoByteKind = m.twoByteKind;
            const Bytes frame = session.Frame(m.kind, m.payload, options);
            stream.insert(stream.end(), frame.begin(), frame.end());
        }
        return session.Send(stream, delivery);
    });
}

// The reader's table against the test server's, transcribed apart: a
// mistyped entry on either side shows here.
TEST(ServerSizeTable, AgreesWithTheTestServersKindByKind)
{
    static_assert(ServerProt::NUM_PROT_IDS == test::PEER_SERVER_KINDS);
    int fixed = 0;
    for (int kind = 0; kind < ServerProt::NUM_PROT_IDS; ++kind) {
        EXPECT_EQ(ServerProt::GetSize(kind), test::PeerServerSize(kind)) << "kind " << kind;
        fixed += ServerProt::GetSize(kind) >= 0;
    }
    EXPECT_EQ(fixed, 70);
    for (int kind = 0; kind < CLIENT_MESSAGE_KIND_COUNT; ++kind) {
        EXPECT_EQ(CLIENT_MESSAGE_SIZES[kind], test::PeerClientSize(kind)) << "client kind " << kind;
    }
}

class ServerFraming : public ConnectionHarness, public ::testing::WithParamInterface<PeerDelivery> {};

TEST_P(ServerFraming, EveryShapeOfFrameArrivesAsSent)
{
    LogInFully();
    const std::vector<SentMessage> messages = MixedMessages();
    SendAll(m_peer, messages, GetParam());
    uint64_t payloadBytes = 0;
    for (const SentMessage& sent : messages) {
        ServerMessage message;
        ASSERT_TRUE(ReceiveWithin(message)) << "kind " << sent.kind;
        EXPECT_EQ(message.m_kind, sent.kind);
        EXPECT_EQ(PayloadOf(message.p), sent.payload) << "kind " << sent.kind;
        EXPECT_EQ(message.p.GetPos(), 0u);
        EXPECT_FALSE(message.p.HasBitAccess());
        payloadBytes += sent.payload.size();
    }
    EXPECT_EQ(m_connection.GetBytesReceived(), payloadBytes);
}

INSTANTIATE_TEST_SUITE_P(Delivery, ServerFraming, ::testing::Values(PeerDelivery::WHOLE, PeerDelivery::BYTE_AT_A_TIME),
                         [](const ::testing::TestParamInfo<PeerDelivery>& info) {
                             return info.param == PeerDelivery::WHOLE ? std::string("whole")
                                                                      : std::string("byteAtATime");
                         });

// The warnings of this program, for the tests that expect one.
std::mutex g_framingWarningsMutex;
std::vector<std::string> g_framingWarnings;

class WarningCapture {
public:
    WarningCapture()
    {
        std::lock_guard lock(g_framingWarningsMutex);
        g_framingWarnings.clear();
        m_previous = g_gameServerWarnings.SetSink([](const char* message) {
            std::lock_guard lock(g_framingWarningsMutex);
            g_framingWarnings.emplace_back(message);
        });
    }
    ~WarningCapture() { g_gameServerWarnings.SetSink(m_previous); }
    std::vector<std::string> Get() const
    {
        std::lock_guard lock(g_framingWarningsMutex);
        return g_framingWarnings;
    }

private:
    WarningChannel::Sink m_previous = nullptr;
};

using ServerStreamEnd = ConnectionHarness;

// The server closes after two messages: both are taken, then the
// connection is DISCONNECTED.
TEST_F(ServerStreamEnd, MessagesBeforeTheCloseAreTakenThenDisconnected)
{
    LogInFully();
    m_peer.SendMessage(12, {1, 2, 3, 4});
    m_peer.SendMessage(0, {7});
    m_peer.Close();
    ServerMessage message;
    ASSERT_TRUE(ReceiveWithin(message));
    EXPECT_EQ(message.m_kind, 12);
    ASSERT_TRUE(ReceiveWithin(message));
    EXPECT_EQ(message.m_kind, 0);
    EXPECT_EQ(PayloadOf(message.p), Bytes{7});
    EXPECT_FALSE(ReceiveWithin(message));
    EXPECT_EQ(m_connection.GetConnectionState(), ConnectionState::DISCONNECTED);
}

// Kind 103 is the last server kind; 104 cannot be framed and ends the
// connection with a warning, after what came before it.
TEST_F(ServerStreamEnd, KindBeyondTheTableEndsTheConnectionWithAWarning)
{
    WarningCapture warnings;
    LogInFully();
    m_peer.SendMessage(103, Bytes(17, 3));
    m_peer.SendMessage(104, {});
    m_peer.SendMessage(5, {});
    m_peer.Hold();
    ServerMessage message;
    ASSERT_TRUE(ReceiveWithin(message));
    EXPECT_EQ(message.m_kind, 103);
    EXPECT_FALSE(ReceiveWithin(message));
    EXPECT_EQ(m_connection.GetConnectionState(), ConnectionState::DISCONNECTED);
    ASSERT_EQ(warnings.Get().size(), 1u);
    EXPECT_NE(warnings.Get()[0].find("kind 104"), std::string::npos) << warnings.Get()[0];
    // The client closed its socket: the peer's hold ends.
    EXPECT_TRUE(m_peer.WaitIdle());
}

// A frame cut short by the close, or one that declares more than follows,
// is never delivered.
TEST_F(ServerStreamEnd, PartialFramesAreDropped)
{
    struct Case {
        const char* name;
        std::function<Bytes(GamePeerSession&)> frame;
    };
    const Case cases[] = {
        {"fixed payload cut",
         [](GamePeerSession& s) {
             const Bytes frame = s.Frame(1, Bytes(14, 1));
             return Bytes(frame.begin(), frame.begin() + 5);
         }},
        {"length beyond what follows",
         [](GamePeerSession& s) {
             GamePeerSession::FrameOptions options;
             options.m_declaredLength = 40;
             return s.Frame(3, Bytes(10, 2), options);
         }},
        {"second kind byte missing", [](GamePeerSession& s) { return Bytes{s.EncipherKind(300)[0]}; }},
        {"length byte missing", [](GamePeerSession& s) { return s.EncipherKind(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogInFully();
        m_peer.SendMessage(12, {1, 2, 3, 4});
        m_peer.Run([&c](GamePeerSession& session) { return session.Send(c.frame(session)) && false; });
        ServerMessage message;
        ASSERT_TRUE(ReceiveWithin(message));
        EXPECT_EQ(message.m_kind, 12);
        EXPECT_FALSE(ReceiveWithin(message));
        EXPECT_EQ(m_connection.GetConnectionState(), ConnectionState::DISCONNECTED);
        ASSERT_TRUE(m_peer.WaitIdle());
    }
}

// A whole frame and half of the next, a pause, the rest: the whole one is
// delivered while the reader waits, the other once it is whole.
TEST_F(ServerStreamEnd, StalledFrameArrivesWhenItsRestDoes)
{
    LogInFully();
    Bytes rest;
    m_peer.Run([&rest](GamePeerSession& session) {
        Bytes bytes = session.Frame(12, {1, 2, 3, 4});
        const Bytes frame = session.Frame(3, Bytes(100, 4));
        rest.assign(frame.begin() + 50, frame.end());
        bytes.insert(bytes.end(), frame.begin(), frame.begin() + 50);
        return session.Send(bytes);
    });
    m_peer.Hold();
    m_peer.Run([&rest](GamePeerSession& session) { return session.Send(rest); });
    ASSERT_TRUE(m_peer.WaitHolding());
    ServerMessage message;
    ASSERT_TRUE(ReceiveWithin(message));
    EXPECT_EQ(message.m_kind, 12);
    EXPECT_EQ(PayloadOf(message.p), (Bytes{1, 2, 3, 4}));
    EXPECT_FALSE(m_connection.Receive(message));
    m_peer.Release();
    ASSERT_TRUE(ReceiveWithin(message));
    EXPECT_EQ(message.m_kind, 3);
    EXPECT_EQ(PayloadOf(message.p), Bytes(100, 4));
    // The peer's step reads `rest`: it must be done before `rest` goes.
    EXPECT_TRUE(m_peer.WaitIdle());
}

// Hundreds of small messages sent at once are framed from one or two
// receive windows into several blocks pushed together: each arrives once, in
// order, with its own payload, twice over so that the second run reuses the
// blocks the first gave back.
TEST_F(ServerStreamEnd, ManySmallMessagesInOneWindowArriveInOrder)
{
    constexpr int MESSAGES = 600;
    // Kind 5 is empty, 12 carries 4 bytes, 16 a one-byte length and 1 byte,
    // 97 a one-byte length and 2 enciphered bytes.
    const auto messageOf = [](int index) {
        const auto b = static_cast<uint8_t>(index);
        switch (index % 4) {
        case 0:
            return SentMessage{5, {}};
        case 1:
            return SentMessage{12, {b, 1, 2, 3}};
        case 2:
            return SentMessage{16, {b}};
        default:
            return SentMessage{97, {b, static_cast<uint8_t>(b ^ 0xFF)}};
        }
    };
    LogInFully();
    uint64_t payloadBytes = 0;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        std::vector<SentMessage> messages;
        for (int i = 0; i < MESSAGES; ++i) {
            messages.push_back(messageOf(i));
            payloadBytes += messages.back().payload.size();
        }
        SendAll(m_peer, messages, PeerDelivery::WHOLE);
        ServerMessage message;
        for (int i = 0; i < MESSAGES; ++i) {
            ASSERT_TRUE(ReceiveWithin(message)) << i;
            ASSERT_EQ(message.m_kind, messages[i].kind) << i;
            ASSERT_EQ(PayloadOf(message.p), messages[i].payload) << i;
        }
        EXPECT_FALSE(m_connection.Receive(message));
        EXPECT_EQ(m_connection.GetBytesReceived(), payloadBytes);
    }
}

// The connection reuses message nodes, and the buffers that received
// messages give back, for later messages: over two sessions and a run of
// payload sizes (repeated, changing, empty, large), each message arrives with
// its own bytes and a clean packet, whatever state its receiver left the
// previous one in (failed, in bit access, read to the end).
TEST_F(ServerStreamEnd, ReusedNodesAndBuffersCarryOnlyTheirOwnBytes)
{
    // Sizes repeated, none, and either side of the largest buffer kept.
    static constexpr uint32_t SIZES[] = {5, 5, 5, 40, 5, 128, 129, 300, 0, 5, 1000, 0, 40, 40, 4096, 4097, 4096};
    constexpr int MESSAGES = 300;
    const auto payloadOf = [](int index) {
        Bytes payload(SIZES[index % std::size(SIZES)]);
        for (size_t j = 0; j < payload.size(); ++j) {
            payload[j] = static_cast<uint8_t>(index * 31 + j);
        }
        return payload;
    };
    ServerMessage message;
    for (int session = 0; session < 2; ++session) {
        SCOPED_TRACE(session);
        LogInFully();
        m_peer.Run([&payloadOf](GamePeerSession& peer) {
            Bytes stream;
            for (int i = 0; i < MESSAGES; ++i) {
                const Bytes frame = peer.Frame(3, payloadOf(i));
                stream.insert(stream.end(), frame.begin(), frame.end());
            }
            return peer.Send(stream);
        });
        for (int i = 0; i < MESSAGES; ++i) {
            switch (i % 3) {
            case 0:
                message.p.SetPos(message.p.GetSize());
                message.p.GetUInt8();
                ASSERT_TRUE(message.p.HasFailed());
                break;
            case 1:
                message.p.StartBitAccess();
                break;
            default:
                message.p.SetPos(message.p.GetSize());
                break;
            }
            ASSERT_TRUE(ReceiveWithin(message)) << i;
            EXPECT_EQ(message.m_kind, 3);
            ASSERT_EQ(PayloadOf(message.p), payloadOf(i)) << i;
            EXPECT_EQ(message.p.GetPos(), 0u);
            EXPECT_FALSE(message.p.HasFailed());
            EXPECT_FALSE(message.p.HasBitAccess());
        }
        m_peer.Hold();
        m_connection.Disconnect();
        ASSERT_TRUE(WaitWhile(ConnectionState::CONNECTED));
        ASSERT_TRUE(m_peer.WaitIdle());
    }
}


// A server that sends far more than the client takes. Each message carries
// its index in its first four bytes, and the rest of its payload follows
// from the index.
using ReceiveQueue = ConnectionHarness;
using Limits = ServerConnection::ReceiveQueueLimits;

Bytes FloodPayload(uint32_t index, uint32_t size)
{
    Bytes payload(size);
    for (uint32_t j = 0; j < size; ++j) {
        payload[j] = static_cast<uint8_t>(index * 31 + j);
    }
    for (uint32_t j = 0; j < 4 && j < size; ++j) {
        payload[j] = static_cast<uint8_t>(index >> (24 - 8 * j));
    }
    return payload;
}

uint32_t FloodIndex(const ServerMessage& message)
{
    const uint8_t* p = message.p.GetData();
    return message.p.GetSize() < 4 ? ~0u : uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Kind 12 carries 4 bytes; kind 3 a two-byte length. The peer then keeps
// the connection until the client closes it (the socket buffers may take
// the whole flood).
void Flood(GamePeer& peer, int kind, uint32_t count, uint32_t payloadSize,
           PeerDelivery delivery = PeerDelivery::WHOLE)
{
    peer.Run([kind, count, payloadSize, delivery](GamePeerSession& session) {
        Bytes stream;
        for (uint32_t i = 0; i < count; ++i) {
            const Bytes frame = session.Frame(kind, FloodPayload(i, payloadSize));
            stream.insert(stream.end(), frame.begin(), frame.end());
        }
        return session.Send(stream, delivery);
    });
    peer.Hold();
}

// Waits, without receiving, until the reader stops at a bound.
bool WaitHeldBack(const ServerConnection& connection)
{
    const auto deadline = std::chrono::steady_clock::now() + DEADLINE;
    while (!connection.IsReaderHeldBack()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Receives what is left until the connection ends: every message must be
// the next of the flood.
void ReceiveRestInOrder(ServerConnection& connection, uint32_t& next)
{
    ServerMessage message;
    const auto deadline = std::chrono::steady_clock::now() + DEADLINE;
    while (connection.GetConnectionState() == ConnectionState::CONNECTED &&
           std::chrono::steady_clock::now() < deadline) {
        if (connection.Receive(message)) {
            ASSERT_EQ(FloodIndex(message), next);
            ++next;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    EXPECT_EQ(connection.GetConnectionState(), ConnectionState::DISCONNECTED) << "the connection did not end";
}

// Many tiny messages (the message bound), and fewer large ones (the byte
// bound), left unread: the reader stops at the bound, and holds no more than
// it while the client takes them; then every message arrives once, in
// order, with its own bytes. Sent a byte at a time, every message comes in a
// read of its own, and so in a block of its own.
TEST_F(ReceiveQueue, FloodStaysWithinTheBoundsAndArrivesWhole)
{
    struct Case {
        const char* name;
        int kind;
        uint32_t count;
        uint32_t payloadSize;
        PeerDelivery delivery;
        uint32_t messageBound;
    };
    const Case cases[] = {
        {"tiny messages", 12, 100000, 4, PeerDelivery::WHOLE, Limits{}.m_messages},
        {"large messages", 3, 40, 60000, PeerDelivery::WHOLE, Limits{}.m_messages},
        {"a block per message", 12, 150, 4, PeerDelivery::BYTE_AT_A_TIME, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Limits limits;
        limits.m_messages = c.messageBound;
        m_connection.SetReceiveQueueLimits(limits);
        LogInFully();
        const uint64_t bytesBefore = m_connection.GetBytesReceived();
        Flood(m_peer, c.kind, c.count, c.payloadSize, c.delivery);
        ASSERT_TRUE(WaitHeldBack(m_connection));
        uint64_t mostMessages = m_connection.GetQueuedMessages();
        uint64_t mostBytes = m_connection.GetQueuedBytes();
        EXPECT_GT(mostMessages, 0u);
        ServerMessage message;
        for (uint32_t i = 0; i < c.count; ++i) {
            ASSERT_TRUE(ReceiveWithin(message)) << i;
            ASSERT_EQ(message.m_kind, c.kind) << i;
            ASSERT_EQ(PayloadOf(message.p), FloodPayload(i, c.payloadSize)) << i;
            mostMessages = std::max(mostMessages, m_connection.GetQueuedMessages());
            mostBytes = std::max(mostBytes, m_connection.GetQueuedBytes());
        }
        EXPECT_FALSE(m_connection.Receive(message));
        EXPECT_LE(mostMessages, limits.m_messages);
        // The reader looks before it hands a message over: the last may pass
        // the bound.
        EXPECT_LT(mostBytes, limits.m_bytes + c.payloadSize);
        EXPECT_EQ(m_connection.GetBytesReceived() - bytesBefore, uint64_t(c.count) * c.payloadSize);
        EXPECT_EQ(m_connection.GetQueuedMessages(), 0u);
        EXPECT_EQ(m_connection.GetQueuedBytes(), 0u);
        ASSERT_TRUE(m_peer.WaitHolding());
        m_connection.Disconnect();
        ASSERT_TRUE(WaitWhile(ConnectionState::CONNECTED));
        ASSERT_TRUE(m_peer.WaitIdle());
    }
}

// Past the stall limit the connection ends as a lost one, with a warning;
// what was queued before is still received, in order. The client takes
// nothing, or takes just enough each time for the reader to go on, so that
// the queue is never emptied.
TEST_F(ReceiveQueue, QueueNotEmptiedWithinTheStallLimitEndsTheConnection)
{
    for (const bool takesSome : {false, true}) {
        SCOPED_TRACE(takesSome ? "takes some" : "takes nothing");
        WarningCapture warnings;
        Limits limits;
        limits.m_messages = 256;
        limits.m_stallLimit = std::chrono::milliseconds(100);
        m_connection.SetReceiveQueueLimits(limits);
        LogInFully();
        // The flood has to outlast the stall limit whatever the threads'
        // pace: once the server has sent everything the reader no longer
        // stops at the bound, and a stall is only judged at a stop. So the
        // client takes at most half the bound a turn, and turns are at
        // least a millisecond apart: the flood lasts some 780 turns, far
        // past the limit. (Taking while the reader is held is no pace of
        // its own: on a busy CPU the reader, woken, fills the queue and is
        // held again before the client looks, and a client that took
        // without a cap drained the whole flood within the limit.)
        constexpr uint32_t FLOOD = 100000;
        const uint32_t perTurn = limits.m_messages / 2;
        ASSERT_GT(std::chrono::milliseconds(FLOOD / perTurn), 5 * limits.m_stallLimit);
        Flood(m_peer, 12, FLOOD, 4);
        uint32_t next = 0;
        ServerMessage message;
        const auto deadline = std::chrono::steady_clock::now() + DEADLINE;
        while (warnings.Get().empty() && std::chrono::steady_clock::now() < deadline) {
            // While the reader is held, receive: it goes on once half its
            // blocks are received, at most half the bound. The queue is
            // never emptied: the reader is let go, its flag cleared, while
            // half its blocks are still queued, and it is held again only
            // once it has filled the queue.
            for (uint32_t taken = 0; takesSome && taken < perTurn && m_connection.IsReaderHeldBack() &&
                                     m_connection.GetQueuedMessages() > 1 && m_connection.Receive(message);
                 ++taken) {
                ASSERT_EQ(FloodIndex(message), next);
                ++next;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(warnings.Get().size(), 1u);
        EXPECT_NE(warnings.Get()[0].find("connection closed"), std::string::npos) << warnings.Get()[0];
        ReceiveRestInOrder(m_connection, next);
        EXPECT_LT(next, FLOOD);
        // The client closed: the peer's sending fails.
        EXPECT_TRUE(m_peer.WaitIdle());
    }
}

// Under a bound of one byte the reader stops after every message (a block
// bound stops it only once a block is full), and the logic thread's receipt
// of each lets it go on. The two race at every stop:
// the reader may find the message received as it stops, and go on by itself
// while the logic thread is still about to let it go. Held there (the hook)
// until the reader has stopped again, the logic thread let go that next
// stop before its message was received: the reader, woken, waited again
// with its flag cleared, and no later receipt woke it: no message came,
// the queue empty, until the stall limit.
struct RaceAtRelease {
    static void Hold(void* pContext)
    {
        auto& race = *static_cast<RaceAtRelease*>(pContext);
        // A reader asleep at its stop waits for this very release: only a
        // reader that went on by itself stops again meanwhile.
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(100);
        while (std::chrono::steady_clock::now() < until) {
            if (race.m_pConnection->GetQueuedMessages() > 0 && race.m_pConnection->IsReaderHeldBack()) {
                ++race.m_caught;
                race.m_justCaught = true;
                return;
            }
        }
    }
    ServerConnection* m_pConnection;
    uint32_t m_caught = 0;
    bool m_justCaught = false;
};

TEST_F(ReceiveQueue, ReaderThatWentOnByItselfIsLetGoAtItsNextStop)
{
    WarningCapture warnings;
    Limits limits;
    limits.m_messages = 1;
    limits.m_bytes = 1;
    // A reader left waiting went on at the stall limit, since by then its
    // message was received: longer than the wait for a message below.
    limits.m_stallLimit = std::chrono::minutes(1);
    m_connection.SetReceiveQueueLimits(limits);
    LogInFully();
    constexpr uint32_t COUNT = 20000;
    Flood(m_peer, 12, COUNT, 4);
    RaceAtRelease race{&m_connection};
    m_connection.SetReleaseHook(&RaceAtRelease::Hold, &race);
    ServerMessage message;
    // The peer has sent the whole flood, and the logic thread takes every
    // message at once: a message the reader has not handed over for this
    // long is a reader left waiting.
    constexpr auto NO_PROGRESS_LIMIT = std::chrono::seconds(2);
    auto deadline = std::chrono::steady_clock::now() + NO_PROGRESS_LIMIT;
    uint32_t next = 0;
    while (next < COUNT && m_connection.GetConnectionState() == ConnectionState::CONNECTED &&
           std::chrono::steady_clock::now() < deadline) {
        if (!m_connection.Receive(message)) {
            continue;
        }
        ASSERT_EQ(FloodIndex(message), next);
        ++next;
        if (race.m_justCaught) {
            // The reader's wake, if any, comes before the next receipt.
            race.m_justCaught = false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (race.m_caught == 10) {
                m_connection.SetReleaseHook(nullptr, nullptr);
            }
        }
        deadline = std::chrono::steady_clock::now() + NO_PROGRESS_LIMIT;
    }
    m_connection.SetReleaseHook(nullptr, nullptr);
    ASSERT_EQ(next, COUNT) << "the reader was left waiting after the race, caught " << race.m_caught
                           << " times; " << ::testing::PrintToString(warnings.Get());
    EXPECT_TRUE(warnings.Get().empty()) << ::testing::PrintToString(warnings.Get());
    // Not a check of the client: says whether the test saw the race.
    RecordProperty("raced", static_cast<int>(race.m_caught));
    ASSERT_TRUE(m_peer.WaitHolding());
    m_connection.Disconnect();
    ASSERT_TRUE(WaitWhile(ConnectionState::CONNECTED));
    ASSERT_TRUE(m_peer.WaitIdle());
}

// A reader stopped at the bound ends at once at Disconnect (the queued
// messages are still received, then DISCONNECTED) and at Shutdown: its wait
// is on a condition that both end, never on the stall limit.
TEST_F(ReceiveQueue, DisconnectAndShutdownEndAReaderHeldAtTheBound)
{
    Limits limits;
    limits.m_stallLimit = std::chrono::hours(1);
    m_connection.SetReceiveQueueLimits(limits);
    LogInFully();
    Flood(m_peer, 12, 100000, 4);
    ASSERT_TRUE(WaitHeldBack(m_connection));
    m_connection.Disconnect();
    uint32_t next = 0;
    ReceiveRestInOrder(m_connection, next);
    EXPECT_GT(next, 0u);
    EXPECT_LE(next, limits.m_messages);
    ASSERT_TRUE(m_peer.WaitIdle());

    LogInFully();
    Flood(m_peer, 12, 100000, 4);
    ASSERT_TRUE(WaitHeldBack(m_connection));
    // A reader that missed the wake would hold Shutdown for the hour of its
    // stall limit, past the test's time limit.
    m_connection.Shutdown();
    EXPECT_EQ(m_connection.GetConnectionState(), ConnectionState::DISCONNECTED);
    EXPECT_TRUE(m_peer.WaitIdle());
}

} // namespace
} // namespace zun::tidemark::testing_connection
