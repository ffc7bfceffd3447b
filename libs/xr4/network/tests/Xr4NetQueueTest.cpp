// The TCP queue against a link the test scripts: the messages it writes,
// how it merges requests, how it reassembles replies from the block stream
// (whatever way the bytes trickle in) and how it treats replies it cannot
// use. The reply streams are written by the test content server's own
// writer, not by anything the queue shares.

#include "libs/xr4/network/Xr4NetQueue.h"

#include "libs/constants/Priority.h"
#include "libs/xr4/Xr4Log.h"
#include "libs/xr4/network/tests/FakeNetLink.h"
#include "tests/support/content/ContainerWriter.h"
#include "tests/support/contentserver/EngineContentServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace xr4nettest;
using zun::CheckedPacket;
using zun::Priority;
using zun::Xr4NetQueue;
using zun::testcontent::AppendBig32;
using zun::testcontent::AssembleContainer;
using zun::testcontent::Compression;
using zun::testcontent::EngineContentServer;
using zun::testcontent::SampleContent;
using zun::testcontent::WriteContainer;

constexpr uint32_t BLOCK = Xr4NetQueue::BLOCK_SIZE;

std::atomic<int64_t> g_clockMs{100000};
int64_t TestClock()
{
    return g_clockMs.load();
}

std::vector<std::string> g_warnings;
void CollectWarning(const char* message)
{
    g_warnings.emplace_back(message);
}

struct Delivery {
    int32_t archive = 0;
    int32_t group = 0;
    bool urgent = false;
    Bytes buffer;
    uint64_t position = 0;
    Bytes userData;
};

// A stored container of `size` bytes in all.
Bytes StoredContainer(size_t size, uint32_t seed = 1)
{
    return WriteContainer(Compression::STORED, SampleContent(size - 5, seed));
}

Bytes Wire(int32_t archive, int32_t group, bool urgent, const Bytes& container)
{
    return EngineContentServer::WireForm(archive, uint32_t(group) | (urgent ? 0 : Xr4NetQueue::PREFETCH_BIT),
                                         container);
}

Bytes RequestMessage(int priority, bool urgent, int32_t archive, uint32_t group)
{
    Bytes message = {uint8_t((priority << 4) | (urgent ? 1 : 0)), uint8_t(archive)};
    AppendBig32(message, group);
    message.resize(Xr4NetQueue::MESSAGE_SIZE, 0);
    return message;
}

class Xr4NetQueueTest : public testing::Test {
public:
    void SetUp() override
    {
        m_previousSink = zun::SetXr4LogSink(&CollectWarning);
        Reset();
    }
    void TearDown() override { zun::SetXr4LogSink(m_previousSink); }

    // A new queue (with the cap of m_cap) and nothing seen.
    void Reset()
    {
        g_clockMs = 100000;
        g_warnings.clear();
        m_deliveries.clear();
        Xr4NetQueue::Settings settings;
        settings.m_pClockMs = &TestClock;
        settings.m_maxContainerBytes = m_cap;
        m_pQueue = std::make_unique<Xr4NetQueue>(settings);
    }

    // A fresh link; returns its state.
    std::shared_ptr<FakeLinkState> Connect(bool flag = false)
    {
        auto state = std::make_shared<FakeLinkState>();
        m_pQueue->SetLink(std::make_unique<FakeNetLink>(state), flag);
        return state;
    }

    Xr4NetQueue::Callback Recorder()
    {
        return [this](int32_t archive, int32_t group, vmk::shared_ptr<CheckedPacket>& reply,
                      vmk::vector<uint8_t>& userData, bool urgent) {
            Delivery delivery;
            delivery.archive = archive;
            delivery.group = group;
            delivery.urgent = urgent;
            delivery.buffer.assign(reply->GetData(), reply->GetData() + reply->GetSize());
            delivery.position = reply->GetPos();
            delivery.userData.assign(userData.begin(), userData.end());
            m_deliveries.push_back(delivery);
        };
    }

    bool Add(int32_t archive, int32_t group, bool urgent, const Priority* pPriority = Priority::HIGH,
             int32_t trailing = 2, Bytes userData = {})
    {
        vmk::vector<uint8_t> data(userData.begin(), userData.end());
        return m_pQueue->AddRequest(archive, group, trailing, urgent, Recorder(), std::move(data), pPriority);
    }

    // Runs Update until `done` or too many rounds; the last answer.
    bool UpdateUntil(const std::function<bool()>& done, int rounds = 10000)
    {
        bool answer = true;
        for (int round = 0; round < rounds && !done(); ++round) {
            answer = m_pQueue->Update();
        }
        return answer;
    }

    uint32_t m_cap = Xr4NetQueue::DEFAULT_MAX_CONTAINER_BYTES;
    zun::Xr4LogSink m_previousSink = nullptr;
    std::unique_ptr<Xr4NetQueue> m_pQueue;
    std::vector<Delivery> m_deliveries;
};

TEST_F(Xr4NetQueueTest, ConnectionOpensWithInitAndStateBlocks)
{
    for (const bool flag : {false, true}) {
        const auto state = Connect(flag);
        const Bytes expected = {6, 0, 0, 5, 0, 0, 0x03, 0x98, 0, 0, uint8_t(flag ? 2 : 3), 0, 0, 0, 0, 0, 0, 0, 0, 0};
        EXPECT_EQ(state->flushed, expected) << "flag " << flag;
    }
}

// Requests go out urgent map first, each map in key order, every padding
// byte zero (the init block's bytes must not show through).
TEST_F(Xr4NetQueueTest, RequestsGoOutInKeyOrderWithZeroPadding)
{
    const auto state = Connect();
    ASSERT_TRUE(Add(2, 0x01020304, false, Priority::URGENT));
    ASSERT_TRUE(Add(7, 1, true, Priority::NONE));
    ASSERT_TRUE(Add(3, 1, true, Priority::HIGH));
    ASSERT_TRUE(Add(255, 255, true, Priority::LOW));
    EXPECT_TRUE(m_pQueue->Update());

    Bytes expected(state->sent.begin(), state->sent.begin() + 20);
    for (const Bytes& message : {RequestMessage(1, true, 3, 1), RequestMessage(3, true, 7, 1),
                                 RequestMessage(2, true, 255, 255), RequestMessage(0, false, 2, 0x01020304)}) {
        expected.insert(expected.end(), message.begin(), message.end());
    }
    EXPECT_EQ(state->sent, expected);
    EXPECT_EQ(Bytes(state->sent.begin() + 20, state->sent.begin() + 30), (Bytes{0x11, 3, 0, 0, 0, 1, 0, 0, 0, 0}));

    // Sent once only.
    EXPECT_TRUE(m_pQueue->Update());
    EXPECT_EQ(state->sent.size(), expected.size());
}

TEST_F(Xr4NetQueueTest, RepeatedRequestsMergeByUrgencyAndPriority)
{
    struct Case {
        const char* name;
        std::function<void(Xr4NetQueueTest&)> steps;
        uint32_t urgent;
        uint32_t prefetch;
        int priorityOfUrgent; // -1: no urgent entry
    };
    const std::vector<Case> cases = {
        {"an urgent request takes over an unsent prefetch",
         [](Xr4NetQueueTest& t) {
             t.Add(1, 5, false, Priority::LOW);
             EXPECT_TRUE(t.Add(1, 5, true, Priority::LOW));
         },
         1, 0, 2},
        {"a sent prefetch absorbs the urgent request",
         [](Xr4NetQueueTest& t) {
             t.Connect();
             t.Add(1, 5, false, Priority::LOW);
             t.m_pQueue->Update();
             EXPECT_TRUE(t.Add(1, 5, true, Priority::URGENT));
         },
         0, 1, -1},
        {"a prefetch for an urgent group adds nothing",
         [](Xr4NetQueueTest& t) {
             t.Add(1, 5, true, Priority::LOW);
             EXPECT_TRUE(t.Add(1, 5, false, Priority::URGENT));
         },
         1, 0, 2},
        {"a more urgent priority replaces an unsent urgent request",
         [](Xr4NetQueueTest& t) {
             t.Add(1, 5, true, Priority::LOW);
             EXPECT_TRUE(t.Add(1, 5, true, Priority::URGENT));
         },
         1, 0, 0},
        {"an equal priority is absorbed",
         [](Xr4NetQueueTest& t) {
             t.Add(1, 5, true, Priority::HIGH);
             EXPECT_TRUE(t.Add(1, 5, true, Priority::HIGH));
         },
         1, 0, 1},
        {"a sent urgent request absorbs a more urgent one",
         [](Xr4NetQueueTest& t) {
             t.Connect();
             t.Add(1, 5, true, Priority::LOW);
             t.m_pQueue->Update();
             EXPECT_TRUE(t.Add(1, 5, true, Priority::URGENT));
         },
         1, 0, 2},
        {"a more urgent prefetch replaces an unsent prefetch",
         [](Xr4NetQueueTest& t) {
             t.Add(1, 5, false, Priority::LOW);
             EXPECT_TRUE(t.Add(1, 5, false, Priority::HIGH));
         },
         0, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        c.steps(*this);
        EXPECT_EQ(m_pQueue->GetUrgentCount(), c.urgent);
        EXPECT_EQ(m_pQueue->GetPrefetchCount(), c.prefetch);
        const Xr4NetQueue::RequestData* pUrgent = m_pQueue->Find(1, 5, true);
        EXPECT_EQ(pUrgent != nullptr ? pUrgent->GetPriority()->id : -1, c.priorityOfUrgent);
    }
}

TEST_F(Xr4NetQueueTest, EachMapHoldsFiveHundredRequests)
{
    for (int32_t group = 0; group < int32_t(Xr4NetQueue::MAP_CAPACITY); ++group) {
        ASSERT_TRUE(Add(1, group, true));
    }
    EXPECT_FALSE(Add(1, 1000, true));
    EXPECT_TRUE(Add(1, 1000, false));
    EXPECT_EQ(m_pQueue->GetUrgentCount(), Xr4NetQueue::MAP_CAPACITY);
    EXPECT_EQ(m_pQueue->GetPrefetchCount(), 1u);
}

// Whatever the sizes and however the bytes arrive, the callback gets the
// whole container once, its position at the container's end and two zero
// bytes of trailing space behind it.
TEST_F(Xr4NetQueueTest, RepliesAreReassembledAcrossBlocks)
{
    struct Case {
        const char* name;
        Bytes container;
        size_t blocks;
    };
    const std::vector<Case> cases = {
        {"empty stored container", AssembleContainer(0, {}), 1},
        {"empty compressed container", AssembleContainer(2, {}, 0), 1},
        {"one block exactly", StoredContainer(BLOCK - 5), 1},
        {"one byte into a second block", StoredContainer(BLOCK - 4), 2},
        {"250000 bytes", StoredContainer(250000), 3},
        {"compressed", WriteContainer(Compression::GZIP, SampleContent(300000)), 2},
    };
    for (const size_t trickle : {size_t(0), size_t(7), size_t(4099)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", trickle " + std::to_string(trickle));
            m_deliveries.clear();
            const Bytes wire = Wire(3, 9, true, c.container);
            ASSERT_EQ(wire.size(), c.container.size() + 5 * c.blocks);
            ASSERT_TRUE(Add(3, 9, true, Priority::HIGH, 2, {0xAB}));
            // A second reply right behind shows that nothing of the first
            // is left in the stream.
            ASSERT_TRUE(Add(3, 10, true));
            const auto state = Connect();
            state->trickle = trickle;
            ASSERT_TRUE(m_pQueue->Update());
            state->Receive(wire);
            state->Receive(Wire(3, 10, true, StoredContainer(40, 2)));
            EXPECT_TRUE(UpdateUntil([&] { return m_deliveries.size() == 2; }));
            ASSERT_EQ(m_deliveries.size(), 2u);
            const Delivery& first = m_deliveries[0];
            EXPECT_EQ(first.group, 9);
            EXPECT_TRUE(first.urgent);
            EXPECT_EQ(first.userData, Bytes{0xAB});
            ASSERT_EQ(first.buffer.size(), c.container.size() + 2);
            EXPECT_TRUE(std::equal(c.container.begin(), c.container.end(), first.buffer.begin()));
            EXPECT_EQ(first.buffer[c.container.size()], 0);
            EXPECT_EQ(first.buffer[c.container.size() + 1], 0);
            EXPECT_EQ(first.position, c.container.size());
            EXPECT_EQ(Bytes(m_deliveries[1].buffer.begin(), m_deliveries[1].buffer.end() - 2),
                      StoredContainer(40, 2));
            EXPECT_EQ(m_pQueue->GetUrgentCount(), 0u);
        }
    }
}

// Blocks of an urgent reply arrive between those of a prefetch reply.
TEST_F(Xr4NetQueueTest, InterleavedBlocksOfTwoReplies)
{
    const Bytes prefetch = StoredContainer(250000, 3);
    const Bytes urgent = StoredContainer(150000, 4);
    ASSERT_TRUE(Add(4, 1, false, Priority::LOW));
    ASSERT_TRUE(Add(4, 2, true, Priority::URGENT));
    const auto state = Connect();
    ASSERT_TRUE(m_pQueue->Update());
    const Bytes p = Wire(4, 1, false, prefetch);
    const Bytes u = Wire(4, 2, true, urgent);
    const auto block = [](const Bytes& wire, size_t index) {
        const size_t end = std::min(wire.size(), (index + 1) * BLOCK);
        return Bytes(wire.begin() + int64_t(index * BLOCK), wire.begin() + int64_t(end));
    };
    for (const Bytes& part : {block(p, 0), block(u, 0), block(p, 1), block(u, 1), block(p, 2)}) {
        state->Receive(part);
    }
    EXPECT_TRUE(UpdateUntil([&] { return m_deliveries.size() == 2; }));
    ASSERT_EQ(m_deliveries.size(), 2u);
    EXPECT_EQ(m_deliveries[0].group, 2);
    EXPECT_TRUE(m_deliveries[0].urgent);
    EXPECT_EQ(Bytes(m_deliveries[0].buffer.begin(), m_deliveries[0].buffer.end() - 2), urgent);
    EXPECT_EQ(m_deliveries[1].group, 1);
    EXPECT_FALSE(m_deliveries[1].urgent);
    EXPECT_EQ(Bytes(m_deliveries[1].buffer.begin(), m_deliveries[1].buffer.end() - 2), prefetch);
}

// Replies the queue cannot use close the connection; nothing is delivered,
// the requests wait and go out again on the next connection.
TEST_F(Xr4NetQueueTest, UnusableRepliesCloseTheConnection)
{
    struct Case {
        const char* name;
        int32_t group;
        Bytes stream;
    };
    const Bytes good = StoredContainer(100);
    Bytes bigType = good;
    bigType[0] = 4;
    Bytes negative = good;
    negative[1] |= 0x80;
    const std::vector<Case> cases = {
        {"reply for a group nobody waits for", 9, Wire(3, 77, true, good)},
        {"prefetch reply for an urgent request", 9, Wire(3, 9, false, good)},
        {"group that differs above 24 bits", 0x01000009, Wire(3, 9, true, good)},
        {"container type above 3", 9, Wire(3, 9, true, bigType)},
        {"length with bit 31 set", 9, Wire(3, 9, true, negative)},
        {"container over the cap", 9, Wire(3, 9, true, StoredContainer(5000))},
    };
    m_cap = 4096;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        ASSERT_TRUE(Add(3, c.group, true));
        const auto state = Connect();
        ASSERT_TRUE(m_pQueue->Update());
        state->Receive(c.stream);
        EXPECT_FALSE(UpdateUntil([&] { return !state->open; }, 10));
        EXPECT_FALSE(state->open);
        EXPECT_TRUE(m_deliveries.empty());
        EXPECT_FALSE(g_warnings.empty());
        EXPECT_EQ(m_pQueue->GetUrgentCount(), 1u);
        EXPECT_FALSE(m_pQueue->Update()) << "requests wait without a connection";

        const auto next = Connect();
        EXPECT_TRUE(m_pQueue->Update());
        EXPECT_EQ(Bytes(next->sent.begin() + 20, next->sent.end()),
                  RequestMessage(1, true, 3, uint32_t(c.group)));
    }
}

// A reply for a request that a callback queued just before, and that has
// not gone out yet, is not one the server can have seen.
TEST_F(Xr4NetQueueTest, ReplyForARequestNotYetSentClosesTheConnection)
{
    const auto state = Connect();
    vmk::vector<uint8_t> none;
    ASSERT_TRUE(m_pQueue->AddRequest(
        3, 9, 2, true,
        [this](int32_t, int32_t, vmk::shared_ptr<CheckedPacket>&, vmk::vector<uint8_t>&, bool) {
            EXPECT_TRUE(Add(3, 11, true));
        },
        std::move(none), Priority::HIGH));
    ASSERT_TRUE(m_pQueue->Update());
    state->Receive(Wire(3, 9, true, StoredContainer(30)));
    state->Receive(Wire(3, 11, true, StoredContainer(30)));
    EXPECT_FALSE(m_pQueue->Update());
    EXPECT_FALSE(state->open);
    EXPECT_TRUE(m_deliveries.empty());
    EXPECT_NE(m_pQueue->Find(3, 11, true), nullptr);
}

TEST_F(Xr4NetQueueTest, IdleCutDropsTheConnectionAndTheReplyStartsAgain)
{
    const Bytes container = StoredContainer(250000, 5);
    ASSERT_TRUE(Add(3, 9, true));
    const auto state = Connect();
    ASSERT_TRUE(m_pQueue->Update());
    const Bytes wire = Wire(3, 9, true, container);
    state->Receive(Bytes(wire.begin(), wire.begin() + 150000));
    EXPECT_TRUE(m_pQueue->Update());
    EXPECT_TRUE(state->incoming.empty());

    g_clockMs += Xr4NetQueue::IDLE_CUT_MS;
    EXPECT_TRUE(m_pQueue->Update()) << "not yet past the cut";
    g_clockMs += 1;
    EXPECT_FALSE(m_pQueue->Update());
    EXPECT_FALSE(m_pQueue->HasConnection());
    EXPECT_FALSE(state->open);

    const auto next = Connect();
    EXPECT_TRUE(m_pQueue->Update());
    EXPECT_EQ(Bytes(next->sent.begin() + 20, next->sent.end()), RequestMessage(1, true, 3, 9));
    next->Receive(wire);
    EXPECT_TRUE(UpdateUntil([&] { return !m_deliveries.empty(); }));
    ASSERT_EQ(m_deliveries.size(), 1u);
    EXPECT_EQ(Bytes(m_deliveries[0].buffer.begin(), m_deliveries[0].buffer.end() - 2), container);

    // Idle without requests: cut all the same, and nothing is missed.
    g_clockMs += Xr4NetQueue::IDLE_CUT_MS + 1;
    EXPECT_TRUE(m_pQueue->Update());
    EXPECT_FALSE(m_pQueue->HasConnection());
}

TEST_F(Xr4NetQueueTest, ALinkThatFailsOrClosesAnswersLikeNone)
{
    const auto state = Connect();
    EXPECT_TRUE(m_pQueue->Update()) << "nothing waits";
    ASSERT_TRUE(Add(3, 9, true));
    state->failAvailable = true;
    EXPECT_FALSE(m_pQueue->Update());
    EXPECT_FALSE(state->open);

    const auto next = Connect();
    next->open = false;
    EXPECT_FALSE(m_pQueue->Update());
}

} // namespace
