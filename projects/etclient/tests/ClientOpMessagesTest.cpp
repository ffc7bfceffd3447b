// The client messages that scripts send (84, 69, 77, 96 and 45), read back
// by the test game server: the integer parse, the texts with their length
// fields, and the texts refused before a message is made, which keeps the
// kind cipher in step for the messages after them.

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

} // namespace
} // namespace zun::tidemark::testing_connection
