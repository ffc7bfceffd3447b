// The world list: the reply's parsing, the download over loopback HTTPS
// with its pauses after failures, applying a world, the orders, the world
// select's grid and taps.

#include "libs/hal/http/HTTPRequest.h"
#include "libs/tidemark/quorl3/client/platform/PlatformServices.h"
#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/tidemark/quorl3/render/ETRenderCore_LogicThread.h"
#include "libs/tidemark/sv2lib/configdecoder/ObjType.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/tests/ClientTestSupport.h"
#include "projects/etclient/titlescreen/TitleScreen.h"
#include "projects/etclient/titlescreen/WorldListFetch.h"
#include "projects/etclient/titlescreen/WorldListParser.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/TestCertificateAuthority.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using zun::Client;
using zun::TitleScreen;
using zun::WorldEntry;
using zun::WorldListParser;
using zun::client_test::g_nowMs;
using zun::testing_support::HttpTestRequest;
using zun::testing_support::HttpTestResponse;
using zun::testing_support::LoopbackHttpServer;
using zun::testing_support::TemporaryDirectory;
using zun::testing_support::TestCertificateAuthority;

struct World {
    uint16_t id;
    uint32_t flags;
    std::string host;
    std::string activity;
    uint8_t location;
    uint16_t players;
};

std::string Reply(const std::vector<World>& worlds, const std::string& trailing = "")
{
    std::string body = {0, 0, 0, 0};
    body.push_back(static_cast<char>(worlds.size() >> 8));
    body.push_back(static_cast<char>(worlds.size()));
    for (const World& w : worlds) {
        body.push_back(static_cast<char>(w.id >> 8));
        body.push_back(static_cast<char>(w.id));
        for (int shift = 24; shift >= 0; shift -= 8) {
            body.push_back(static_cast<char>(w.flags >> shift));
        }
        body += w.host;
        body.push_back('\0');
        body += w.activity;
        body.push_back('\0');
        body.push_back(static_cast<char>(w.location));
        body.push_back(static_cast<char>(w.players >> 8));
        body.push_back(static_cast<char>(w.players));
    }
    return body + trailing;
}

bool Parse(const std::string& body, WorldListParser::Entries& out)
{
    return WorldListParser::Parse(reinterpret_cast<const uint8_t*>(body.data()), body.size(), out);
}

std::string Str(const vmk::string& text)
{
    return std::string(text.data(), text.size());
}

TEST(WorldListParserTest, ReadsEveryFieldOfEachEntry)
{
    struct Case {
        const char* name;
        std::string body;
        size_t count;
    };
    const Case cases[] = {
        {"no entries", Reply({}), 0},
        {"trailing bytes ignored", Reply({{1, 0, "a", "b", 0, 5}}, "junk"), 1},
        {"two entries", Reply({{1, 0, "a", "b", 0, 5}, {2, 1, "c", "d", 3, 7}}), 2},
    };
    for (const Case& c : cases) {
        WorldListParser::Entries entries;
        ASSERT_TRUE(Parse(c.body, entries)) << c.name;
        EXPECT_EQ(entries.size(), c.count) << c.name;
    }

    WorldListParser::Entries entries;
    ASSERT_TRUE(Parse(Reply({{0xFFFF, 0x40000001, "", "", 255, 0xFFFF}, {7, 0, "w7.example", "Price \x80 5", 9, 300}}),
                      entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]->id, 65535);
    EXPECT_EQ(entries[0]->flags, 0x40000001);
    EXPECT_EQ(Str(entries[0]->host), "");
    EXPECT_EQ(Str(entries[0]->activity), "");
    EXPECT_EQ(entries[0]->location, 255);
    EXPECT_EQ(entries[0]->players, -1);
    EXPECT_EQ(entries[0]->listIndex, 0);
    EXPECT_EQ(entries[1]->id, 7);
    EXPECT_EQ(Str(entries[1]->host), "w7.example");
    EXPECT_EQ(Str(entries[1]->activity), "Price \xE2\x82\xAC 5") << "0x80 is the euro sign";
    EXPECT_EQ(entries[1]->location, 9);
    EXPECT_EQ(entries[1]->players, 300);
    EXPECT_EQ(entries[1]->listIndex, 1);
}

TEST(WorldListParserTest, AReplyCutAtAnyByteOrClaimingMoreEntriesIsRefusedWhole)
{
    const std::string whole = Reply({{1, 0, "w1.example", "Trade", 1, 10}, {2, 0, "w2.example", "", 2, 20}});
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        WorldListParser::Entries entries;
        EXPECT_FALSE(Parse(whole.substr(0, cut), entries)) << cut;
        EXPECT_TRUE(entries.empty()) << cut;
    }
    // A count the bytes cannot hold is refused before anything is made.
    std::string claims = Reply({});
    claims[4] = '\xFF';
    claims[5] = '\xFF';
    WorldListParser::Entries entries;
    EXPECT_FALSE(Parse(claims + std::string(100, '\0'), entries));
}

// ---- The client's side ----

class MapPlatform final : public zun::tidemark::PlatformServices {
public:
    const vmk::string& GetUserFolder() override { return m_folder; }
    vmk::shared_ptr<zun::tidemark::TextEntryTarget>& StartTextEntry(int32_t) override { return m_textEntry; }
    int32_t SpareIntQuery() override { return 0; }
    float SpareFloatQuery() override { return 0.0f; }
    void OpenStore() override {}
    void TitleScreenHook() override {}
    void SetInGame(bool) override {}
    void SetBool(std::string_view key, bool value) override
    {
        m_writes.push_back(std::string(key) + (value ? "=1" : "=0"));
    }
    void SetString(std::string_view, std::string_view) override {}
    void SetInteger(std::string_view, int32_t) override {}
    bool GetBool(std::string_view, bool defaultValue) override { return defaultValue; }
    vmk::string GetString(std::string_view, const vmk::string& defaultValue) override { return defaultValue; }
    int32_t GetInteger(std::string_view, int32_t defaultValue) override { return defaultValue; }
    void RemoveKey(std::string_view) override {}
    void SpareHook() override {}
    void CreateAuthLibWrapper(std::string_view, std::string_view, std::string_view) override {}
    bool OpenURL(std::string_view, int32_t) override { return true; }

    vmk::string m_folder = "/tmp";
    std::vector<std::string> m_writes;
};

class MapOptions final : public zun::OptionStoreService {
public:
    explicit MapOptions(std::map<std::string, int32_t>& values) : m_values(values) {}
    int32_t GetValue(std::string_view name, int32_t defaultValue) const override
    {
        const auto found = m_values.find(std::string(name));
        return found != m_values.end() ? found->second : defaultValue;
    }
    bool SetValue(std::string_view name, int32_t value) override
    {
        m_values[std::string(name)] = value;
        return true;
    }

private:
    std::map<std::string, int32_t>& m_values;
};

class WorldListTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_pDirectory = new TemporaryDirectory();
        TestCertificateAuthority authority;
        ASSERT_TRUE(authority.IsValid());
        ASSERT_TRUE(authority.WriteCertificate(*s_pDirectory / "ca.pem"));
        ASSERT_TRUE(authority.IssueServerCertificate("IP:127.0.0.1,DNS:localhost", *s_pDirectory / "server.pem",
                                                     *s_pDirectory / "server-key.pem"));
    }
    static void TearDownTestSuite()
    {
        delete s_pDirectory;
        s_pDirectory = nullptr;
    }

    void SetUp() override
    {
        zun::tidemark::ETRenderCore_LogicThread::Instance().RegisterLogicThread();
        zun::HTTPSettings settings;
        settings.m_caFile = (*s_pDirectory / "ca.pem").c_str();
        zun::HTTPRequest::ApplySettings(settings);
        m_pSavedPlatform = zun::tidemark::GetPlatformServices();
        m_pPlatform = vmk::make_shared<MapPlatform>();
        zun::tidemark::GetPlatformServices() = m_pPlatform;
        TitleScreen::ResetState();
        Client::SetClock(&zun::client_test::TestNowMs);
        zun::ClientServices services;
        services.m_pAudio = vmk::make_unique<zun::AudioService>();
        services.m_pDeviceOptions = vmk::make_unique<MapOptions>(m_options);
        m_pClient = std::make_unique<Client>(nullptr, std::move(services));
        m_pClient->SetState(Client::CLIENT_STATE_TITLE);
        m_previousSink = zun::g_worldListWarnings.SetSink([](const char* message) { s_warnings.emplace_back(message); });
        s_warnings.clear();
    }
    void TearDown() override
    {
        zun::g_worldListWarnings.SetSink(m_previousSink);
        m_pClient->Shutdown();
        m_pClient = nullptr;
        TitleScreen::ResetState();
        Client::SetClock(nullptr);
        zun::tidemark::GetPlatformServices() = m_pSavedPlatform;
        zun::HTTPRequest::ApplySettings({});
    }

    // Polls as the ticks do (the clock still) until the list arrives.
    bool PollUntilParsed(int maxPolls = 2000)
    {
        for (int i = 0; i < maxPolls; ++i) {
            if (m_pClient->UpdateWorldList()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    std::vector<int32_t> Ids() const
    {
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < TitleScreen::GetWorldCount(); ++i) {
            ids.push_back(TitleScreen::GetWorld(i)->id);
        }
        return ids;
    }
    static void Install(const std::vector<World>& worlds)
    {
        WorldListParser::Entries entries;
        ASSERT_TRUE(Parse(Reply(worlds), entries));
        TitleScreen::InstallWorldList(std::move(entries));
    }

    static TemporaryDirectory* s_pDirectory;
    static std::vector<std::string> s_warnings;
    zun::WarningChannel::Sink m_previousSink = nullptr;
    std::map<std::string, int32_t> m_options;
    vmk::shared_ptr<zun::tidemark::PlatformServices> m_pSavedPlatform;
    vmk::shared_ptr<MapPlatform> m_pPlatform;
    std::unique_ptr<Client> m_pClient;
};

TemporaryDirectory* WorldListTest::s_pDirectory = nullptr;
std::vector<std::string> WorldListTest::s_warnings;

TEST_F(WorldListTest, AFetchedListIsInstalledSortedOnceAndEachRefreshDownloadsAgain)
{
    LoopbackHttpServer server(*s_pDirectory / "server.pem", *s_pDirectory / "server-key.pem");
    const std::string body =
        Reply({{30, 0, "w30.example", "", 1, 5}, {2, 1, "w2.example", "", 2, 9}, {17, 0, "w17.example", "", 3, 1}});
    server.SetHandler("/slr.ws", [&](const HttpTestRequest&) {
        HttpTestResponse response;
        response.m_body = body;
        return response;
    });
    ASSERT_TRUE(server.Start());
    m_pClient->GetConfig().SetWorldListUrl((server.GetBaseUrl() + "/slr.ws?order=LPWM").c_str());

    EXPECT_FALSE(m_pClient->UpdateWorldList()) << "the first call only starts the download";
    ASSERT_TRUE(PollUntilParsed());
    EXPECT_EQ(Ids(), (std::vector<int32_t>{2, 17, 30}));
    EXPECT_EQ(server.GetRequests().at(0).QueryValue("order"), "LPWM");
    // The next call starts a new download.
    EXPECT_FALSE(m_pClient->UpdateWorldList());
    ASSERT_TRUE(PollUntilParsed());
    EXPECT_EQ(server.GetRequestCount(), 2u);
}

TEST_F(WorldListTest, FailuresKeepTheOldListAndRetryAfterADoublingPause)
{
    Install({{5, 0, "w5.example", "", 0, 1}});
    LoopbackHttpServer server(*s_pDirectory / "server.pem", *s_pDirectory / "server-key.pem");
    std::string body = Reply({{1, 0, "w1.example", "", 0, 1}});
    std::atomic<bool> cut{true};
    server.SetHandler("/slr.ws", [&](const HttpTestRequest&) {
        HttpTestResponse response;
        response.m_body = cut ? body.substr(0, body.size() - 1) : body;
        return response;
    });
    ASSERT_TRUE(server.Start());
    m_pClient->GetConfig().SetWorldListUrl((server.GetBaseUrl() + "/slr.ws").c_str());

    // Attempt after attempt, with the clock at a standstill between them:
    // pauses of 1, 2, 4, ... 30 s, never a request during a pause.
    const int64_t pauses[] = {1000, 2000, 4000, 8000, 16000, 30000, 30000};
    for (const int64_t pause : pauses) {
        const size_t before = server.GetRequestCount();
        EXPECT_FALSE(PollUntilParsed(150));
        ASSERT_EQ(server.GetRequestCount(), before + 1) << pause;
        EXPECT_EQ(Ids(), (std::vector<int32_t>{5})) << "a cut reply leaves the old list";
        g_nowMs += pause - 1;
        for (int i = 0; i < 5; ++i) {
            EXPECT_FALSE(m_pClient->UpdateWorldList());
        }
        EXPECT_EQ(server.GetRequestCount(), before + 1) << "no request during the pause of " << pause;
        g_nowMs += 1;
    }
    cut = false;
    ASSERT_TRUE(PollUntilParsed());
    EXPECT_EQ(Ids(), (std::vector<int32_t>{1}));
    EXPECT_FALSE(s_warnings.empty());
}

TEST_F(WorldListTest, OnlyHttpsOrThisMachineIsFetchedAndASlowReplyNeverHoldsTheTick)
{
    m_pClient->GetConfig().SetWorldListUrl("http://worlds.example/slr.ws");
    EXPECT_FALSE(m_pClient->UpdateWorldList());
    ASSERT_EQ(s_warnings.size(), 1u);

    LoopbackHttpServer server;
    server.AddStandardRoutes();
    ASSERT_TRUE(server.Start());
    m_pClient->GetConfig().SetWorldListUrl((server.GetBaseUrl() + "/slow?ms=3000").c_str());
    g_nowMs += 60000;
    // While the reply is held back, every call answers at once.
    for (int i = 0; i < 50; ++i) {
        EXPECT_FALSE(m_pClient->UpdateWorldList());
    }
    // Leaving the screen while it runs cancels it; the pool ends it.
    TitleScreen::ResetState();
}

TEST_F(WorldListTest, ApplyingAWorldSetsItsHostPortsMembersAndTheRememberedWorld)
{
    m_pClient->GetConfig().SetEnvironment(2);
    WorldEntry world;
    world.id = 302;
    world.flags = 0x1;
    world.host = "w302.example";
    ASSERT_TRUE(m_pClient->SetCurrentWorld(world));
    EXPECT_EQ(Str(m_pClient->GetConfig().GetHostAddress()), "w302.example");
    EXPECT_EQ(m_pClient->GetConfig().GetWorldId(), 302);
    EXPECT_EQ(m_pClient->GetConfig().GetContentPort1(), 40302);
    EXPECT_EQ(m_pClient->GetConfig().GetContentPort2(), 50302);
    EXPECT_EQ(m_pClient->GetSession().GetGameServerPort(), 40302);
    EXPECT_EQ(m_pClient->GetConfig().GetWorldFlags(), 0x1);
    EXPECT_TRUE(m_pClient->GetConfig().IsMembers());
    EXPECT_TRUE(zun::tidemark::ObjType::IsMembersWorld());
    EXPECT_EQ(m_pPlatform->m_writes, (std::vector<std::string>{"fhtagn=1"}));
    EXPECT_EQ(m_options["LastWorldId"], 302);

    // The same members flag writes nothing; the live environment's ports
    // are fixed.
    m_pClient->GetConfig().SetEnvironment(Client::ENVIRONMENT_LIVE);
    world.id = 9;
    ASSERT_TRUE(m_pClient->SetCurrentWorld(world));
    EXPECT_EQ(m_pPlatform->m_writes.size(), 1u);
    EXPECT_EQ(m_pClient->GetConfig().GetContentPort1(), 43594);
    EXPECT_EQ(m_pClient->GetConfig().GetContentPort2(), 443);
    EXPECT_EQ(m_options["LastWorldId"], 9);

    // A host or a port that cannot be used leaves the current world.
    m_pClient->GetConfig().SetEnvironment(2);
    struct Bad {
        const char* name;
        std::string host;
        int32_t id;
    };
    const Bad bad[] = {
        {"control character", "w1.example\n", 1}, {"port in the host", "w1.example:80", 1},
        {"empty", "", 1},                          {"no primary port", "w1.example", 25536},
    };
    for (const Bad& b : bad) {
        WorldEntry entry;
        entry.host = b.host.c_str();
        entry.id = b.id;
        EXPECT_FALSE(m_pClient->SetCurrentWorld(entry)) << b.name;
        EXPECT_EQ(m_pClient->GetConfig().GetWorldId(), 9) << b.name;
    }
    // From 15536 the second port does not exist: not used.
    WorldEntry high;
    high.host = "w.example";
    high.id = 15536;
    ASSERT_TRUE(m_pClient->SetCurrentWorld(high));
    EXPECT_EQ(m_pClient->GetConfig().GetContentPort1(), 55536);
    EXPECT_EQ(m_pClient->GetConfig().GetContentPort2(), 0);
}

TEST_F(WorldListTest, TheStartWorldIsTheDefaultOneElseTheLastOne)
{
    Install({{3, 0, "w3.example", "", 0, 1}, {4, 0, "w4.example", "", 0, 1}});
    TitleScreen& title = static_cast<TitleScreen&>(*m_pClient->GetServices().m_pTitleScreen);
    title.SelectStartWorld(*m_pClient, 4, 3);
    EXPECT_EQ(m_pClient->GetConfig().GetWorldId(), 4);
    title.SelectStartWorld(*m_pClient, 99, 3);
    EXPECT_EQ(m_pClient->GetConfig().GetWorldId(), 3);
    title.SelectStartWorld(*m_pClient, 99, 98);
    EXPECT_EQ(m_pClient->GetConfig().GetWorldId(), 3);
}

// ---- Orders ----

TEST_F(WorldListTest, TheColumnOrderPutsOfflineWorldsLastInBothDirections)
{
    Install({{3, 0, "a", "", 0, 0xFFFF}, {1, 1, "a", "", 0, 2000}, {2, 0, "a", "", 0, 0}, {4, 1, "a", "", 0, 50}});
    EXPECT_EQ(Ids(), (std::vector<int32_t>{1, 2, 3, 4}));
    struct Case {
        int32_t keys[4];
        int32_t directions[4];
        std::vector<int32_t> ids;
    };
    const Case cases[] = {
        {{1, 0, 2, 3}, {1, 1, 1, 1}, {2, 4, 1, 3}},
        {{1, 0, 2, 3}, {0, 1, 1, 1}, {1, 4, 2, 3}},
        {{2, 0, 1, 3}, {1, 1, 1, 1}, {3, 1, 2, 4}},
        {{2, 0, 1, 3}, {0, 1, 1, 1}, {4, 2, 1, 3}},
        {{3, 0, 1, 2}, {0, 1, 1, 1}, {1, 4, 2, 3}},
    };
    for (const Case& c : cases) {
        TitleScreen::SortWorldList(0, TitleScreen::GetWorldCount() - 1, c.keys, c.directions);
        EXPECT_EQ(Ids(), c.ids) << c.keys[0] << "/" << c.directions[0];
    }
}

TEST_F(WorldListTest, TheScriptSortKeepsNoActivityLastAndCopesWithAnyNumberOfEqualKeys)
{
    Install({{1, 0, "a", "-", 0, 1}, {2, 0, "a", "abcd", 0, 1}, {3, 0, "a", "abc", 0, 1}, {4, 0, "a", "b", 0, 1}});
    TitleScreen::SortWorlds(3, false, -1, false);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{3, 2, 4, 1}));
    TitleScreen::SortWorlds(3, true, -1, false);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{4, 2, 3, 1}));

    // Equal first keys fall back to the second.
    Install({{1, 0, "a", "", 5, 1}, {2, 0, "a", "", 5, 3}, {3, 0, "a", "", 4, 2}});
    TitleScreen::SortWorlds(2, false, 1, true);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{3, 2, 1}));

    // The largest list a reply can name, all on one key.
    std::vector<World> many(65535, World{7, 0, "", "", 1, 1});
    Install(many);
    TitleScreen::SortWorlds(2, false, -1, false);
    EXPECT_EQ(TitleScreen::GetWorldCount(), 65535);

    // Iteration.
    Install({{8, 0, "a", "", 0, 1}, {9, 0, "a", "", 0, 1}});
    ASSERT_NE(TitleScreen::FirstWorld(), nullptr);
    EXPECT_EQ(TitleScreen::NextWorld()->id, 9);
    EXPECT_EQ(TitleScreen::NextWorld(), nullptr);
    EXPECT_EQ(TitleScreen::NextWorld(), nullptr);
    Install({});
    EXPECT_EQ(TitleScreen::FirstWorld(), nullptr);
    EXPECT_EQ(TitleScreen::m_worldIterPos, 0);
}

// ---- World select ----

TEST(WorldGridTest, TheGridFitsTheListInAtMostSevenColumnsOfTwentyFour)
{
    struct Case {
        int32_t count;
        int32_t columns, rows, hGap, vGap, left, top, maxScroll;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0, 0},           {1, 1, 1, 5, 5, 338, 230, 0},     {24, 2, 12, 5, 5, 292, 98, 0},
        {100, 5, 20, 5, 4, 152, 12, 0},     {150, 7, 22, 5, 2, 59, 10, 0},    {168, 7, 24, 5, 0, 59, 12, 0},
        {169, 7, 24, 5, 0, 59, 12, 1},      {400, 7, 24, 5, 0, 59, 12, 10},
    };
    for (const Case& c : cases) {
        const TitleScreen::WorldGrid grid = TitleScreen::FitWorldGrid(c.count);
        EXPECT_EQ(grid.m_columns, c.columns) << c.count;
        EXPECT_EQ(grid.m_rows, c.rows) << c.count;
        EXPECT_EQ(grid.m_hGap, c.hGap) << c.count;
        EXPECT_EQ(grid.m_vGap, c.vGap) << c.count;
        EXPECT_EQ(grid.m_left, c.left) << c.count;
        EXPECT_EQ(grid.m_top, c.top) << c.count;
        EXPECT_EQ(grid.m_maxScroll, c.maxScroll) << c.count;
    }
}

TEST_F(WorldListTest, TheWorldSelectChoosesOnlyAHighlightedCellAndSortsByTheTappedHeader)
{
    Install({{1, 0, "w1.example", "", 0, 10}, {2, 0, "w2.example", "", 0, 0xFFFF}, {3, 0, "w3.example", "", 0, 1981},
             {4, 0x20000000, "w4.example", "PvP", 0, 1980}});
    for (int i = 0; i < 10; ++i) {
        TitleScreen::m_worldBacks.push_back(vmk::make_shared<zun::tidemark::Sprite32>(88, 19));
    }
    TitleScreen::m_originX = 0;
    TitleScreen::OpenWorldSelect();
    zun::tidemark::Pix2D surface;
    TitleScreen::FrameContext frame;
    const auto drawAt = [&](int32_t x, int32_t y) {
        TitleScreen::m_input.pointerX = x;
        TitleScreen::m_input.pointerY = y;
        TitleScreen::DrawWorldSelect(frame, surface);
    };
    const auto tap = [&](int32_t x, int32_t y) {
        TitleScreen::m_input.pointerX = x;
        TitleScreen::m_input.pointerY = y;
        TitleScreen::m_input.click = true;
        TitleScreen::UpdateWorldSelect(*m_pClient);
    };
    // 4 worlds: one column of 4 rows.
    const TitleScreen::WorldGrid grid = TitleScreen::FitWorldGrid(4);
    const auto cellY = [&](int32_t row) { return 23 + grid.m_top + row * (19 + grid.m_vGap) + 5; };
    const int32_t cellX = grid.m_left + 40;

    // A tap before any draw highlighted the cell chooses nothing.
    tap(cellX, cellY(0));
    EXPECT_TRUE(TitleScreen::m_worldSelectOpen);
    // "OFF" and "FULL" never highlight.
    struct Row {
        int32_t row;
        int32_t hovered;
    };
    for (const Row r : {Row{0, 0}, Row{1, -1}, Row{2, -1}, Row{3, 3}}) {
        drawAt(cellX, cellY(r.row));
        EXPECT_EQ(TitleScreen::m_hoveredWorld, r.hovered) << r.row;
    }
    tap(cellX, cellY(1));
    EXPECT_TRUE(TitleScreen::m_worldSelectOpen);

    // Players first, descending: players then world in their directions.
    tap(390 + 5, 10);
    EXPECT_EQ(TitleScreen::m_worldSortKeys[0], 1);
    EXPECT_EQ(TitleScreen::m_worldSortDirections[0], 0);
    EXPECT_EQ(TitleScreen::m_worldSortKeys[1], 0);
    EXPECT_EQ(TitleScreen::m_worldSortDirections[1], 1);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{3, 4, 1, 2}));

    drawAt(cellX, cellY(1));
    ASSERT_EQ(TitleScreen::m_hoveredWorld, 1);
    m_pClient->GetConfig().SetEnvironment(Client::ENVIRONMENT_LIVE);
    tap(cellX, cellY(1));
    EXPECT_FALSE(TitleScreen::m_worldSelectOpen);
    EXPECT_EQ(m_pClient->GetConfig().GetWorldId(), 4);
    EXPECT_EQ(Str(m_pClient->GetConfig().GetHostAddress()), "w4.example");

    // Cancel and Escape close.
    TitleScreen::OpenWorldSelect();
    tap(733, 10);
    EXPECT_FALSE(TitleScreen::m_worldSelectOpen);
    TitleScreen::OpenWorldSelect();
    TitleScreen::m_input.escape = true;
    TitleScreen::UpdateWorldSelect(*m_pClient);
    EXPECT_FALSE(TitleScreen::m_worldSelectOpen);
}

TEST_F(WorldListTest, AnEmptyListDrawsNoCellsAndDoesNotScroll)
{
    Install({});
    TitleScreen::m_worldBacks.push_back(vmk::make_shared<zun::tidemark::Sprite32>(88, 19));
    TitleScreen::m_rightArrow = nullptr;
    TitleScreen::OpenWorldSelect();
    zun::tidemark::Pix2D surface;
    TitleScreen::DrawWorldSelect(TitleScreen::FrameContext{}, surface);
    EXPECT_EQ(TitleScreen::m_hoveredWorld, -1);
    EXPECT_EQ(TitleScreen::m_worldGrid.m_maxScroll, 0);
    TitleScreen::m_input.right = true;
    TitleScreen::UpdateWorldSelect(*m_pClient);
    EXPECT_EQ(TitleScreen::m_worldGridScroll, 0);
    EXPECT_EQ(TitleScreen::GetWorldAtPointer(300, 200), -1);
}

} // namespace
