// The session, system and trading messages applied to a client with no
// connection (the handlers' own behaviour), and the in-game tick's part
// that feeds them.

#include "libs/codec/Crc32.h"
#include "platform/uikit/openurl/SystemURLOpener.h"
#include "libs/tidemark/quorl3/statics/ClientStatics.h"
#include "projects/etclient/highlighting/HighlightManager.h"
#include "projects/etclient/session/ServerMessageKind.h"
#include "projects/etclient/session/ServerMessageWarning.h"
#include "projects/etclient/tests/ClientTestSupport.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zun {
namespace {

using Bytes = std::vector<uint8_t>;
using client_test::g_nowMs;

std::vector<std::string> g_warnings;
std::vector<std::string> g_webLog;

// Sends both channels' lines to the test.
class WarningCapture {
public:
    WarningCapture()
    {
        g_warnings.clear();
        g_webLog.clear();
        m_previousWarnings = g_serverMessageWarnings.SetSink([](const char* line) { g_warnings.push_back(line); });
        m_previousWebLog = g_webAddressLog.SetSink([](const char* line) { g_webLog.push_back(line); });
    }
    ~WarningCapture()
    {
        g_serverMessageWarnings.SetSink(m_previousWarnings);
        g_webAddressLog.SetSink(m_previousWebLog);
    }

private:
    WarningChannel::Sink m_previousWarnings;
    WarningChannel::Sink m_previousWebLog;
};

class SessionTitle final : public TitleScreenService {
public:
    void SetLoginMessages(std::string_view line1, std::string_view line2, std::string_view line3) override
    {
        m_lines = {std::string(line1), std::string(line2), std::string(line3)};
        m_log += "lines ";
    }
    void ResetLoginScreen(bool clearCredentials) override { m_log += clearCredentials ? "reset-all " : "reset "; }
    void SetPage(int32_t page) override { m_page = page; }
    void SetWorldSwitchFlags() override { m_log += "switch-flags "; }

    std::vector<std::string> m_lines;
    int32_t m_page = -1;
    std::string m_log;
};

Bytes Text(const std::string& text)
{
    Bytes bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

void PutInt32(Bytes& bytes, uint32_t v)
{
    bytes.insert(bytes.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

void PutInt64(Bytes& bytes, uint64_t v)
{
    PutInt32(bytes, uint32_t(v >> 32));
    PutInt32(bytes, uint32_t(v));
}

Bytes SwitchWorldPayload(const std::string& host, uint16_t world, uint32_t flags)
{
    Bytes bytes = Text(host);
    bytes.insert(bytes.end(), {uint8_t(world >> 8), uint8_t(world)});
    PutInt32(bytes, flags);
    return bytes;
}

// Slot, then a 19-byte offer record.
Bytes StockSlotPayload(uint8_t slot, uint8_t first, uint16_t objectId, int32_t amount)
{
    Bytes bytes = {slot, first, uint8_t(objectId >> 8), uint8_t(objectId)};
    for (int i = 0; i < 4; ++i) {
        PutInt32(bytes, uint32_t(amount + i));
    }
    return bytes;
}

// Present flag 1, the server time, a list of one entry.
Bytes StockListPayload(int64_t serverTime)
{
    Bytes bytes = {1};
    PutInt64(bytes, uint64_t(serverTime));
    bytes.insert(bytes.end(), {0x12, 0x34, 1, 0, 1});
    const Bytes text1 = Text("Shield");
    const Bytes text2 = Text("Trader");
    bytes.insert(bytes.end(), text1.begin(), text1.end());
    bytes.insert(bytes.end(), text2.begin(), text2.end());
    bytes.insert(bytes.end(), {0x00, 0x2A});
    PutInt64(bytes, 99);
    PutInt32(bytes, 5);
    PutInt32(bytes, 6);
    return bytes;
}

Bytes IdentityPayload(bool matching)
{
    Bytes bytes;
    for (int i = 0; i < 24; ++i) {
        bytes.push_back(uint8_t(i * 7 + 1));
    }
    const uint32_t crc = Crc32(bytes.data(), bytes.size());
    PutInt32(bytes, matching ? crc : crc ^ 1);
    return bytes;
}

class SessionMessagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_nowMs = 5000000;
        Client::SetClock(&client_test::TestNowMs);
        ClientServices services;
        auto pTitle = vmk::make_unique<SessionTitle>();
        m_pTitle = pTitle.get();
        services.m_pTitleScreen = std::move(pTitle);
        // The logout's title screen would start the title song.
        services.m_pAudio = vmk::make_unique<AudioService>();
        m_pClient = std::make_unique<Client>(nullptr, std::move(services));
        m_pClient->SetState(Client::CLIENT_STATE_GAME);
        m_pClient->GetSession().SetLastLogicPassMs(g_nowMs);
        m_pClient->GetConfig().SetEnvironment(Client::ENVIRONMENT_LOCAL);
        m_pClient->GetConfig().SetHostAddress("old.example");
        m_pClient->GetConfig().SetWorldId(3);
        // An account folder for the highlight files, so that a save shows.
        m_pClient->SetDataFolder(FilePath(m_dataFolder.Path().c_str()));
        tidemark::g_accountFolderName = "77";
        platform::SetURLOpenerProgram("true");
        platform::TakeOpenedURLs();
    }
    void TearDown() override
    {
        platform::SetURLOpenerProgram(nullptr);
        m_pClient.reset();
        tidemark::g_accountFolderName.clear();
        Client::SetClock(nullptr);
    }

    bool Apply(int32_t kind, const Bytes& payload)
    {
        tidemark::ServerMessage message;
        message.m_kind = kind;
        if (!payload.empty()) {
            message.p = tidemark::CheckedPacket(payload.data(), payload.size());
        }
        const bool going = m_pClient->ApplyServerMessage(message);
        m_lastPos = message.p.GetPos();
        return going;
    }
    bool Apply(ServerMessageKind kind, const Bytes& payload) { return Apply(static_cast<int32_t>(kind), payload); }

    // What any of this file's messages may change, as text.
    std::string Snapshot() const
    {
        const Client& c = *m_pClient;
        std::string text = "state " + std::to_string(c.GetState()) + " reboot " +
                           std::to_string(c.GetSession().GetRebootCountdown()) + " misc " +
                           std::to_string(c.GetVariables().GetMiscStamp()) + " offers " +
                           std::to_string(c.GetStockMarket().GetOffersStamp()) + " list " +
                           std::to_string(c.GetStockMarket().GetListStamp()) + " has-list " +
                           std::to_string(c.GetStockMarketList() != nullptr) + " offset " +
                           std::to_string(c.GetSession().GetServerClockOffsetMs()) + " host " +
                           std::string(c.GetConfig().GetHostAddress()) + " world " +
                           std::to_string(c.GetConfig().GetWorldId()) + " title " + m_pTitle->m_log + " page " +
                           std::to_string(m_pTitle->m_page) + " unsaved highlights " +
                           std::to_string(UnsavedHighlights());
        for (int32_t slot = 0; slot < Client::STOCK_MARKET_SLOTS; ++slot) {
            text += " " + std::to_string(c.GetStockMarketOffer(slot).GetStatus());
        }
        return text;
    }

    // A persisted highlight change the next save writes; UnsavedHighlights
    // is 0 once it has been written.
    void ChangeHighlights()
    {
        HighlightManager& highlights = m_pClient->GetHighlightManager();
        highlights.SetChannel(int32_t(HighlightCategory::NPC_TYPE), 2, 1, 1, 0, HighlightFlags::PERSIST);
        highlights.AddNpcType(++m_highlightedType, 2, false);
    }
    int32_t UnsavedHighlights() const
    {
        return m_pClient->GetHighlightManager().GetSaveHandler().GetDirtyCount(int32_t(HighlightCategory::NPC_TYPE));
    }

    testing_support::TemporaryDirectory m_dataFolder;
    WarningCapture m_capture;
    SessionTitle* m_pTitle = nullptr;
    int32_t m_highlightedType = 100;
    std::unique_ptr<Client> m_pClient;
    uint64_t m_lastPos = 0;
};

TEST_F(SessionMessagesTest, ATruncatedPayloadOfEachKindChangesNothingAndWarns)
{
    using K = ServerMessageKind;
    struct Row {
        K kind;
        Bytes whole;
    };
    Bytes ping;
    PutInt32(ping, 1);
    PutInt32(ping, 2);
    const Row rows[] = {
        {K::IgnoredText, Text("hello")},
        {K::Ping, ping},
        {K::UpdateStockMarketSlot, StockSlotPayload(2, 0x0D, 5, 1)},
        {K::UpdateIdentityBlock, IdentityPayload(true)},
        {K::UpdateStockMarketList, StockListPayload(1000)},
        {K::LogoutWithReason, {1}},
        {K::SwitchWorld, SwitchWorldPayload("world2.example", 2, 0)},
        {K::SetRebootTimer, {0x00, 0x8A}},
        {K::OpenWebAddress, Text("https://www.example/news?id=1")},
    };
    for (const Row& row : rows) {
        for (size_t cut = 0; cut < row.whole.size(); ++cut) {
            const std::string before = Snapshot();
            g_warnings.clear();
            const Bytes payload(row.whole.begin(), row.whole.begin() + long(cut));
            EXPECT_TRUE(Apply(row.kind, payload)) << int(row.kind) << " cut at " << cut;
            EXPECT_EQ(Snapshot(), before) << int(row.kind) << " cut at " << cut;
            ASSERT_EQ(g_warnings.size(), 1u) << int(row.kind) << " cut at " << cut;
            const std::string expected = "kind " + std::to_string(int(row.kind)) + " (length " + std::to_string(cut);
            EXPECT_EQ(g_warnings[0].rfind(expected, 0), 0u) << g_warnings[0];
        }
    }
    EXPECT_TRUE(platform::TakeOpenedURLs().empty());
}

// The state-keeping kinds reach their handlers through the switch, and a
// handler's refusal becomes the one warning.
TEST_F(SessionMessagesTest, VariableAndFriendsChatKindsReachTheirHandlers)
{
    Client& c = *m_pClient;
    ASSERT_TRUE(Apply(ServerMessageKind::VarpSmall, {7 + 128, 0, 128 + 5}));
    EXPECT_EQ(c.GetVarpValues()[7], 5);
    EXPECT_TRUE(g_warnings.empty());

    ASSERT_TRUE(Apply(ServerMessageKind::VarpSmall, {7 + 128, 0}));
    EXPECT_EQ(c.GetVarpValues()[7], 5);
    ASSERT_EQ(g_warnings.size(), 1u);
    EXPECT_EQ(g_warnings[0].rfind("kind 57 (length 2", 0), 0u) << g_warnings[0];

    // A channel that ends early leaves none; an empty payload leaves it.
    g_warnings.clear();
    ASSERT_TRUE(Apply(ServerMessageKind::FriendsChatChannel, {1}));
    EXPECT_EQ(g_warnings.size(), 1u);
    ASSERT_TRUE(Apply(ServerMessageKind::FriendsChatChannel, {}));
    EXPECT_EQ(c.GetFriendsChat(), nullptr);
}

TEST_F(SessionMessagesTest, WarningsNameKindLengthAndPositionButNoPayload)
{
    // A text of the server's that must not reach the log.
    Bytes payload = StockSlotPayload(9, 0x01, 0x5345, 0x43524554);
    ASSERT_TRUE(Apply(ServerMessageKind::UpdateStockMarketSlot, payload));
    ASSERT_EQ(g_warnings.size(), 1u);
    EXPECT_EQ(g_warnings[0], "kind 35 (length 20, position 1): stock-market slot 9 outside 0 to 7; message dropped");
}

TEST_F(SessionMessagesTest, TheNoOpKindsAreTakenWithoutReadingTheirPayloads)
{
    const std::string before = Snapshot();
    for (const ServerMessageKind kind : {ServerMessageKind::NoOp15, ServerMessageKind::NoOp72}) {
        for (const Bytes& payload : {Bytes{}, Bytes{0xFF}, Bytes(300, 0xAB)}) {
            EXPECT_TRUE(Apply(kind, payload));
            EXPECT_EQ(m_lastPos, 0u);
        }
    }
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(g_warnings.empty());
}

TEST_F(SessionMessagesTest, LogoutEndsTheSessionOnTheTitleScreen)
{
    EXPECT_FALSE(Apply(ServerMessageKind::Logout, {}));
    EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_TITLE);
    EXPECT_TRUE(m_pTitle->m_lines.empty());
}

TEST_F(SessionMessagesTest, LogoutWithAReasonShowsItsLines)
{
    struct Row {
        uint8_t reason;
        int32_t page;
        std::vector<std::string> lines;
    };
    const Row rows[] = {
        {1, Client::TITLE_PAGE_MESSAGE_LINES, {"", "You were disconnected from the server.", ""}},
        {2,
         Client::TITLE_PAGE_MESSAGE_LINES,
         {"The game servers are currently being updated.", "Please wait a few minutes and try again.", ""}},
        {3, -1, {}},
        {0, -1, {}},
    };
    for (const Row& row : rows) {
        m_pClient->SetState(Client::CLIENT_STATE_GAME);
        m_pTitle->m_lines.clear();
        m_pTitle->m_page = -1;
        EXPECT_FALSE(Apply(ServerMessageKind::LogoutWithReason, {row.reason})) << int(row.reason);
        EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_TITLE) << int(row.reason);
        EXPECT_EQ(m_pTitle->m_page, row.page) << int(row.reason);
        EXPECT_EQ(m_pTitle->m_lines, row.lines) << int(row.reason);
    }
}

TEST_F(SessionMessagesTest, SwitchWorldLeavesForTheTitleStateWithTheNewWorld)
{
    m_pClient->SetState(Client::CLIENT_STATE_MAP_BUILD);
    m_pClient->GetLoading().SetMapBuildPhase(2);
    m_pClient->GetLoading().SetMapBuildRemaining1(7);
    m_pClient->GetLoading().SetMapBuildMaximum1(9);
    m_pClient->GetLoading().SetMapBuildRemaining2(3);
    m_pClient->GetLoading().SetMapBuildMaximum2(4);
    ChangeHighlights();
    ASSERT_EQ(UnsavedHighlights(), 1);
    EXPECT_FALSE(Apply(ServerMessageKind::SwitchWorld, SwitchWorldPayload("w12.example", 12, 0x21)));
    EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_WORLD_HOP_WAIT);
    EXPECT_EQ(m_pClient->GetConfig().GetHostAddress(), "w12.example");
    EXPECT_EQ(m_pClient->GetConfig().GetWorldId(), 12);
    EXPECT_EQ(m_pClient->GetConfig().GetWorldFlags(), 0x21);
    EXPECT_EQ(UnsavedHighlights(), 0) << "saved before leaving the world";
    EXPECT_EQ(m_pTitle->m_log, "switch-flags reset ");
    EXPECT_EQ(m_pClient->GetSession().GetWorldSwitchTimeMs(), g_nowMs);
    EXPECT_EQ(m_pClient->GetSession().GetStateChangeState(), Client::CLIENT_STATE_WORLD_HOP_WAIT);
    EXPECT_EQ(m_pClient->GetLoading().GetMapBuildPhase(), 0);
    EXPECT_EQ(m_pClient->GetLoading().GetMapBuildRemaining1(), 0);
    EXPECT_EQ(m_pClient->GetLoading().GetMapBuildMaximum1(), 1);
    EXPECT_EQ(m_pClient->GetLoading().GetMapBuildRemaining2(), 0);
    EXPECT_EQ(m_pClient->GetLoading().GetMapBuildMaximum2(), 1);

    // Already in state 45: the state's own steps are skipped, the world is
    // still replaced.
    g_nowMs += 1000;
    ChangeHighlights();
    EXPECT_FALSE(Apply(ServerMessageKind::SwitchWorld, SwitchWorldPayload("[::1]", 13, 0)));
    EXPECT_EQ(m_pClient->GetConfig().GetHostAddress(), "[::1]");
    EXPECT_EQ(m_pClient->GetConfig().GetWorldId(), 13);
    EXPECT_EQ(UnsavedHighlights(), 0);
    EXPECT_EQ(m_pTitle->m_log, "switch-flags reset ");
    EXPECT_EQ(m_pClient->GetSession().GetWorldSwitchTimeMs(), g_nowMs - 1000);
    EXPECT_TRUE(g_warnings.empty());
}

TEST_F(SessionMessagesTest, SwitchWorldToAHostOrPortsThatCannotBeUsedLogsOutWithAWarning)
{
    struct Row {
        const char* name;
        std::string host;
        uint16_t world;
    };
    const Row rows[] = {
        {"empty", "", 5},
        {"port added", "evil.example:80", 5},
        {"path", "evil.example/x", 5},
        {"user", "me@evil.example", 5},
        {"control character", "w1.example\n", 5},
        {"space", "w1 .example", 5},
        {"option-like", "-oProxy", 5},
        {"too long", std::string(254, 'a'), 5},
        {"bracket unclosed", "[::1", 5},
        {"bracket with letters", "[evil]", 5},
        {"world beyond the ports", "w1.example", 15536},
    };
    for (const Row& row : rows) {
        m_pClient->SetState(Client::CLIENT_STATE_GAME);
        g_warnings.clear();
        EXPECT_FALSE(Apply(ServerMessageKind::SwitchWorld, SwitchWorldPayload(row.host, row.world, 0))) << row.name;
        EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_TITLE) << row.name;
        EXPECT_EQ(m_pClient->GetConfig().GetHostAddress(), "old.example") << row.name;
        EXPECT_EQ(m_pClient->GetConfig().GetWorldId(), 3) << row.name;
        ASSERT_EQ(g_warnings.size(), 1u) << row.name;
        EXPECT_EQ(g_warnings[0].find("evil"), std::string::npos) << "the host is not logged: " << g_warnings[0];
    }
    // The largest world whose ports fit, and any world where they are fixed.
    EXPECT_FALSE(Apply(ServerMessageKind::SwitchWorld, SwitchWorldPayload("w1.example", 15535, 0)));
    EXPECT_EQ(m_pClient->GetConfig().GetWorldId(), 15535);
    m_pClient->GetConfig().SetEnvironment(Client::ENVIRONMENT_LIVE);
    EXPECT_FALSE(Apply(ServerMessageKind::SwitchWorld, SwitchWorldPayload("w1.example", 65535, 0)));
    EXPECT_EQ(m_pClient->GetConfig().GetWorldId(), 65535);
}

TEST_F(SessionMessagesTest, TheRebootTimerCountsTicksDownToOne)
{
    m_pClient->GetSession().SetConnectionLost(false);
    // 0x0002 with the low byte's 128 added: 2 seconds.
    EXPECT_TRUE(Apply(ServerMessageKind::SetRebootTimer, {0x00, 0x82}));
    EXPECT_EQ(m_pClient->GetSession().GetRebootCountdown(), 60);
    EXPECT_EQ(m_pClient->GetVariables().GetMiscStamp(), m_pClient->GetTickCount());
    EXPECT_TRUE(Apply(ServerMessageKind::SetRebootTimer, {0x01, 0x80}));
    EXPECT_EQ(m_pClient->GetSession().GetRebootCountdown(), 256 * 30);

    m_pClient->GetSession().SetRebootCountdown(2);
    // The ticks run without a connection: it is lost, and the client goes
    // to reconnect after the first; the countdown still stops at 1.
    m_pClient->UpdateGame();
    EXPECT_EQ(m_pClient->GetSession().GetRebootCountdown(), 1);
    m_pClient->UpdateGame();
    EXPECT_EQ(m_pClient->GetSession().GetRebootCountdown(), 1);
}

TEST_F(SessionMessagesTest, WebAddressesOfTheFourSchemesOpenAndAreLoggedWithoutTheirQuery)
{
    const std::string address = "https://www.example/account?session=SECRET#TOKEN";
    EXPECT_TRUE(Apply(ServerMessageKind::OpenWebAddress, Text(address)));
    const vmk::vector<vmk::string> opened = platform::TakeOpenedURLs();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(std::string(opened[0]), address);
    ASSERT_EQ(g_webLog.size(), 1u);
    EXPECT_EQ(g_webLog[0], "opening https://www.example/account");
    for (const char* other : {"http://a.example/", "itms://x", "itms-beta://y"}) {
        EXPECT_TRUE(Apply(ServerMessageKind::OpenWebAddress, Text(other)));
        EXPECT_EQ(platform::TakeOpenedURLs().size(), 1u) << other;
    }
    EXPECT_TRUE(g_warnings.empty());
}

TEST_F(SessionMessagesTest, OtherWebAddressesAreRefusedWithAWarning)
{
    const std::string rows[] = {
        "javascript:alert(1)",
        "file:///etc/passwd",
        "HTTPS://www.example/",
        " https://www.example/",
        "https://www.example/\x01?q=SECRET",
        "https://www.example/\x7f",
        "https://www.example/a\nb",
        "https://www.example/" + std::string(Client::MAX_WEB_ADDRESS_LENGTH, 'a'),
        "",
    };
    for (const std::string& address : rows) {
        g_warnings.clear();
        EXPECT_TRUE(Apply(ServerMessageKind::OpenWebAddress, Text(address))) << address;
        EXPECT_TRUE(platform::TakeOpenedURLs().empty()) << address;
        ASSERT_EQ(g_warnings.size(), 1u) << address;
        EXPECT_EQ(g_warnings[0].find("SECRET"), std::string::npos) << g_warnings[0];
        EXPECT_EQ(g_warnings[0].find('\n'), std::string::npos) << g_warnings[0];
    }
    EXPECT_TRUE(g_webLog.empty());
}

TEST_F(SessionMessagesTest, StockMarketSlots)
{
    EXPECT_TRUE(Apply(ServerMessageKind::UpdateStockMarketSlot, StockSlotPayload(7, 0x0D, 0x1234, 10)));
    const StockMarketOffer& offer = m_pClient->GetStockMarketOffer(7);
    EXPECT_EQ(offer.GetStatus(), 5);
    EXPECT_EQ(offer.GetType(), 1);
    EXPECT_EQ(offer.GetObjectId(), 0x1234);
    EXPECT_EQ(offer.GetAmount(3), 13);
    EXPECT_EQ(m_pClient->GetStockMarket().GetOffersStamp(), m_pClient->GetTickCount());

    // State 0 empties the slot and consumes the whole record, whatever it holds.
    EXPECT_TRUE(Apply(ServerMessageKind::UpdateStockMarketSlot, StockSlotPayload(7, 0x00, 0xFFFF, -1)));
    EXPECT_EQ(m_lastPos, 20u);
    EXPECT_EQ(m_pClient->GetStockMarketOffer(7).GetStatus(), 0);
    EXPECT_EQ(m_pClient->GetStockMarketOffer(7).GetType(), 1);
    EXPECT_EQ(m_pClient->GetStockMarketOffer(7).GetObjectId(), 0);
    EXPECT_TRUE(g_warnings.empty());

    // Slots 8 and up are not the client's: dropped, nothing written.
    for (const uint8_t slot : {uint8_t(8), uint8_t(255)}) {
        const std::string before = Snapshot();
        g_warnings.clear();
        EXPECT_TRUE(Apply(ServerMessageKind::UpdateStockMarketSlot, StockSlotPayload(slot, 0x0D, 1, 1)));
        EXPECT_EQ(Snapshot(), before);
        EXPECT_EQ(g_warnings.size(), 1u);
    }
}

TEST_F(SessionMessagesTest, TheStockMarketListSetsTheClockOffsetOrIsRemoved)
{
    EXPECT_TRUE(Apply(ServerMessageKind::UpdateStockMarketList, StockListPayload(1000)));
    ASSERT_NE(m_pClient->GetStockMarketList(), nullptr);
    ASSERT_EQ(m_pClient->GetStockMarketList()->Count(), 1);
    EXPECT_EQ(m_pClient->GetStockMarketList()->GetEntry(0)->GetText1(), "Shield");
    EXPECT_EQ(m_pClient->GetStockMarketList()->GetEntry(0)->GetListKey(), 0x1234);
    EXPECT_EQ(m_pClient->GetStockMarketList()->GetEntry(0)->GetWorld(), 42);
    EXPECT_EQ(m_pClient->GetSession().GetServerClockOffsetMs(), g_nowMs - 1000);

    g_nowMs += 500;
    m_pClient->GetStockMarket().SetListStamp(-1);
    EXPECT_TRUE(Apply(ServerMessageKind::UpdateStockMarketList, {0}));
    EXPECT_EQ(m_pClient->GetStockMarketList(), nullptr);
    EXPECT_EQ(m_pClient->GetSession().GetServerClockOffsetMs(), g_nowMs - 500 - 1000) << "the offset stays";
    EXPECT_EQ(m_pClient->GetStockMarket().GetListStamp(), m_pClient->GetTickCount());

    // A count beyond the bytes, or a server time whose offset does not fit
    // 64 bits: dropped, the list and offset as they were.
    ASSERT_TRUE(Apply(ServerMessageKind::UpdateStockMarketList, StockListPayload(1000)));
    Bytes lying = StockListPayload(7);
    lying[12] = 0xFF;
    for (const Bytes& payload : {lying, StockListPayload(INT64_MIN), StockListPayload(INT64_MIN + 1000)}) {
        const std::string before = Snapshot();
        g_warnings.clear();
        EXPECT_TRUE(Apply(ServerMessageKind::UpdateStockMarketList, payload));
        EXPECT_EQ(Snapshot(), before);
        EXPECT_EQ(g_warnings.size(), 1u);
    }
    EXPECT_TRUE(Apply(ServerMessageKind::UpdateStockMarketList, StockListPayload(INT64_MAX)));
    EXPECT_EQ(m_pClient->GetSession().GetServerClockOffsetMs(), g_nowMs - INT64_MAX);
}

TEST_F(SessionMessagesTest, AnIdentityBlockWithAWrongCheckValueIsIgnoredSilently)
{
    const std::string before = Snapshot();
    EXPECT_TRUE(Apply(ServerMessageKind::UpdateIdentityBlock, IdentityPayload(false)));
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(g_warnings.empty());
}

TEST_F(SessionMessagesTest, AnIdentityBlockWithItsCheckValueIsKept)
{
    const Bytes payload = IdentityPayload(true);
    EXPECT_TRUE(Apply(ServerMessageKind::UpdateIdentityBlock, payload));
    uint8_t uid[Client::UID_SIZE] = {};
    m_pClient->GetUidBlock(uid);
    EXPECT_EQ(Bytes(uid, uid + Client::UID_SIZE), Bytes(payload.begin(), payload.begin() + 24));
    EXPECT_TRUE(g_warnings.empty());
}

TEST_F(SessionMessagesTest, AKindBeyondTheTableLogsOut)
{
    for (const int32_t kind : {104, 255, -1}) {
        m_pClient->SetState(Client::CLIENT_STATE_GAME);
        EXPECT_TRUE(Apply(kind, {1, 2, 3})) << kind;
        EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_TITLE) << kind;
    }
}

TEST_F(SessionMessagesTest, ALostConnectionReconnectsUnlessALogoutWasAskedForOrTheClientWasAway)
{
    struct Row {
        const char* name;
        int32_t logoutCountdown;
        int64_t sinceLastPassMs;
        int32_t state;
    };
    const Row rows[] = {
        {"plain", 0, 0, Client::CLIENT_STATE_RECONNECT},
        {"just within the window", 0, Client::RECONNECT_WINDOW_MS, Client::CLIENT_STATE_RECONNECT},
        {"logout asked for", 5, 0, Client::CLIENT_STATE_TITLE},
        {"away too long", 0, Client::RECONNECT_WINDOW_MS + 1, Client::CLIENT_STATE_TITLE},
    };
    for (const Row& row : rows) {
        m_pClient->SetState(Client::CLIENT_STATE_GAME);
        m_pClient->GetSession().SetLogoutCountdown(row.logoutCountdown);
        m_pClient->GetSession().SetLastLogicPassMs(g_nowMs - row.sinceLastPassMs);
        // No connection at all counts as a lost one.
        m_pClient->UpdateGame();
        EXPECT_EQ(m_pClient->GetState(), row.state) << row.name;
    }
    // The flag set by whoever found the loss is handled first.
    m_pClient->SetState(Client::CLIENT_STATE_GAME);
    m_pClient->GetSession().SetLogoutCountdown(0);
    m_pClient->GetSession().SetLastLogicPassMs(g_nowMs);
    m_pClient->GetSession().SetConnectionLost(true);
    m_pClient->UpdateGame();
    EXPECT_FALSE(m_pClient->GetSession().IsConnectionLost());
    EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_RECONNECT);
    EXPECT_EQ(m_pClient->GetSession().GetReconnectStartMs(), g_nowMs);
}

} // namespace
} // namespace zun
