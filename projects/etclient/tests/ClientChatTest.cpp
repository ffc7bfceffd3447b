// The client's chat: its entry point for chat messages, its chat history and
// friend and ignore lists, and the server's chat and social-list messages
// applied to a client without a connection.

#include "projects/etclient/ServerMessageKind.h"
#include "projects/etclient/ServerMessageWarning.h"
#include "projects/etclient/tests/ClientTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zun {
namespace {

using Bytes = std::vector<uint8_t>;
using K = ServerMessageKind;
using client_test::g_nowMs;

std::vector<std::string> g_warnings;

// Friend and ignore list payloads, byte by byte.
struct ListWriter {
    ListWriter& U8(uint32_t v)
    {
        m_bytes.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    ListWriter& U16(uint32_t v) { return U8(v >> 8).U8(v); }
    ListWriter& I32(int32_t v)
    {
        const auto u = static_cast<uint32_t>(v);
        return U16(u >> 16).U16(u & 0xFFFF);
    }
    ListWriter& Str(const std::string& s)
    {
        m_bytes.insert(m_bytes.end(), s.begin(), s.end());
        return U8(0);
    }
    // Not a rename, no previous name, rank 3, no flags, no note.
    ListWriter& Friend(const std::string& name, int32_t world)
    {
        U8(0).Str(name).Str("").U16(static_cast<uint32_t>(world)).U8(3).U8(0);
        if (world != 0) {
            Str("World " + std::to_string(world)).U8(7).I32(world + 1000);
        }
        return Str("");
    }
    ListWriter& Ignore(const std::string& name) { return U8(0).Str(name).Str("").Str(""); }
    Bytes m_bytes;
};

class RecordingConsole final : public ConsoleService {
public:
    void Print(int32_t kind, std::string_view text) override
    {
        m_lines.push_back(std::to_string(kind) + ":" + std::string(text));
    }
    std::vector<std::string> m_lines;
};

class ClientChatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_warnings.clear();
        m_previousSink = g_serverMessageWarnings.SetSink([](const char* line) { g_warnings.push_back(line); });
        g_nowMs = 9000000;
        Client::SetClock(&client_test::TestNowMs);
        ClientServices services;
        auto pConsole = vmk::make_unique<RecordingConsole>();
        m_pConsole = pConsole.get();
        services.m_pConsole = std::move(pConsole);
        services.m_pAudio = vmk::make_unique<AudioService>();
        m_pClient = std::make_unique<Client>(nullptr, std::move(services));
        m_pClient->SetState(Client::CLIENT_STATE_GAME);
        m_pClient->m_lastLogicPassMs = g_nowMs;
    }
    void TearDown() override
    {
        m_pClient.reset();
        Client::SetClock(nullptr);
        g_serverMessageWarnings.SetSink(m_previousSink);
    }

    void Apply(K kind, const Bytes& payload)
    {
        tidemark::ServerMessage message;
        message.m_kind = static_cast<int32_t>(kind);
        if (!payload.empty()) {
            message.p = tidemark::CheckedPacket(payload.data(), payload.size());
        }
        EXPECT_TRUE(m_pClient->ApplyServerMessage(message));
    }

    // Gives the client a local player, which the list requests need.
    void AddLocalPlayer(const std::string& name)
    {
        Client& c = *m_pClient;
        c.m_localPlayer = c.CreatePlayer(1);
        c.m_localPlayer->m_displayName = name;
    }

    // One in-game tick. Without a connection the tick finds it lost and
    // moves to the reconnect state; the tests stay in the game.
    void Tick()
    {
        m_pClient->m_lastLogicPassMs = g_nowMs;
        m_pClient->UpdateGame();
        m_pClient->SetState(Client::CLIENT_STATE_GAME);
    }

    // The friend names, then the ignore names, in list order.
    std::string Lists() const
    {
        const tidemark::SocialLists& lists = m_pClient->GetSocialLists();
        std::string text = "friends";
        for (int32_t i = 0; i < lists.GetFriendList().GetCount(); ++i) {
            text += " " + std::string(lists.GetFriendList().GetEntryAt(i).m_name.GetDisplayName());
        }
        text += " ignores";
        for (int32_t i = 0; i < lists.GetIgnoreList().GetCount(); ++i) {
            text += " " + std::string(lists.GetIgnoreList().GetEntryAt(i).m_name.GetDisplayName());
        }
        return text + " state " + std::to_string(lists.GetLoadState());
    }

    WarningChannel::Sink m_previousSink = nullptr;
    RecordingConsole* m_pConsole = nullptr;
    std::unique_ptr<Client> m_pClient;
};

TEST_F(ClientChatTest, AddMessageKeepsEveryTypeAndMirrorsType99OnTheConsole)
{
    Client& c = *m_pClient;
    c.AddMessage(0, "", "Welcome.");
    c.AddMessage(Client::CHAT_TYPE_CONSOLE, "", "Build 7");
    c.AddMessage(3, "Bob", "hi");
    EXPECT_EQ(m_pConsole->m_lines, std::vector<std::string>{"2:Build 7"});
    const ChatHistory& history = c.GetChatHistory();
    ASSERT_EQ(history.GetTypeCount(0), 1);
    ASSERT_EQ(history.GetTypeCount(Client::CHAT_TYPE_CONSOLE), 1);
    const vmk::shared_ptr<ChatMessage>& pMessage = history.GetByTypeAndLine(3, 0);
    ASSERT_NE(pMessage, nullptr);
    EXPECT_EQ(pMessage->GetSender(), "Bob");
    EXPECT_EQ(pMessage->GetPlainText(), "hi");
    EXPECT_EQ(pMessage->GetChannelName(), "");
}

TEST_F(ClientChatTest, ListMessagesReplaceTheListsAndTheChatChecksFollowThem)
{
    Client& c = *m_pClient;
    c.AddMessage(3, "Bob", "hi");
    c.AddMessage(3, "Pest", "buy gold");
    vmk::shared_ptr<ChatMessage> pBob = c.GetChatHistory().GetByTypeAndLine(3, 1);
    vmk::shared_ptr<ChatMessage> pPest = c.GetChatHistory().GetByTypeAndLine(3, 0);
    // The answers are cached until a list message clears them.
    EXPECT_FALSE(pBob->IsFromFriend());
    EXPECT_FALSE(pPest->IsFromListedName());

    Apply(K::SetFriendListState, {});
    EXPECT_EQ(c.GetSocialLists().GetLoadState(), tidemark::SocialLists::LOAD_PENDING);
    Apply(K::UpdateFriendList, ListWriter().Friend("Bob", 0).m_bytes);
    Apply(K::UpdateIgnoreList, ListWriter().Ignore("Pest").m_bytes);
    EXPECT_EQ(Lists(), "friends Bob ignores Pest state 2");
    EXPECT_TRUE(pBob->IsFromFriend());
    EXPECT_TRUE(pPest->IsFromListedName());
    EXPECT_FALSE(pBob->IsFromListedName());
    EXPECT_TRUE(g_warnings.empty());
}

// A list message cut anywhere, or naming nobody, is dropped with one warning
// (the decoder's text) and the lists stay as they were.
TEST_F(ClientChatTest, BadListMessagesKeepTheOldListsAndWarnOnce)
{
    Apply(K::UpdateFriendList, ListWriter().Friend("Bob", 0).m_bytes);
    Apply(K::UpdateIgnoreList, ListWriter().Ignore("Pest").m_bytes);
    const std::string before = Lists();
    const int32_t stamp = m_pClient->m_friendListStamp;

    struct Row {
        K kind;
        Bytes whole;
    };
    const Row rows[] = {
        // One entry each: every cut ends inside it.
        {K::UpdateFriendList, ListWriter().Friend("Ann", 12).m_bytes},
        {K::UpdateIgnoreList, ListWriter().Ignore("Ann").m_bytes},
    };
    for (const Row& row : rows) {
        for (size_t cut = 1; cut < row.whole.size(); ++cut) {
            g_warnings.clear();
            Apply(row.kind, Bytes(row.whole.begin(), row.whole.begin() + long(cut)));
            EXPECT_EQ(Lists(), before) << int(row.kind) << " cut at " << cut;
            ASSERT_EQ(g_warnings.size(), 1u) << int(row.kind) << " cut at " << cut;
            const std::string prefix = "kind " + std::to_string(int(row.kind)) + " (length " + std::to_string(cut);
            EXPECT_EQ(g_warnings[0].rfind(prefix, 0), 0u) << g_warnings[0];
        }
    }
    g_warnings.clear();
    Apply(K::UpdateFriendList, ListWriter().Friend("", 0).m_bytes);
    Apply(K::UpdateIgnoreList, ListWriter().Ignore("").m_bytes);
    EXPECT_EQ(Lists(), before);
    ASSERT_EQ(g_warnings.size(), 2u);
    EXPECT_NE(g_warnings[0].find("Name is invalid"), std::string::npos) << g_warnings[0];
    EXPECT_NE(g_warnings[1].find("Name is not valid"), std::string::npos) << g_warnings[1];
    EXPECT_EQ(m_pClient->m_friendListStamp, stamp);
}

// A friend who logs in is announced by the in-game tick once five whole
// seconds have passed; a login completion empties the lists.
TEST_F(ClientChatTest, TheInGameTickAnnouncesFriendsAndALoginEmptiesTheLists)
{
    Client& c = *m_pClient;
    Apply(K::UpdateFriendList, ListWriter().Friend("Bob", 0).m_bytes);
    Apply(K::UpdateFriendList, ListWriter().Friend("Bob", 301).m_bytes);
    Tick();
    EXPECT_EQ(c.GetChatHistory().GetTypeCount(tidemark::SocialLists::CHAT_TYPE_LOGIN_NOTICE), 0);
    g_nowMs += 6000;
    Tick();
    ASSERT_EQ(c.GetChatHistory().GetTypeCount(tidemark::SocialLists::CHAT_TYPE_LOGIN_NOTICE), 1);
    EXPECT_EQ(c.GetChatHistory().GetByTypeAndLine(tidemark::SocialLists::CHAT_TYPE_LOGIN_NOTICE, 0)->GetPlainText(),
              "Bob has logged in.");
    Tick();
    EXPECT_EQ(c.GetChatHistory().GetTypeCount(tidemark::SocialLists::CHAT_TYPE_LOGIN_NOTICE), 1) << "shown once";

    Apply(K::UpdateIgnoreList, ListWriter().Ignore("Pest").m_bytes);
    c.CompleteLogin();
    EXPECT_EQ(Lists(), "friends ignores state 0");
}

} // namespace
} // namespace zun
