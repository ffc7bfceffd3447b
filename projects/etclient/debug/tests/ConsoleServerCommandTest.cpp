// Console lines without a local command reach the test game server as
// client message 19 while in game, and nothing is sent elsewhere.

#include "projects/etclient/debug/DebugConsole.h"
#include "projects/etclient/debug/DebugConsoleService.h"
#include "projects/etclient/tests/ConnectedClientHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace zun::tidemark::testing_connection {
namespace {

class ConsoleServerCommandTest : public ConnectedClientHarness {
protected:
    void SetUp() override
    {
        ConnectedClientHarness::SetUp();
        // The client with its own console (the harness's has none).
        m_pClient = nullptr;
        ClientServices services = ClientServices::MakeNull();
        services.m_pConsole = nullptr;
        m_pClient = std::make_unique<Client>(nullptr, std::move(services));
        m_pClient->GetSession().SetLastLogicPassMs(client_test::g_nowMs);
    }
    DebugConsole& Console()
    {
        return static_cast<DebugConsoleService&>(*m_pClient->GetServices().m_pConsole).GetConsole();
    }
    void Type(const std::string& line)
    {
        m_pClient->QueueConsoleCommand(line);
        Console().Update();
    }
    static test::PeerBytes Payload(const std::string& codePageText)
    {
        // The peer reads the length byte (text and terminator) as the
        // message's size and hands over what follows it.
        test::PeerBytes bytes;
        bytes.reserve(codePageText.size() + 1);
        for (char character : codePageText) {
            bytes.push_back(uint8_t(character));
        }
        bytes.push_back(0);
        return bytes;
    }
};

TEST_F(ConsoleServerCommandTest, UnknownLinesGoToTheServerOnlyInGame)
{
    m_pClient->GetSession().SetRightsLevel(1);
    m_pClient->SetState(Client::CLIENT_STATE_TITLE);
    Console().RegisterCommands();
    // At the title: dropped without a word (there is no connection either).
    const size_t before = Console().GetOutputLines().size();
    Type("give 995 10");
    EXPECT_EQ(Console().GetOutputLines().size(), before + 1) << "only the echo";

    ConnectClient();
    m_peer.ReceiveClientMessages(4);
    Console().RegisterCommands();
    Type("give 995 10");
    const std::string longest = "x " + std::string(252, 'a');
    Type(longest);
    Type("x " + std::string(253, 'b'));
    EXPECT_EQ(Console().GetOutputLines().front().m_kind, 3) << "the long line is refused with a warning";
    Type("caf\xC3\xA9 \xE2\x82\xAC");
    Type("~myproc");
    ASSERT_TRUE(m_peer.WaitForClientMessages(4));
    const std::vector<test::PeerClientMessage> sent = m_peer.GetClientMessages();
    ASSERT_EQ(sent.size(), 4u);
    for (const test::PeerClientMessage& message : sent) {
        EXPECT_EQ(message.m_kind, Client::CLIENT_MESSAGE_CONSOLE_COMMAND);
    }
    EXPECT_EQ(sent[0].m_payload, Payload("give 995 10"));
    EXPECT_EQ(sent[1].m_payload, Payload(longest));
    EXPECT_EQ(sent[2].m_payload, Payload("caf\xE9 \x80")) << "the length counts the code page's bytes";
    EXPECT_EQ(sent[3].m_payload, Payload("~myproc"));
}

// clientdrop closes the game connection; the server gets nothing more.
TEST_F(ConsoleServerCommandTest, ClientDropClosesTheConnection)
{
    m_pClient->GetSession().SetRightsLevel(2);
    Console().RegisterCommands();
    Type("clientdrop");
    EXPECT_EQ(m_pClient->GetServerConnection(), nullptr) << "no connection: nothing to drop";

    ConnectClient();
    m_peer.ReceiveClientMessages(1);
    Console().RegisterCommands();
    Type("give 995 10");
    ASSERT_TRUE(m_peer.WaitForClientMessages(1));
    Type("clientdrop");
    EXPECT_EQ(Console().GetOutputLines().front().m_kind, Console::KIND_ECHO) << "nothing printed";
    const auto deadline = std::chrono::steady_clock::now() + DEADLINE;
    while (m_pConnection->GetConnectionState() != ConnectionState::DISCONNECTED &&
           std::chrono::steady_clock::now() < deadline) {
        m_pConnection->ProcessEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(m_pConnection->GetConnectionState(), ConnectionState::DISCONNECTED);
    // A closed connection discards what it is handed: nothing reaches the
    // writer.
    const uint64_t sent = m_pConnection->GetBytesSent();
    Type("give 995 11");
    EXPECT_EQ(m_pConnection->GetBytesSent(), sent);
    EXPECT_EQ(m_peer.GetClientMessages().size(), 1u);
}

} // namespace
} // namespace zun::tidemark::testing_connection
