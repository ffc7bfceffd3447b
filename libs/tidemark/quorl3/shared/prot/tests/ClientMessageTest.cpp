#include "libs/tidemark/quorl3/shared/prot/ClientMessage.h"

#include "libs/crypto/IsaacRandom.h"
#include "libs/tidemark/quorl3/render/ETRenderCore_LogicThread.h"
#include "libs/tidemark/quorl3/shared/prot/PacketPool.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace {

using zun::IsaacRandom;
using zun::tidemark::CLIENT_MESSAGE_KIND_COUNT;
using zun::tidemark::CLIENT_MESSAGE_SIZES;
using zun::tidemark::ClientMessage;
using zun::tidemark::ETRenderCore_LogicThread;
using zun::tidemark::PacketPool;

constexpr uint32_t SEED[4] = {0x1234, 0x5678, 0x9ABC, 0xDEF0};

class ClientMessageTest : public testing::Test {
protected:
    void SetUp() override
    {
        ETRenderCore_LogicThread::Instance().RegisterLogicThread();
        ASSERT_EQ(PacketPool::GetHandedOut(0), 0);
        ASSERT_EQ(PacketPool::GetHandedOut(1), 0);
    }
    void TearDown() override
    {
        // Every test gives back what it took.
        EXPECT_EQ(PacketPool::GetHandedOut(0), 0);
        EXPECT_EQ(PacketPool::GetHandedOut(1), 0);
        EXPECT_EQ(PacketPool::CountBuffers(0), PacketPool::SLOTS);
        EXPECT_EQ(PacketPool::CountBuffers(1), PacketPool::SLOTS);
    }

    IsaacRandom m_cipher{SEED};
    IsaacRandom m_twin{SEED};
};

TEST(PacketPoolClasses, ProtocolSizeChoosesTheClass)
{
    const std::pair<int32_t, int32_t> cases[] = {
        {-2, 2}, {-1, 1}, {0, 0}, {22, 0}, {98, 0}, {99, 1}, {4998, 1}, {4999, 2}, {30000, 2},
    };
    for (auto [size, sizeClass] : cases) {
        EXPECT_EQ(PacketPool::GetSizeClass(size), sizeClass) << size;
    }
}

TEST_F(ClientMessageTest, KindByteIsEncipheredAndBufferFitsTheKind)
{
    struct Case {
        int32_t kind;
        uint64_t bufferSize;
    };
    for (Case c : {Case{20, 100}, Case{106, 100}, Case{4, 5000}, Case{45, 30000}, Case{0, 100}}) {
        ClientMessage message = ClientMessage::Create(c.kind, &m_cipher);
        EXPECT_EQ(message.GetKind(), c.kind);
        EXPECT_EQ(message.GetProtocolSize(), CLIENT_MESSAGE_SIZES[c.kind]);
        EXPECT_EQ(message.GetCipher(), &m_cipher);
        EXPECT_EQ(message.p.GetSize(), c.bufferSize) << c.kind;
        EXPECT_EQ(message.p.GetPos(), 1u);
        EXPECT_EQ(message.p.GetData()[0], static_cast<uint8_t>(c.kind + m_twin.NextInt())) << c.kind;
    }
}

TEST_F(ClientMessageTest, EveryKindHasRoomForItsLargestPayload)
{
    for (int32_t kind = 0; kind < CLIENT_MESSAGE_KIND_COUNT; ++kind) {
        ClientMessage message = ClientMessage::Create(kind, &m_cipher);
        const int32_t size = CLIENT_MESSAGE_SIZES[kind];
        if (size == -2) {
            // Two length bytes can name more than any buffer holds; these
            // kinds get the largest there is.
            EXPECT_EQ(message.p.GetSize(), uint64_t(PacketPool::SIZES[2])) << kind;
            continue;
        }
        // The kind byte, a length byte for -1 (at most 255 payload bytes),
        // or the fixed payload.
        const uint64_t needed = size == -1 ? 1 + 1 + 255 : 1 + static_cast<uint64_t>(size);
        EXPECT_GE(message.p.GetSize(), needed) << kind;
    }
}

TEST_F(ClientMessageTest, PooledBufferComesBackToTheNextMessage)
{
    const uint8_t* pFirst;
    {
        ClientMessage message = ClientMessage::Create(20, &m_cipher);
        pFirst = message.p.GetData();
        EXPECT_EQ(PacketPool::GetHandedOut(0), 1);
        message.p.PutUInt8(0xAB);
    }
    EXPECT_TRUE(PacketPool::HoldsBuffer(0, pFirst));
    ClientMessage again = ClientMessage::Create(22, &m_cipher);
    EXPECT_EQ(again.p.GetData(), pFirst);
    // Reused buffers are not cleared.
    EXPECT_EQ(again.p.GetData()[1], 0xAB);
}

TEST_F(ClientMessageTest, EleventhMessageGetsItsOwnBufferAndReleasesRefill)
{
    for (bool eleventhFirst : {true, false}) {
        std::vector<ClientMessage> messages;
        std::set<const uint8_t*> pooled;
        for (int i = 0; i < 10; ++i) {
            messages.push_back(ClientMessage::Create(20, &m_cipher));
            pooled.insert(messages.back().p.GetData());
        }
        EXPECT_EQ(pooled.size(), 10u);
        EXPECT_EQ(PacketPool::GetHandedOut(0), 10);
        EXPECT_EQ(PacketPool::CountBuffers(0), 0);

        ClientMessage eleventh = ClientMessage::Create(20, &m_cipher);
        EXPECT_EQ(eleventh.p.GetSize(), 100u);
        EXPECT_EQ(pooled.count(eleventh.p.GetData()), 0u);
        EXPECT_EQ(eleventh.p.GetPos(), 1u);

        // Release in a mixed order; the last one finds the pool full and
        // frees its own buffer.
        if (eleventhFirst) {
            { ClientMessage gone = std::move(eleventh); }
        }
        for (int i : {3, 9, 0, 5, 1, 8, 2, 7, 4, 6}) {
            ClientMessage gone = std::move(messages[i]);
        }
        if (!eleventhFirst) {
            { ClientMessage gone = std::move(eleventh); }
        }
        EXPECT_EQ(PacketPool::GetHandedOut(0), 0);
        EXPECT_EQ(PacketPool::CountBuffers(0), 10);
    }
}

TEST_F(ClientMessageTest, LargestClassIsNeverPooled)
{
    const uint8_t* pData;
    {
        ClientMessage message = ClientMessage::Create(45, &m_cipher);
        pData = message.p.GetData();
        EXPECT_EQ(PacketPool::GetHandedOut(1), 0);
    }
    EXPECT_FALSE(PacketPool::HoldsBuffer(1, pData));
    EXPECT_FALSE(PacketPool::HoldsBuffer(0, pData));
}

TEST_F(ClientMessageTest, MovedFromShellMayDieOnAnyThread)
{
    ClientMessage message = ClientMessage::Create(4, &m_cipher);
    ClientMessage kept = std::move(message);
    EXPECT_EQ(kept.p.GetSize(), 5000u);
    EXPECT_EQ(kept.p.GetPos(), 1u);
    std::thread([shell = std::move(message)] {}).join();
    EXPECT_EQ(PacketPool::GetHandedOut(1), 1);
}

TEST_F(ClientMessageTest, BitAccessEndsWithTheMessage)
{
    ClientMessage message = ClientMessage::Create(7, &m_cipher);
    message.p.StartBitAccess();
    message.p.GetBits(12);
    // Destroyed with the cursor installed: the pool takes the buffer and the
    // cursor is freed (checked by the leak checker of the sanitizer build).
}

using ClientMessageDeathTest = ClientMessageTest;

TEST_F(ClientMessageDeathTest, PoolBelongsToTheLogicThread)
{
    EXPECT_DEATH(std::thread([this] { ClientMessage::Create(20, &m_cipher); }).join(),
                 "ETRenderCore_LogicThread::Instance\\(\\).IsLogicThread\\(\\)");
}

TEST_F(ClientMessageDeathTest, ReleasingAStrangeSizeIsFatal)
{
    zun::Packet odd(123);
    EXPECT_DEATH(PacketPool::Release(odd), "sz == 0 \\|\\| sz == PacketPool::SIZES\\[2\\]");
}

TEST_F(ClientMessageDeathTest, KindOutsideTheTableIsFatal)
{
    EXPECT_DEATH(ClientMessage::Create(CLIENT_MESSAGE_KIND_COUNT, &m_cipher), "kind < CLIENT_MESSAGE_KIND_COUNT");
}

} // namespace
