// The client's chat: its entry point for chat messages, its chat history and
// friend and ignore lists, and the server's chat and social-list messages
// applied to a client without a connection.

#include "projects/etclient/session/ServerMessageKind.h"
#include "projects/etclient/session/ServerMessageWarning.h"
#include "libs/tidemark/quorl3/core/StringTools.h"
#include "projects/etclient/tests/ClientTestSupport.h"
#include "tests/support/gamepeer/PeerHuffman.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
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
        m_pClient = std::make_unique<Client>(nullptr, MakeServices());
        m_pClient->SetState(Client::CLIENT_STATE_GAME);
        m_pClient->GetSession().SetLastLogicPassMs(g_nowMs);
    }
    virtual ClientServices MakeServices()
    {
        ClientServices services;
        auto pConsole = vmk::make_unique<RecordingConsole>();
        m_pConsole = pConsole.get();
        services.m_pConsole = std::move(pConsole);
        services.m_pAudio = vmk::make_unique<AudioService>();
        return services;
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
        c.GetEntities().SetLocalPlayer(c.CreatePlayer(1));
        c.GetLocalPlayer()->m_displayName = name;
    }

    // One in-game tick. Without a connection the tick finds it lost and
    // moves to the reconnect state; the tests stay in the game.
    void Tick()
    {
        m_pClient->GetSession().SetLastLogicPassMs(g_nowMs);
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
    const int32_t stamp = m_pClient->GetChat().GetFriendListStamp();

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
    EXPECT_EQ(m_pClient->GetChat().GetFriendListStamp(), stamp);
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

// ---- The server's chat kinds ----

// A chat codec whose codes are not all one length: bytes 32 to 95 take 7
// bits, the others 9. The client decodes what the test server's own codec
// encodes.
std::vector<uint8_t> ChatCodeLengths()
{
    std::vector<uint8_t> lengths(256, 9);
    for (int b = 32; b < 96; ++b) {
        lengths[size_t(b)] = 7;
    }
    return lengths;
}

// Chat payloads, byte by byte; texts compressed by the test server's codec.
struct ChatWriter {
    explicit ChatWriter(const test::PeerHuffman& codec) : m_codec(codec) {}
    ChatWriter& U8(uint32_t v)
    {
        m_bytes.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    ChatWriter& U16(uint32_t v) { return U8(v >> 8).U8(v); }
    ChatWriter& U24(uint32_t v) { return U8(v >> 16).U16(v & 0xFFFF); }
    ChatWriter& I64(int64_t v)
    {
        const auto u = static_cast<uint64_t>(v);
        return U24(uint32_t(u >> 40)).U24(uint32_t(u >> 16) & 0xFFFFFF).U16(uint32_t(u & 0xFFFF));
    }
    ChatWriter& Str(const std::string& s)
    {
        m_bytes.insert(m_bytes.end(), s.begin(), s.end());
        return U8(0);
    }
    // Id high part, low part.
    ChatWriter& Id(uint64_t id) { return U16(uint32_t(id >> 32)).U24(uint32_t(id & 0xFFFFFF)); }
    ChatWriter& Text(const std::string& text)
    {
        const std::optional<std::vector<uint8_t>> stream = m_codec.Encode(std::vector<uint8_t>(text.begin(), text.end()));
        EXPECT_TRUE(stream.has_value()) << text;
        if (stream) {
            m_bytes.insert(m_bytes.end(), stream->begin(), stream->end());
        }
        return *this;
    }
    const test::PeerHuffman& m_codec;
    Bytes m_bytes;
};

// The clan channels there are, by slot (3 the guest channel).
class ClanEntities final : public EntityService {
public:
    bool GetClanChannelName(int32_t slot, vmk::string& name) override
    {
        const auto found = m_channels.find(slot);
        if (found == m_channels.end()) {
            return false;
        }
        name = found->second.c_str();
        return true;
    }
    std::map<int32_t, std::string> m_channels = {
        {zun::Client::GUEST_CLAN_SLOT, "Guests"}, {0, "Clan zero"}, {1, "Clan one"}};
};

class OptionFonts final : public FontService {
public:
    void SetPlayerOption(int32_t slot, std::string_view text, int32_t priority) override
    {
        m_options.push_back(std::to_string(slot) + ":" + std::string(text) + ":" + std::to_string(priority));
    }
    std::vector<std::string> m_options;
};

constexpr const char* TYPED = "hi <b>THERE. you";
constexpr const char* FIXED = "Hi <lt>b<gt>There. You";
constexpr const char* ESCAPED = "hi <lt>b<gt>THERE. you";

class ClientChatKindsTest : public ClientChatTest {
protected:
    void SetUp() override
    {
        ClientChatTest::SetUp();
        const std::vector<uint8_t> lengths = ChatCodeLengths();
        m_pClient->SetHuffman(game::Huffman(std::span<const uint8_t>(lengths)));
        Apply(K::UpdateIgnoreList, ListWriter().Ignore("Pest").m_bytes);
    }
    ClientServices MakeServices() override
    {
        ClientServices services = ClientChatTest::MakeServices();
        auto pEntities = vmk::make_unique<ClanEntities>();
        m_pEntities = pEntities.get();
        services.m_pEntities = std::move(pEntities);
        auto pFonts = vmk::make_unique<OptionFonts>();
        m_pFonts = pFonts.get();
        services.m_pFonts = std::move(pFonts);
        return services;
    }

    ChatWriter W() const { return ChatWriter(m_codec); }
    Bytes Private(const std::string& sender, uint64_t id, uint32_t crown, const std::string& text = TYPED) const
    {
        return W().Str(sender).Id(id).U8(crown).Text(text).m_bytes;
    }
    Bytes FriendsChat(const std::string& sender, uint64_t id, uint32_t crown) const
    {
        return W().Str(sender).I64(tidemark::NameToBase37("my chan")).Id(id).U8(crown).Text(TYPED).m_bytes;
    }
    Bytes Clan(uint32_t clanByte, const std::string& sender, uint64_t id, uint32_t crown) const
    {
        return W().U8(clanByte).Str(sender).Id(id).U8(crown).Text(TYPED).m_bytes;
    }
    Bytes ClanSystem(uint32_t clanByte, uint64_t id) const { return W().U8(clanByte).Id(id).Text(TYPED).m_bytes; }
    Bytes Echo(const std::string& recipient) const { return W().Str(recipient).Text(TYPED).m_bytes; }

    int32_t Count(int32_t type) const { return m_pClient->GetChatHistory().GetTypeCount(type); }
    // The newest message of a type as "sender|text|channel", or "none".
    std::string Newest(int32_t type) const
    {
        const vmk::shared_ptr<ChatMessage>& pMessage = m_pClient->GetChatHistory().GetByTypeAndLine(type, 0);
        if (pMessage == nullptr) {
            return "none";
        }
        return std::string(pMessage->GetSender()) + "|" + std::string(pMessage->GetPlainText()) + "|" +
               std::string(pMessage->GetChannelName());
    }

    test::PeerHuffman m_codec{ChatCodeLengths()};
    ClanEntities* m_pEntities = nullptr;
    OptionFonts* m_pFonts = nullptr;
};

TEST_F(ClientChatKindsTest, PlayerChatIsDecodedEscapedAndCaseFixedByKind)
{
    struct Row {
        K kind;
        Bytes payload;
        int32_t type;
        std::string expected;
    };
    const std::string fixed = FIXED;
    const std::string escaped = ESCAPED;
    const Row rows[] = {
        {K::PrivateMessage, Private("Bob", 1, 0), Client::CHAT_TYPE_PRIVATE, "Bob|" + fixed + "|"},
        // Crowns 1 and 2 are the moderator kind; each crown with an image
        // puts it before the name.
        {K::PrivateMessage, Private("Bob", 2, 1), Client::CHAT_TYPE_PRIVATE_MODERATOR, "<img=0>Bob|" + fixed + "|"},
        {K::PrivateMessage, Private("Bob", 3, 3), Client::CHAT_TYPE_PRIVATE, "<img=2>Bob|" + fixed + "|"},
        {K::FriendsChatMessage, FriendsChat("Bob", 4, 0), Client::CHAT_TYPE_FRIENDS_CHAT, "Bob|" + fixed + "|my_chan"},
        {K::ClanChannelMessage, Clan(0x80, "Bob", 5, 2), Client::CHAT_TYPE_GUEST_CLAN,
         "<img=1>Bob|" + escaped + "|Guests"},
        {K::ClanChannelMessage, Clan(1, "Bob", 6, 0), Client::CHAT_TYPE_CLAN, "Bob|" + escaped + "|Clan one"},
        // The server's own clan notices keep their tags and case.
        {K::ClanChannelSystemMessage, ClanSystem(0xFF, 7), Client::CHAT_TYPE_GUEST_CLAN_SYSTEM,
         std::string("|") + TYPED + "|Guests"},
        {K::ClanChannelSystemMessage, ClanSystem(0, 8), Client::CHAT_TYPE_CLAN_SYSTEM,
         std::string("|") + TYPED + "|Clan zero"},
        {K::PrivateMessageEcho, Echo("Ann"), Client::CHAT_TYPE_PRIVATE_ECHO, "Ann|" + fixed + "|"},
    };
    for (const Row& row : rows) {
        const int32_t before = Count(row.type);
        Apply(row.kind, row.payload);
        EXPECT_EQ(Count(row.type), before + 1) << int(row.kind);
        EXPECT_EQ(Newest(row.type), row.expected) << int(row.kind);
    }
    EXPECT_TRUE(g_warnings.empty()) << g_warnings.front();
}

// The four player kinds share one ring of the last 100 ids; the id is both
// parts together.
TEST_F(ClientChatKindsTest, RepeatedIdsAreDroppedWhileInTheLastHundred)
{
    const uint64_t id = uint64_t(7) << 32 | 0x123456;
    Apply(K::PrivateMessage, Private("Bob", id, 0));
    Apply(K::FriendsChatMessage, FriendsChat("Bob", id, 0));
    Apply(K::ClanChannelMessage, Clan(0, "Bob", id, 0));
    Apply(K::ClanChannelSystemMessage, ClanSystem(0, id));
    EXPECT_EQ(Count(Client::CHAT_TYPE_PRIVATE), 1);
    EXPECT_EQ(Count(Client::CHAT_TYPE_FRIENDS_CHAT), 0);
    EXPECT_EQ(Count(Client::CHAT_TYPE_CLAN), 0);
    EXPECT_EQ(Count(Client::CHAT_TYPE_CLAN_SYSTEM), 0);
    // The same low part under another high part is another message.
    Apply(K::FriendsChatMessage, FriendsChat("Bob", 0x123456, 0));
    EXPECT_EQ(Count(Client::CHAT_TYPE_FRIENDS_CHAT), 1);

    // 99 more ids keep it in the ring; the 100th pushes it out.
    for (uint64_t other = 1; other <= 98; ++other) {
        Apply(K::ClanChannelSystemMessage, ClanSystem(0, other));
    }
    Apply(K::PrivateMessage, Private("Bob", id, 0));
    EXPECT_EQ(Count(Client::CHAT_TYPE_PRIVATE), 1);
    Apply(K::ClanChannelSystemMessage, ClanSystem(0, 99));
    Apply(K::PrivateMessage, Private("Bob", id, 0));
    EXPECT_EQ(Count(Client::CHAT_TYPE_PRIVATE), 2);
}

// A message dropped for any other reason stores no id: a later copy is
// judged afresh.
TEST_F(ClientChatKindsTest, ADroppedMessageStoresNoId)
{
    Client& c = *m_pClient;
    c.GetChat().SetInChatRestrictedArea(true);
    Apply(K::PrivateMessage, Private("Bob", 1, 0));
    Apply(K::FriendsChatMessage, FriendsChat("Bob", 2, 0));
    EXPECT_EQ(Count(Client::CHAT_TYPE_PRIVATE) + Count(Client::CHAT_TYPE_FRIENDS_CHAT), 0);
    // The clan channels are not restricted.
    Apply(K::ClanChannelMessage, Clan(0, "Bob", 3, 0));
    EXPECT_EQ(Count(Client::CHAT_TYPE_CLAN), 1);
    c.GetChat().SetInChatRestrictedArea(false);
    Apply(K::PrivateMessage, Private("Bob", 1, 0));
    Apply(K::FriendsChatMessage, FriendsChat("Bob", 2, 0));
    EXPECT_EQ(Count(Client::CHAT_TYPE_PRIVATE) + Count(Client::CHAT_TYPE_FRIENDS_CHAT), 2);

    // An ignored sender and a clan slot without a channel.
    Apply(K::PrivateMessage, Private("Pest", 4, 0));
    Apply(K::ClanChannelMessage, Clan(2, "Bob", 5, 0));
    Apply(K::ClanChannelSystemMessage, ClanSystem(2, 6));
    EXPECT_EQ(Count(Client::CHAT_TYPE_PRIVATE), 1);
    EXPECT_EQ(Count(Client::CHAT_TYPE_CLAN), 1);
    EXPECT_EQ(Count(Client::CHAT_TYPE_CLAN_SYSTEM), 0);
    m_pEntities->m_channels[2] = "Clan two";
    Apply(K::PrivateMessage, Private("Bob", 4, 0));
    Apply(K::ClanChannelMessage, Clan(2, "Bob", 5, 0));
    Apply(K::ClanChannelSystemMessage, ClanSystem(2, 6));
    EXPECT_EQ(Count(Client::CHAT_TYPE_PRIVATE), 2);
    EXPECT_EQ(Count(Client::CHAT_TYPE_CLAN), 2);
    EXPECT_EQ(Count(Client::CHAT_TYPE_CLAN_SYSTEM), 1);
    EXPECT_TRUE(g_warnings.empty()) << g_warnings.front();
}

// Private messages from an ignored sender are dropped whatever the crown;
// channel messages only when the crown can be ignored (every crown but 2).
TEST_F(ClientChatKindsTest, IgnoredSendersDependOnTheKindAndTheCrown)
{
    struct Row {
        K kind;
        uint32_t crown;
        int32_t type;
        bool shown;
    };
    const Row rows[] = {
        {K::PrivateMessage, 0, Client::CHAT_TYPE_PRIVATE, false},
        {K::PrivateMessage, 2, Client::CHAT_TYPE_PRIVATE_MODERATOR, false},
        {K::FriendsChatMessage, 0, Client::CHAT_TYPE_FRIENDS_CHAT, false},
        {K::FriendsChatMessage, 2, Client::CHAT_TYPE_FRIENDS_CHAT, true},
        {K::ClanChannelMessage, 0, Client::CHAT_TYPE_CLAN, false},
        {K::ClanChannelMessage, 2, Client::CHAT_TYPE_CLAN, true},
    };
    uint64_t id = 100;
    for (const Row& row : rows) {
        ++id;
        // The ignore list matches names by their normalised key.
        const std::string sender = "pest";
        Bytes payload = row.kind == K::PrivateMessage       ? Private(sender, id, row.crown)
                        : row.kind == K::FriendsChatMessage ? FriendsChat(sender, id, row.crown)
                                                            : Clan(0, sender, id, row.crown);
        const int32_t before = Count(row.type);
        Apply(row.kind, payload);
        EXPECT_EQ(Count(row.type), before + (row.shown ? 1 : 0)) << int(row.kind) << " crown " << row.crown;
    }

    // Game messages: with name flag 1 the name is checked; any other flag
    // carries no name.
    Apply(K::GameMessage, W().U8(0).U8(1).Str("Pest").Str("You are challenged.").m_bytes);
    EXPECT_EQ(Count(0), 0);
    Apply(K::GameMessage, W().U8(0).U8(1).Str("Bob").Str("You are challenged.").m_bytes);
    EXPECT_EQ(Newest(0), "Bob|You are challenged.|");
    Apply(K::GameMessage, W().U16(0x8000 + 300).U8(0).Str("Welcome <b>back</b>").m_bytes);
    EXPECT_EQ(Newest(300), "|Welcome <b>back</b>|") << "plain text, as sent";
    Apply(K::GameMessage, W().U8(Client::CHAT_TYPE_CONSOLE).U8(2).Str("Pest").m_bytes);
    EXPECT_EQ(Newest(Client::CHAT_TYPE_CONSOLE), "|Pest|");
    EXPECT_EQ(m_pConsole->m_lines, std::vector<std::string>{"2:Pest"});
    EXPECT_TRUE(g_warnings.empty()) << g_warnings.front();
}

// A crown of 9 or more, or a clan byte without bit 7 above 2: the message is
// dropped with one warning and its id is not stored.
TEST_F(ClientChatKindsTest, CrownsAndClanSlotsOutsideTheirTablesAreRefused)
{
    struct Row {
        K kind;
        Bytes payload;
        const char* reason;
    };
    const Row rows[] = {
        {K::PrivateMessage, Private("Bob", 1, 9), "chat crown outside 0 to 8"},
        {K::FriendsChatMessage, FriendsChat("Bob", 1, 255), "chat crown outside 0 to 8"},
        {K::ClanChannelMessage, Clan(0, "Bob", 1, 9), "chat crown outside 0 to 8"},
        {K::ClanChannelMessage, Clan(3, "Bob", 1, 0), "clan slot outside 0 to 2"},
        {K::ClanChannelSystemMessage, ClanSystem(127, 1), "clan slot outside 0 to 2"},
    };
    const std::string before = std::string(m_pClient->GetChatHistory().DumpText());
    for (const Row& row : rows) {
        g_warnings.clear();
        Apply(row.kind, row.payload);
        ASSERT_EQ(g_warnings.size(), 1u) << int(row.kind);
        EXPECT_NE(g_warnings[0].find(row.reason), std::string::npos) << g_warnings[0];
    }
    EXPECT_EQ(std::string(m_pClient->GetChatHistory().DumpText()), before);
    Apply(K::PrivateMessage, Private("Bob", 1, 0));
    EXPECT_EQ(Count(Client::CHAT_TYPE_PRIVATE), 1) << "no id was stored";
}

TEST_F(ClientChatKindsTest, FiltersAndPlayerOptionsAreKept)
{
    Client& c = *m_pClient;
    // Filter 3 is sent plus 128, filter 1 negated.
    Apply(K::SetChatFilters, {128 + 5, 256 - 7});
    EXPECT_EQ(c.GetChat().GetChatFilter(0), 7);
    EXPECT_EQ(c.GetChat().GetChatFilter(2), 5);
    const std::pair<uint8_t, int32_t> filter2[] = {{0, 0}, {1, 1}, {2, 2}, {3, -1}, {255, -1}};
    for (const auto& [byte, stored] : filter2) {
        Apply(K::SetChatFilter2, {byte});
        EXPECT_EQ(c.GetChat().GetChatFilter(1), stored) << int(byte);
    }
    EXPECT_EQ(c.GetChat().GetChatFilter(0), 7);
    EXPECT_EQ(c.GetChat().GetChatFilter(2), 5);

    // Slot and priority are negated.
    Apply(K::SetPlayerOption, W().U8(256 - 3).Str("Follow").U8(256 - 1).m_bytes);
    Apply(K::SetPlayerOption, W().U8(0).Str("null").U8(0).m_bytes);
    EXPECT_EQ(m_pFonts->m_options, (std::vector<std::string>{"3:Follow:1", "0:null:0"}));
    EXPECT_TRUE(g_warnings.empty()) << g_warnings.front();
}

// Every chat kind cut at every length: one warning each, nothing changes,
// and the whole message is still taken afterwards (no id was stored).
TEST_F(ClientChatKindsTest, MessagesCutAtEveryLengthChangeNothing)
{
    Client& c = *m_pClient;
    struct Row {
        K kind;
        Bytes whole;
        int32_t type;
    };
    const Row rows[] = {
        {K::PrivateMessage, Private("Bob", 11, 0), Client::CHAT_TYPE_PRIVATE},
        {K::FriendsChatMessage, FriendsChat("Bob", 12, 0), Client::CHAT_TYPE_FRIENDS_CHAT},
        {K::ClanChannelMessage, Clan(1, "Bob", 13, 0), Client::CHAT_TYPE_CLAN},
        {K::ClanChannelSystemMessage, ClanSystem(0x80, 14), Client::CHAT_TYPE_GUEST_CLAN_SYSTEM},
        {K::PrivateMessageEcho, Echo("Ann"), Client::CHAT_TYPE_PRIVATE_ECHO},
        {K::GameMessage, W().U8(4).U8(1).Str("Bob").Str("Trade?").m_bytes, 4},
        {K::SetChatFilters, {128 + 1, 256 - 2}, -1},
        {K::SetChatFilter2, {1}, -1},
        {K::SetPlayerOption, W().U8(256 - 2).Str("Trade").U8(0).m_bytes, -1},
    };
    for (const Row& row : rows) {
        for (size_t cut = 0; cut < row.whole.size(); ++cut) {
            const std::string before = std::string(c.GetChatHistory().DumpText()) + " " +
                                       std::to_string(c.GetChat().GetChatFilter(0)) + std::to_string(c.GetChat().GetChatFilter(1)) +
                                       std::to_string(c.GetChat().GetChatFilter(2));
            g_warnings.clear();
            Apply(row.kind, Bytes(row.whole.begin(), row.whole.begin() + long(cut)));
            const std::string after = std::string(c.GetChatHistory().DumpText()) + " " +
                                      std::to_string(c.GetChat().GetChatFilter(0)) + std::to_string(c.GetChat().GetChatFilter(1)) +
                                      std::to_string(c.GetChat().GetChatFilter(2));
            EXPECT_EQ(after, before) << int(row.kind) << " cut at " << cut;
            ASSERT_EQ(g_warnings.size(), 1u) << int(row.kind) << " cut at " << cut;
            const std::string prefix = "kind " + std::to_string(int(row.kind)) + " (length " + std::to_string(cut);
            EXPECT_EQ(g_warnings[0].rfind(prefix, 0), 0u) << g_warnings[0];
        }
        g_warnings.clear();
        Apply(row.kind, row.whole);
        EXPECT_TRUE(g_warnings.empty()) << int(row.kind);
        if (row.type >= 0) {
            EXPECT_EQ(Count(row.type), 1) << int(row.kind);
        }
    }
    EXPECT_EQ(c.GetChat().GetChatFilter(0), 2);
    EXPECT_EQ(c.GetChat().GetChatFilter(1), 1);
    EXPECT_EQ(c.GetChat().GetChatFilter(2), 1);
    EXPECT_EQ(m_pFonts->m_options, std::vector<std::string>{"2:Trade:0"});
}

// Without the codec's table (before the loading stage) no chat text can be
// read: such messages are refused, not shown empty.
TEST_F(ClientChatKindsTest, WithoutATableChatTextIsRefused)
{
    m_pClient->SetHuffman(game::Huffman());
    Apply(K::PrivateMessage, Private("Bob", 1, 0));
    EXPECT_EQ(Count(Client::CHAT_TYPE_PRIVATE), 0);
    ASSERT_EQ(g_warnings.size(), 1u);
    EXPECT_NE(g_warnings[0].find("chat text cannot be decoded"), std::string::npos) << g_warnings[0];
}

} // namespace
} // namespace zun
