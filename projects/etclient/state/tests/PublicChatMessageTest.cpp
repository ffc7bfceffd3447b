// The public chat message as the test server reads it: its own ISAAC for the
// kind, its own size table and its own chat-text codec for the text.

#include "libs/constants/Language.h"
#include "libs/crypto/IsaacRandom.h"
#include "libs/tidemark/quorl3/render/ETRenderCore_LogicThread.h"
#include "libs/tidemark/quorl3/shared/prot/PacketPool.h"
#include "libs/game/kestrel5/compression/huffman/ChatTextLog.h"
#include "projects/etclient/state/PublicChatMessage.h"
#include "tests/support/gamepeer/PeerHuffman.h"
#include "tests/support/gamepeer/PeerIsaac.h"
#include "tests/support/gamepeer/PeerProtocol.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zun {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t CHAT_SEED[4] = {11, 22, 33, 44};

std::vector<std::string> g_chatWarnings;

// Short codes for 'a' to 'p', long ones for every other byte.
Bytes ChatTable()
{
    Bytes lengths(256, 10);
    for (int byte = 'a'; byte <= 'p'; ++byte) {
        lengths[byte] = 5;
    }
    return lengths;
}

struct PeerMessage {
    int m_kind = -1;
    Bytes m_body; // after the length byte
};

class PublicChatMessageTest : public testing::Test {
protected:
    void SetUp() override
    {
        tidemark::ETRenderCore_LogicThread::Instance().RegisterLogicThread();
        g_chatWarnings.clear();
        m_previousSink = game::SetChatTextLogSink([](const char* message) { g_chatWarnings.emplace_back(message); });
    }
    void TearDown() override
    {
        game::SetChatTextLogSink(m_previousSink);
        // Every message built went back to the pool.
        EXPECT_EQ(tidemark::PacketPool::GetHandedOut(0), 0);
        EXPECT_EQ(tidemark::PacketPool::GetHandedOut(1), 0);
    }

    std::optional<tidemark::ClientMessage> Build(int32_t type, std::string_view text, int32_t target = -1,
                                                 const Language* pLanguage = Language::ENGLISH)
    {
        return BuildPublicChatMessage(type, text, pLanguage, target, m_codec, &m_cipher);
    }

    // What the server reads of the message's bytes.
    PeerMessage Read(const tidemark::ClientMessage& message)
    {
        const uint8_t* pBytes = message.p.GetData();
        PeerMessage read;
        read.m_kind = static_cast<int>((pBytes[0] - m_peerCipher.Next()) & 0xFF);
        EXPECT_EQ(test::PeerClientSize(read.m_kind), test::PEER_LENGTH_BYTE);
        const size_t length = pBytes[1];
        EXPECT_EQ(message.p.GetPos(), 2 + length);
        read.m_body.assign(pBytes + 2, pBytes + 2 + length);
        return read;
    }

    const Bytes m_lengths = ChatTable();
    const game::Huffman m_codec{std::span<const uint8_t>(m_lengths.data(), m_lengths.size())};
    const test::PeerHuffman m_peerCodec{m_lengths};
    IsaacRandom m_cipher{CHAT_SEED};
    test::PeerIsaac m_peerCipher{CHAT_SEED};

private:
    game::ChatTextLogSink m_previousSink = nullptr;
};

TEST_F(PublicChatMessageTest, ColourThenEffectAtTheStartInAnyCase)
{
    struct Case {
        const char* text;
        int32_t colour;
        int32_t effect;
        const char* rest;
    };
    const Case cases[] = {
        {"Red:Hello", 1, 0, "Hello"},
        {"red:wave2:Hi", 1, 2, "Hi"},
        {"wave2:red:Hi", 0, 2, "red:Hi"},
        {"wave:red:x", 0, 1, "red:x"},
        {"yellow:same", 0, 0, "same"},
        {"same", 0, 0, "same"},
        {"GLOW3:", 11, 0, ""},
        {"Flash1:SLIDE:Keep Case", 6, 5, "Keep Case"},
        {"purple:scroll:shake:x", 4, 4, "shake:x"},
        {"cyan :x", 0, 0, "cyan :x"},
        {"", 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        for (const Language* pLanguage : {Language::ENGLISH, Language::PORTUGUESE}) {
            const ChatPrefixes prefixes = SplitChatPrefixes(c.text, pLanguage);
            EXPECT_EQ(prefixes.m_colour, c.colour);
            EXPECT_EQ(prefixes.m_effect, c.effect);
            EXPECT_EQ(prefixes.m_rest, c.rest);
        }
    }
}

TEST_F(PublicChatMessageTest, TheServerReadsTypeCodesTextAndTarget)
{
    struct Case {
        int32_t type;
        const char* text;
        int32_t target;
        Bytes head; // type, colour, effect
        std::string rest;
        std::optional<uint8_t> targetByte;
    };
    const Case cases[] = {
        {0, "Red:wave:hello there", -1, {0, 1, 1}, "hello there", std::nullopt},
        {2, "plain words \xC3\xA9", 7, {2, 0, 0}, "plain words \xE9", std::nullopt},
        {3, "green:to you", -1, {3, 2, 0}, "to you", 255},
        {3, "glow1:", 42, {3, 9, 0}, "", 42},
        {259, "x", -1, {3, 0, 0}, "x", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto message = Build(c.type, c.text, c.target);
        ASSERT_TRUE(message.has_value());
        const PeerMessage read = Read(*message);
        EXPECT_EQ(read.m_kind, CLIENT_MESSAGE_PUBLIC_CHAT);
        ASSERT_GE(read.m_body.size(), 4u);
        EXPECT_EQ(Bytes(read.m_body.begin(), read.m_body.begin() + 3), c.head);
        size_t used = 0;
        const auto text = m_peerCodec.Decode(read.m_body.data() + 3, read.m_body.size() - 3, used);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(std::string(text->begin(), text->end()), c.rest);
        // Only the target (type 3 alone) follows the text.
        EXPECT_EQ(read.m_body.size(), 3 + used + (c.targetByte ? 1 : 0));
        if (c.targetByte) {
            EXPECT_EQ(read.m_body.back(), *c.targetByte);
        }
    }
    EXPECT_TRUE(g_chatWarnings.empty());
}

TEST_F(PublicChatMessageTest, AMessageBeyondTheLengthByteIsNotBuilt)
{
    // Every byte a code of 8 bits: the text's bytes are the message's.
    const Bytes flat(256, 8);
    const game::Huffman flatCodec(std::span<const uint8_t>(flat.data(), flat.size()));
    struct Case {
        int32_t type;
        size_t length;
        bool built;
    };
    // Type, colour, effect, a 2-byte text length, the text (and a target).
    const Case cases[] = {{0, 250, true}, {0, 251, false}, {3, 249, true}, {3, 250, false}, {0, 4000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        g_chatWarnings.clear();
        const auto message =
            BuildPublicChatMessage(c.type, std::string(c.length, 'k'), Language::ENGLISH, 1, flatCodec, &m_cipher);
        EXPECT_EQ(message.has_value(), c.built);
        EXPECT_EQ(g_chatWarnings.size(), c.built ? 0u : 1u);
        if (message) {
            EXPECT_EQ(Read(*message).m_body.size(), 255u);
        }
        // The warning never carries the text.
        for (const std::string& warning : g_chatWarnings) {
            EXPECT_EQ(warning.find("kkk"), std::string::npos);
        }
    }

    // The refused ones took no step of the cipher: the next message
    // deciphers at the server.
    const auto next = Build(1, "abc");
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(Read(*next).m_kind, CLIENT_MESSAGE_PUBLIC_CHAT);
}

TEST_F(PublicChatMessageTest, NothingIsBuiltWithoutATable)
{
    const game::Huffman none;
    EXPECT_FALSE(BuildPublicChatMessage(0, "hello", Language::ENGLISH, -1, none, &m_cipher).has_value());
    EXPECT_EQ(g_chatWarnings.size(), 1u);
    const auto next = Build(0, "hello");
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(Read(*next).m_kind, CLIENT_MESSAGE_PUBLIC_CHAT);
}

} // namespace
} // namespace zun
