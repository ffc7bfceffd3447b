// The client messages that scripts send (84, 69, 77, 96 and 45), read back
// by the test game server: the integer parse, the texts with their length
// fields, and the texts refused before a message is made, which keeps the
// kind cipher in step for the messages after them. Then the player options
// a script applies by name (16, 28, 87 and 42) and the chat line for a name
// that is not in view.

#include "projects/etclient/entities/Player.h"
#include "projects/etclient/entities/ReceivePlayerPositions.h"
#include "projects/etclient/state/ChatHistory.h"
#include "projects/etclient/state/ChatMessage.h"
#include "projects/etclient/tests/ClientOpTestSupport.h"
#include "projects/etclient/tests/ConnectedClientHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zun::tidemark::testing_connection {
namespace {

class ClientOpMessagesTest : public ConnectedClientHarness {
protected:
    client_ops_test::RunResult Run(const std::string& body)
    {
        if (m_pDriver == nullptr) {
            m_pDriver = std::make_unique<client_ops_test::ClientScriptDriver>(*m_pClient);
        }
        return m_pDriver->Run(body);
    }
    static std::string PushText(const std::string& text) { return " push_string \"" + text + "\"\n"; }
    static PeerBytes Int32(int32_t value)
    {
        const auto u = uint32_t(value);
        return {uint8_t(u >> 24), uint8_t(u >> 16), uint8_t(u >> 8), uint8_t(u)};
    }
    static PeerBytes Text(const std::string& text)
    {
        PeerBytes bytes(text.begin(), text.end());
        bytes.push_back(0);
        return bytes;
    }

    // A player in the table at `index` with that name; listed in view
    // unless `listed` is false.
    Player& AddPlayer(int32_t index, const std::string& name, bool hasName = true, bool listed = true)
    {
        vmk::shared_ptr<Player> pPlayer = m_pClient->GetEntities().CreatePlayer(index);
        pPlayer->m_index = index;
        pPlayer->m_displayName = name;
        pPlayer->m_hasName = hasName;
        if (listed) {
            EXPECT_TRUE(m_pClient->GetPlayerPositions().ListHighResolution(index));
        }
        return *pPlayer;
    }
    // Script operation 3107 with that option kind and name.
    void PlayerOpByName(int32_t kind, const std::string& name)
    {
        EXPECT_EQ(Run(" push_int " + std::to_string(kind) + "\n" + PushText(name) + " 3107").m_status, 0)
            << kind << " " << name;
    }
    // The chat lines of type 4, oldest first.
    std::vector<std::string> NotFoundLines()
    {
        const ChatHistory& history = m_pClient->GetChatHistory();
        std::vector<std::string> lines;
        for (int32_t line = history.GetTypeCount(4) - 1; line >= 0; --line) {
            lines.emplace_back(history.GetByTypeAndLine(4, line)->GetPlainText());
        }
        return lines;
    }

    std::unique_ptr<client_ops_test::ClientScriptDriver> m_pDriver;
};

TEST_F(ClientOpMessagesTest, IntegerTextsParseWholeOrSendZero)
{
    ConnectClient();
    struct Case {
        std::string text;
        int32_t value;
    } cases[] = {
        {"123", 123}, {"-45", -45}, {"+7", 7},         {"12a", 0},          {"", 0},
        {"+", 0},     {"-", 0},     {"9999999999", 0}, {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
    };
    const int count = int(std::size(cases));
    m_peer.ReceiveClientMessages(count);
    for (const Case& c : cases) {
        EXPECT_EQ(Run(PushText(c.text) + " 3104").m_status, 0) << c.text;
    }
    ASSERT_TRUE(m_peer.WaitForClientMessages(size_t(count)));
    const std::vector<test::PeerClientMessage> sent = m_peer.GetClientMessages();
    ASSERT_EQ(sent.size(), size_t(count));
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(sent[size_t(i)].m_kind, 84) << cases[i].text;
        EXPECT_EQ(sent[size_t(i)].m_payload, Int32(cases[i].value)) << cases[i].text;
    }
}

TEST_F(ClientOpMessagesTest, TextMessagesCarryTheirLengthsAndTooLongTextsAreNotSent)
{
    ConnectClient();
    m_peer.ReceiveClientMessages(5);
    const std::string longText(255, 'x');
    const std::string longest(254, 'y');
    const std::string tooLongPart(501, 'z');
    Run(PushText("") + " 3105");
    // Refused before a message is made: the next message still deciphers.
    Run(PushText(longText) + " 3106");
    Run(PushText(longest) + " 3106");
    Run(" push_int 1\n" + PushText("ab") + PushText("c") + " 3116");
    Run(" push_int 0\n" + PushText(tooLongPart) + PushText("c") + " 3116");
    Run(" push_int 70000\n 3115");
    Run(" push_int 2\n" + PushText("") + PushText("") + " 3116");
    ASSERT_TRUE(m_peer.WaitForClientMessages(5));
    const std::vector<test::PeerClientMessage> sent = m_peer.GetClientMessages();
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[0].m_kind, 69);
    EXPECT_EQ(sent[0].m_payload, PeerBytes({0}));
    EXPECT_EQ(sent[1].m_kind, 77);
    EXPECT_EQ(sent[1].m_payload, Text(longest));
    EXPECT_EQ(sent[2].m_kind, 45);
    // Length 6: the byte -v, then the texts in the order c, ab.
    PeerBytes expected = {0xFF, 'c', 0, 'a', 'b', 0};
    EXPECT_EQ(sent[2].m_payload, expected);
    EXPECT_EQ(sent[3].m_kind, 96);
    EXPECT_EQ(sent[3].m_payload, PeerBytes({0x11, 0x70}));
    EXPECT_EQ(sent[4].m_kind, 45);
    EXPECT_EQ(sent[4].m_payload, PeerBytes({0xFE, 0, 0}));
}

TEST_F(ClientOpMessagesTest, PlayerOptionsByNameGoToTheFirstListedPlayerOfThatName)
{
    ConnectClient();
    // The local player is listed first; a player not named yet and the one
    // of index 5 share the name; index 300 comes first in the list.
    Player& self = AddPlayer(7, "Me");
    m_pClient->GetEntities().SetLocalPlayer(m_pClient->GetEntities().GetPlayerRef(7));
    AddPlayer(9, "Bob Smith", false);
    AddPlayer(300, "Bob Smith");
    AddPlayer(5, "bob_smith");
    ASSERT_EQ(m_pClient->GetLocalPlayer().get(), &self);

    m_peer.ReceiveClientMessages(4);
    struct Case {
        int32_t kind;
        int expectedKind; // -1: nothing sent
        PeerBytes payload;
    } cases[] = {
        {1, 16, {0x01, 0x2C, 0x00}}, {2, -1, {}},   {4, 28, {0x01, 0xAC, 0x80}}, {3, -1, {}},
        {6, 87, {0x00, 0x01, 0xAC}}, {5, -1, {}},   {7, 42, {0x00, 0x01, 0x2C}}, {0, -1, {}},
        {8, -1, {}},
    };
    for (const Case& c : cases) {
        PlayerOpByName(c.kind, "BOB-SMITH");
    }
    ASSERT_TRUE(m_peer.WaitForClientMessages(4));
    const std::vector<test::PeerClientMessage> sent = m_peer.GetClientMessages();
    ASSERT_EQ(sent.size(), 4u);
    size_t next = 0;
    for (const Case& c : cases) {
        if (c.expectedKind < 0) {
            continue;
        }
        EXPECT_EQ(sent[next].m_kind, c.expectedKind) << "option " << c.kind;
        EXPECT_EQ(sent[next].m_payload, c.payload) << "option " << c.kind;
        ++next;
    }
    EXPECT_TRUE(NotFoundLines().empty()) << "the kinds without a message still found the player";
}

TEST_F(ClientOpMessagesTest, ANameNotInViewShowsUnableToFindAndSendsNothing)
{
    ConnectClient();
    AddPlayer(7, "Me");
    m_pClient->GetEntities().SetLocalPlayer(m_pClient->GetEntities().GetPlayerRef(7));
    AddPlayer(12, "Unnamed", false);
    AddPlayer(13, "Away", true, false);
    AddPlayer(14, "Zed");

    const std::string names[] = {"Nobody", "me", "Unnamed", "Away", "", "  ", "Zed Two"};
    for (const std::string& name : names) {
        PlayerOpByName(1, name);
    }
    EXPECT_EQ(NotFoundLines(), (std::vector<std::string>{"Unable to find Nobody", "Unable to find me",
                                                         "Unable to find Unnamed", "Unable to find Away",
                                                         "Unable to find ", "Unable to find   ",
                                                         "Unable to find Zed Two"}));
    const vmk::shared_ptr<ChatMessage>& pLine = m_pClient->GetChatHistory().GetByTypeAndLine(4, 0);
    ASSERT_NE(pLine, nullptr);
    EXPECT_EQ(pLine->GetSender(), "");

    // The first message the server reads is the one for a player in view.
    m_peer.ReceiveClientMessages(1);
    PlayerOpByName(7, "zed");
    ASSERT_TRUE(m_peer.WaitForClientMessages(1));
    const std::vector<test::PeerClientMessage> sent = m_peer.GetClientMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].m_kind, 42);
    EXPECT_EQ(sent[0].m_payload, (PeerBytes{0x00, 0x00, 14}));
}

} // namespace
} // namespace zun::tidemark::testing_connection
