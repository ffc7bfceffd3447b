// The client script operations that act on the client object, run as
// scripts on a client's own script machine: switches, options, sounds, key
// states, player state and coordinates, the store and notifications, the
// window, camera, screenshots and account actions, the viewport values, the
// world list, parameters, the keyboard and haptics.

#include "libs/hal/render/CaptureRequestList.h"
#include "libs/tidemark/quorl3/client/platform/PlatformServices.h"
#include "libs/tidemark/quorl3/dash3d/World.h"
#include "libs/tidemark/sv2lib/util/IfType.h"
#include "libs/vmk/WarningChannel.h"
#include "projects/etclient/options/OptionStore.h"
#include "projects/etclient/options/TypedOption.h"
#include "projects/etclient/script/ClientOpRanges.h"
#include "projects/etclient/tests/ClientOpTestSupport.h"
#include "projects/etclient/tests/ClientTestSupport.h"
#include "projects/etclient/vars/ClientInvCache.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace zun::client_ops_test {
namespace {

using Ints = std::vector<int32_t>;

// Answers the inventory it was asked for as the object id.
class EchoInventories final : public InventoryCacheService {
public:
    int32_t GetObjId(int32_t inventory, int32_t slot) const override { return slot == 0 ? inventory : -1; }
    int32_t GetCount(int32_t inventory, int32_t slot) const override { return inventory == 7 ? slot * 10 : 0; }
    int32_t GetTotal(int32_t inventory, int32_t objectId) const override
    {
        return inventory == 7 && objectId == 995 ? 1234 : 0;
    }
};

std::vector<std::string> g_warnings;
void RecordWarning(const char* message)
{
    g_warnings.emplace_back(message);
}

class ClientOpsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        client_test::g_nowMs = 5000000;
        Client::SetClock(&client_test::TestNowMs);
        ClientServices services;
        auto pWorlds = vmk::make_unique<FakeWorldList>();
        m_pWorlds = pWorlds.get();
        services.m_pTitleScreen = std::move(pWorlds);
        services.m_pInventoryCache = vmk::make_unique<EchoInventories>();
        m_pClient = std::make_unique<Client>(nullptr, std::move(services));
        m_pClient->SetDataFolder(FilePath(m_folder.Path().c_str()));
        m_pClient->GetServices().m_pDeviceOptions->Recreate();
        m_pDriver = std::make_unique<ClientScriptDriver>(*m_pClient);
        tidemark::PlatformServices& platform = *tidemark::GetPlatformServices();
        m_pSavedWrapper = std::move(platform.m_pAuthLibWrapper);
        auto pWrapper = vmk::make_unique<RecordingWrapper>();
        m_pWrapper = pWrapper.get();
        platform.m_pAuthLibWrapper = std::move(pWrapper);
        g_warnings.clear();
        m_previousSink = GetClientOpWarnings().SetSink(&RecordWarning);
    }
    void TearDown() override
    {
        GetClientOpWarnings().SetSink(m_previousSink);
        tidemark::GetPlatformServices()->m_pAuthLibWrapper = std::move(m_pSavedWrapper);
        m_pDriver.reset();
        m_pClient.reset();
        Client::SetClock(nullptr);
    }
    void RemoveWrapper() { tidemark::GetPlatformServices()->m_pAuthLibWrapper = nullptr; }

    RunResult Run(const std::string& body) { return m_pDriver->Run(body); }
    OptionStoreService& Device() { return *m_pClient->GetServices().m_pDeviceOptions; }
    OptionStoreService& Game() { return *m_pClient->GetServices().m_pGameOptions; }
    ClientSwitches& Switches() { return m_pClient->GetSwitches(); }

    testing_support::TemporaryDirectory m_folder;
    std::unique_ptr<Client> m_pClient;
    std::unique_ptr<ClientScriptDriver> m_pDriver;
    FakeWorldList* m_pWorlds = nullptr;
    RecordingWrapper* m_pWrapper = nullptr;
    vmk::unique_ptr<tidemark::AuthLibWrapper> m_pSavedWrapper;
    WarningChannel::Sink m_previousSink = nullptr;
};

std::string PushInts(const Ints& values)
{
    std::string text;
    for (int32_t value : values) {
        text += " push_int " + std::to_string(value) + "\n";
    }
    return text;
}

// ---- 3000-3199: codes, switches and options ----

TEST_F(ClientOpsTest, CodesOutsideTheListsAreUnknown)
{
    for (int32_t code : {3000, 3099, 3114, 3189, 3216, 3319, 3320, 3331, 3503, 3703, 5100, 5400, 5600, 5700,
                         6300, 6503, 6517, 6531}) {
        const RunResult result = Run(" " + std::to_string(code));
        EXPECT_EQ(result.m_status, ScriptError::STATUS_UNKNOWN) << code;
    }
    EXPECT_EQ(Run(" 3211").m_status, 0);
    EXPECT_EQ(Run(" 3188").m_status, 0);
}

TEST_F(ClientOpsTest, MarkingFlagsAndSwitches)
{
    EXPECT_EQ(Run(PushInts({1}) + " 3120\n" + PushInts({1}) + " 3122").m_status, 0);
    EXPECT_EQ(Switches().m_playerMarks, 5);
    // Only 1 counts as set: 2 clears bit 2.
    Run(PushInts({2}) + " 3122");
    EXPECT_EQ(Switches().m_playerMarks, 1);
    Run(PushInts({1}) + " 3123\n 3124");
    EXPECT_EQ(Switches().m_playerMarks, 0);

    Run(PushInts({1}) + " 3127\n 3128\n" + PushInts({1}) + " 3110\n" + PushInts({7, 9}) + " 3129");
    EXPECT_EQ(Run(PushInts({1}) + " 3127\n 3128").m_ints, Ints({1}));
    EXPECT_EQ(Switches().m_touchInputHold, 1);
    EXPECT_EQ(Switches().m_scriptPairA, 7);
    EXPECT_EQ(Switches().m_scriptPairB, 9);
    Run(PushInts({44}) + " 3136");
    EXPECT_EQ(Switches().m_scriptMode, 3);
    EXPECT_EQ(Switches().m_scriptValue, 44);
    Run(" 3139");
    EXPECT_EQ(Switches().m_scriptMode, 1);
    EXPECT_EQ(Switches().m_scriptValue, 44);
}

TEST_F(ClientOpsTest, OperationsThatNeedAnObjectStopWithStatusOne)
{
    // No local player, no active component, no component 77: each ends the
    // script quietly.
    for (const std::string& body : {PushInts({5, 0}) + " 3101", std::string(" 3140"), PushInts({1, 2, 77}) + " 3108",
                                    PushInts({1, 2}) + " 3109", std::string(" 3308")}) {
        const RunResult result = Run(body + "\n push_int 99");
        EXPECT_EQ(result.m_status, ScriptError::STATUS_FAILED) << body;
        EXPECT_FALSE(result.m_reported) << body;
        EXPECT_TRUE(result.m_ints.empty() || result.m_ints.back() != 99) << body;
    }
}

TEST_F(ClientOpsTest, OptionsThroughTheirOwnChecks)
{
    Run(PushInts({-10}) + " 3133");
    EXPECT_EQ(Device().GetValue("FpsLimit", -1), 0);
    Run(PushInts({60}) + " 3133");
    EXPECT_EQ(Device().GetValue("FpsLimit", -1), 60);

    EXPECT_EQ(Run(PushInts({0}) + " 3146\n 3147").m_ints, Ints({1}));
    EXPECT_EQ(Run(PushInts({1}) + " 3146\n 3147").m_ints, Ints({0}));

    ASSERT_TRUE(Device().SetText("CachedUserName", "someone"));
    Run(PushInts({1}) + " 3143");
    EXPECT_TRUE(m_pClient->GetSession().IsUserNameRemembered());
    auto cachedName = [&] {
        const auto* pOption =
            dynamic_cast<const TypedOption<vmk::string>*>(Device().GetStore()->FindOption("CachedUserName"));
        return pOption != nullptr ? std::string(pOption->GetValue()) : std::string("?");
    };
    EXPECT_EQ(cachedName(), "someone");
    EXPECT_EQ(Run(PushInts({0}) + " 3143\n 3144").m_ints, Ints({0}));
    EXPECT_EQ(cachedName(), "");

    EXPECT_EQ(Run(PushInts({1}) + " 3112\n 3111").m_ints, Ints({1}));
    EXPECT_EQ(Run(PushInts({10}) + " 3185\n 3186").m_ints, Ints({25}));
    EXPECT_EQ(Run(PushInts({200}) + " 3185\n 3186").m_ints, Ints({90}));
}

TEST_F(ClientOpsTest, ScriptOptionsByNumberTryTheDeviceStoreFirst)
{
    const int32_t hoverBefore = Game().GetValue("HapticOnMinimenuEntryHover", -5);
    RunResult result = Run(PushInts({5, 30}) + " 3209\n" + PushInts({5}) + " 3210");
    EXPECT_EQ(result.m_status, 0);
    EXPECT_EQ(result.m_ints, Ints({30}));
    EXPECT_EQ(Device().GetValue("FpsLimit", -1), 30);
    EXPECT_EQ(Game().GetValue("HapticOnMinimenuEntryHover", -5), hoverBefore);

    result = Run(PushInts({7, 40}) + " 3209\n 3204");
    EXPECT_EQ(result.m_ints, Ints({40}));
    EXPECT_EQ(Game().GetValue("MidiVolume", -1), 40);

    result = Run(PushInts({20, 1}) + " 3209\n push_int 99");
    EXPECT_EQ(result.m_status, ScriptError::STATUS_FAILED);
    EXPECT_TRUE(result.m_reported);
    EXPECT_TRUE(result.m_ints.empty());

    result = Run(PushInts({20}) + " 3210\n push_int 99");
    EXPECT_EQ(result.m_status, ScriptError::STATUS_FAILED);
    EXPECT_TRUE(result.m_reported);
    EXPECT_EQ(result.m_ints, Ints({0}));

    result = Run(PushInts({20, 1}) + " 3212\n" + PushInts({20}) + " 3214\n" + PushInts({20}) + " 3215");
    EXPECT_EQ(result.m_status, 0);
    EXPECT_EQ(result.m_ints, Ints({0, 0}));
}

TEST_F(ClientOpsTest, SongsFollowTheVolumeRule)
{
    Game().SetValue("MidiVolume", 0);
    Run(PushInts({12}) + " 3201");
    EXPECT_EQ(m_pClient->GetSound().GetCurrentSong(), 12);
    // A later volume change does not start it from here; the same song
    // again changes nothing.
    Game().SetValue("MidiVolume", 50);
    Run(PushInts({12}) + " 3201");
    EXPECT_EQ(m_pClient->GetSound().GetCurrentSong(), 12);
    Run(PushInts({-1, 0}) + " 3202");
    EXPECT_FALSE(m_pClient->GetSound().IsJinglePlaying());
    Run(PushInts({-1}) + " 3201");
    EXPECT_EQ(m_pClient->GetSound().GetCurrentSong(), Client::SONG_NONE);
}

TEST_F(ClientOpsTest, KeyTablesOutsideTheirRangeReadZero)
{
    tidemark::TouchInputController& input = m_pClient->GetTouchInput();
    input.m_keyHeld[0] = 1;
    input.m_keyPressed[107] = 1;
    input.m_keyReleased[50] = 1;
    const RunResult result = Run(PushInts({0}) + " 3500\n" + PushInts({107}) + " 3501\n" + PushInts({50}) +
                                 " 3502\n" + PushInts({-1}) + " 3500\n" + PushInts({108}) + " 3501\n" +
                                 PushInts({50}) + " 3500");
    EXPECT_EQ(result.m_ints, Ints({1, 1, 1, 0, 0, 0}));
}

// ---- 3300-3399 ----

TEST_F(ClientOpsTest, CoordinatesAndInventories)
{
    struct Case {
        std::string body;
        Ints expected;
    } cases[] = {
        {PushInts({305419896}) + " 3309\n" + PushInts({305419896}) + " 3310\n" + PushInts({305419896}) + " 3311",
         {2257, 1, 5752}},
        {PushInts({-268435456}) + " 3310", {-1}},
        {PushInts({0, 3, 1, 2}) + " 3325", {268484610}},
        // Wraps: the sum leaves the int range without a fault.
        {PushInts({2147483647, 0, 0, 1}) + " 3325", {-2147483647 - 1}},
        {PushInts({93, 0}) + " 3313", {32861}},
        // inv + 32768 wraps rather than overflowing.
        {PushInts({2147483647, 0}) + " 3313", {-2147450881}},
        {PushInts({7, 3}) + " 3302\n" + PushInts({7, 995}) + " 3303\n" + PushInts({8, 1}) + " 3301", {30, 1234, -1}},
        {PushInts({-1}) + " 3305\n" + PushInts({25}) + " 3306\n" + PushInts({100000}) + " 3307", {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const RunResult result = Run(c.body);
        EXPECT_EQ(result.m_status, 0) << c.body;
        EXPECT_EQ(result.m_ints, c.expected) << c.body;
    }
    // The reads a panel makes most have handlers of their own: too few
    // values on the stack still stop the script with status 1.
    for (const char* code : {" 3301", " 3302", " 3303", " 3305", " 3306", " 3307"}) {
        const bool takesTwo = std::string(code) < " 3304";
        const RunResult result = Run((takesTwo ? PushInts({7}) : std::string()) + code);
        EXPECT_EQ(result.m_status, 1) << code;
        // A pop that cannot take both leaves the one value there.
        EXPECT_EQ(result.m_ints, takesTwo ? Ints({7}) : Ints()) << code;
    }
}

// Over the client's own store the slot reads keep the run's last inventory
// found: switching inventories, missing ones, slots outside and an
// inventory dropped and made again between runs all read as the store says.
TEST_F(ClientOpsTest, SlotReadsOverTheClientsOwnStore)
{
    auto pStore = vmk::make_unique<ClientInvCache>();
    ClientInvCache& store = *pStore;
    m_pClient->GetServices().m_pInventoryCache = std::move(pStore);
    store.SetSlot(7, 0, 995, 10);
    store.SetSlot(7, 2, 995, 5);
    store.SetSlot(8, 1, 4151, 1);
    const std::string panel = PushInts({7, 0}) + " 3301\n" + PushInts({7, 2}) + " 3302\n" + PushInts({8, 1}) +
                              " 3301\n" + PushInts({7, 3}) + " 3301\n" + PushInts({9, 0}) + " 3301\n" +
                              PushInts({7, -1}) + " 3302\n" + PushInts({7, 995}) + " 3303\n" + PushInts({8, 1}) +
                              " 3302";
    RunResult result = Run(panel);
    EXPECT_EQ(result.m_status, 0);
    EXPECT_EQ(result.m_ints, Ints({995, 5, 4151, -1, -1, 0, 15, 1}));
    // The same reads from two locals, as a panel's loop makes them (each
    // result dropped but the last two).
    std::string fromLocals = ".locals 2 0\n";
    for (const auto& [inventory, arg, code] : std::vector<std::tuple<int32_t, int32_t, const char*>>{
             {7, 0, "3301"}, {8, 1, "3301"}, {9, 0, "3302"}, {7, 995, "3303"}, {7, 2, "3302"}, {8, 1, "3301"}}) {
        fromLocals += PushInts({inventory}) + " pop_int_local 0\n" + PushInts({arg}) + " pop_int_local 1\n" +
                      " push_int_local 0\n push_int_local 1\n " + code + "\n pop_int_discard\n";
    }
    fromLocals += " push_int_local 0\n push_int_local 1\n 3302\n push_int_local 0\n push_int_local 1\n 3301";
    result = Run(fromLocals);
    EXPECT_EQ(result.m_status, 0);
    EXPECT_EQ(result.m_ints, Ints({1, 4151}));

    store.Remove(7);
    store.SetSlot(9, 0, 1, 2);
    store.SetSlot(7, 0, 11, 3);
    result = Run(panel);
    EXPECT_EQ(result.m_status, 0);
    EXPECT_EQ(result.m_ints, Ints({11, 0, 4151, -1, 1, 0, 0, 1}));

    // Another service in the store's place is asked itself.
    m_pClient->GetServices().m_pInventoryCache = vmk::make_unique<EchoInventories>();
    EXPECT_EQ(Run(PushInts({7, 3}) + " 3302\n" + PushInts({8, 0}) + " 3301").m_ints, Ints({30, 8}));
    EXPECT_EQ(Run(".locals 2 0\n" + PushInts({7}) + " pop_int_local 0\n" + PushInts({3}) +
                  " pop_int_local 1\n push_int_local 0\n push_int_local 1\n 3302")
                  .m_ints,
              Ints({30}));
}

TEST_F(ClientOpsTest, PlayerTileAndIdleTime)
{
    m_pClient->GetEntities().SetLocalPlayer(m_pClient->CreatePlayer(1));
    m_pClient->GetLocalPlayer()->m_fineX = 10 * 128 + 64;
    m_pClient->GetLocalPlayer()->m_fineZ = 20 * 128;
    m_pClient->GetBuildArea().SetMapBase(3200, 3100);
    m_pClient->SetCurrentLevel(2);
    EXPECT_EQ(Run(" 3308").m_ints, Ints({(2 << 28) + (3210 << 14) + 3120}));

    m_pClient->GetSession().SetRightsLevel(1);
    m_pClient->GetInput().SetLastInputTimeMs(-1);
    EXPECT_EQ(Run(" 3316\n 3328").m_ints, Ints({0, 300000}));
    m_pClient->GetSession().SetRightsLevel(2);
    EXPECT_EQ(Run(" 3316\n 3329\n 3328").m_ints, Ints({2, 300000}));
    client_test::g_nowMs += 1000;
    EXPECT_EQ(Run(" 3328").m_ints, Ints({299000}));
    client_test::g_nowMs += 400000;
    EXPECT_EQ(Run(" 3328").m_ints, Ints({0}));
}

// ---- The store and notifications ----

TEST_F(ClientOpsTest, StoreOperationsPushWhatTheWrapperAnswers)
{
    RunResult result = Run(PushInts({4, 0}) + " 3135\n" + PushInts({-2, 0}) + " 3135\n" + PushInts({-1, 0}) +
                           " 3135\n 3152\n 3150\n 3151\n 3158\n 3159\n 3160");
    EXPECT_EQ(result.m_status, 0);
    EXPECT_EQ(m_pWrapper->m_calls, std::vector<std::string>({"OpenStoreCategory -1"}));
    EXPECT_EQ(result.m_ints, Ints({1, 0, 0, 0, 0, 3}));

    result = Run(PushInts({2, 5}) + " 3168");
    EXPECT_EQ(result.m_strings, std::vector<std::string>({"2:5:name", "2:5:id", "2:5:type", "2:5:currency",
                                                          "2:5:micros", "2:5:intro", "2:5:price", "2:5:intromicros",
                                                          "2:5:trial"}));

    m_pWrapper->m_calls.clear();
    result = Run(PushInts({1, 60}) + " push_string \"Title\"\n push_string \"Body\"\n 3170");
    EXPECT_EQ(result.m_ints, Ints({41}));
    EXPECT_EQ(m_pWrapper->m_calls, std::vector<std::string>({"Notify Title Body 60"}));
}

TEST_F(ClientOpsTest, StoreOperationsKeepTheStackWithoutAWrapper)
{
    RemoveWrapper();
    // Each row: the body, the integers left, and whether the script ends
    // there (status 1, no report).
    struct Case {
        std::string body;
        Ints ints;
        bool stops;
    } cases[] = {
        {" 3134", {}, false},
        {PushInts({1, 1}) + " 3135", {}, false},
        {" 3145", {}, false},
        {" 3150", {}, true},
        {" 3152", {}, true},
        {" push_string \"id\"\n 3155", {}, true},
        {PushInts({1, 2}) + " 3157", {}, false},
        {" 3160", {}, true},
        {PushInts({1, 60}) + " push_string \"t\"\n push_string \"b\"\n 3170", {-1}, false},
        {PushInts({1, 2, 60}) + " push_string \"t\"\n push_string \"b\"\n push_string \"x\"\n 3171", {-1}, false},
        {PushInts({5}) + " 3172", {}, false},
        {PushInts({5}) + " 3173", {0}, false},
        {PushInts({5}) + " 3174", {}, false},
        {" 3175", {0}, false},
        {" 3176", {}, false},
        {" 3177", {}, true},
        {" push_string \"event\"\n 3178", {}, false},
    };
    for (const Case& c : cases) {
        const RunResult result = Run(c.body + "\n push_int 99");
        Ints expected = c.ints;
        if (!c.stops) {
            expected.push_back(99);
        }
        EXPECT_EQ(result.m_ints, expected) << c.body;
        EXPECT_EQ(result.m_status, c.stops ? ScriptError::STATUS_FAILED : 0) << c.body;
        EXPECT_FALSE(result.m_reported) << c.body;
        EXPECT_TRUE(result.m_strings.empty()) << c.body;
    }
}

// ---- Window, camera, screenshots and account actions ----

TEST_F(ClientOpsTest, WindowAndCameraValues)
{
    Run(PushInts({1000}) + " 5310");
    EXPECT_FLOAT_EQ(Switches().m_aspectRatio, 1.77778f);
    Run(PushInts({2000}) + " 5310");
    EXPECT_FLOAT_EQ(Switches().m_aspectRatio, 2.0f);

    const int32_t width = Device().GetValue("WindowWidth", -1);
    const int32_t height = Device().GetValue("WindowHeight", -1);
    Run(PushInts({0, 600}) + " 5311\n" + PushInts({800, 0}) + " 5311");
    EXPECT_EQ(Device().GetValue("WindowWidth", -1), width);
    EXPECT_EQ(Device().GetValue("WindowHeight", -1), height);

    const int32_t mode = Run(" 5306").m_ints.at(0);
    EXPECT_EQ(Run(PushInts({3}) + " 5307\n 5306\n 5308").m_ints, Ints({mode, mode}));

    EXPECT_EQ(Run(PushInts({500, 3000}) + " 5504\n 5505\n 5506").m_ints, Ints({500, 3000}));
    Switches().m_secondCameraMode = 1;
    EXPECT_EQ(Run(PushInts({200, 10}) + " 5504\n 5505").m_ints, Ints({500}));
    EXPECT_EQ(Run(PushInts({-5}) + " 5530\n 5531").m_ints, Ints({0}));
    Run(" 5630");
    EXPECT_EQ(m_pClient->GetSession().GetLogoutCountdown(), 250);
}

TEST_F(ClientOpsTest, ScreenshotRequestsAreCheckedAndOneAtATime)
{
    CaptureRequestList list;
    const std::string directory = m_folder.Path();
    {
        std::ofstream existing(directory + "/old.png");
        existing << "x";
    }
    auto request = [&](const std::string& dir, const std::string& name, int32_t mode) {
        return Run(" push_string \"" + dir + "\"\n push_string \"" + name + "\"\n" + PushInts({mode}) + " 5350");
    };
    request(directory, "../escape.png", 1);
    request(directory, "sub/shot.png", 1);
    request(directory, "old.png", 1);
    request(directory + "/missing", "shot.png", 1);
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(g_warnings.size(), 3u);

    request(directory, "shot.png", 1);
    ASSERT_EQ(list.GetCount(), 1u);
    // A second request while the first is pending is refused.
    request(directory, "shot2.png", 1);
    const vmk::vector<vmk::string> paths = list.TakeAll();
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(std::string(paths[0]), directory + "/shot.png");

    // The delayed form: nothing until its timer, and nothing more is
    // taken meanwhile.
    request("", "later.png", 0);
    request(directory, "later.png", 0);
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST_F(ClientOpsTest, AccountActionCodesAndTheBoundedPoll)
{
    Run(" push_string \"steam\"\n push_string \"create\"\n 5631");
    Run(" push_string \"Google\"\n push_string \"link\"\n 5631");
    Run(" push_string \"apple\"\n push_string \"other\"\n 5631");
    EXPECT_EQ(m_pWrapper->m_calls, std::vector<std::string>({"StartAccountAction 1 10", "StartAccountAction 2 -1",
                                                             "StartAccountAction 0 8"}));
    // One timer however often it is started; a wrapper that never finishes
    // is polled a bounded number of times.
    const size_t timers = m_pClient->GetTimerCount();
    for (int32_t i = 0; i < 7000; ++i) {
        client_test::g_nowMs += 50;
        m_pClient->RunTimers();
    }
    EXPECT_LE(m_pWrapper->m_accountUpdates, 6000);
    EXPECT_GT(m_pWrapper->m_accountUpdates, 100);
    EXPECT_EQ(m_pClient->GetTimerCount(), timers - 1);
    EXPECT_EQ(g_warnings.size(), 1u);

    // A status of 20 ends the poll at once.
    m_pWrapper->m_accountUpdates = 0;
    m_pWrapper->m_accountStatus = 20;
    Run(" push_string \"quorl\"\n push_string \"link\"\n 5631\n 5632");
    client_test::g_nowMs += 50;
    m_pClient->RunTimers();
    client_test::g_nowMs += 50;
    m_pClient->RunTimers();
    EXPECT_EQ(m_pWrapper->m_accountUpdates, 1);
}

// ---- 6200-6230 ----

TEST_F(ClientOpsTest, ViewportZoomsAndLimits)
{
    const WorldViewState& view = m_pClient->GetWorldView();
    Run(PushInts({0, 256}) + " 6200");
    EXPECT_EQ(view.m_fovZoomShort, 128);
    EXPECT_EQ(view.m_fovZoomTall, 256);
    EXPECT_EQ(Run(" 6205").m_ints, Ints({0, 256}));
    // 2^-1 truncates to 0; a huge exponent is not a finite int: both 256.
    Run(PushInts({-2048, 2147483647}) + " 6200");
    EXPECT_EQ(view.m_fovZoomShort, 256);
    EXPECT_EQ(view.m_fovZoomTall, 256);

    EXPECT_EQ(Run(PushInts({0, 70000}) + " 6201\n 6204").m_ints, Ints({256, 4464}));
    EXPECT_EQ(view.m_cameraZoomTall, 4464);
    EXPECT_EQ(Run(PushInts({65536, 0}) + " 6201\n 6204").m_ints, Ints({256, 320}));

    Run(PushInts({10, 5, 0, 0}) + " 6202");
    EXPECT_EQ(view.m_fovZoomMinTall, 10);
    EXPECT_EQ(view.m_fovZoomMaxWide, 10);
    EXPECT_EQ(view.m_fovRatioMin, 1);
    EXPECT_EQ(view.m_fovRatioMax, 32767);
    EXPECT_EQ(Run(" 6203").m_ints, Ints({-1, -1}));
}

TEST_F(ClientOpsTest, ViewportSizeIsFittedIntoTheWorldViewComponent)
{
    // A world-view component laid out in a canvas of 800 x 600.
    auto pView = vmk::make_shared<tidemark::IfType>(int32_t(9 << 16 | 1));
    pView->m_isNewFormat = true;
    pView->m_type = tidemark::IfTypes::LAYER;
    pView->m_contentType = Client::CONTENT_WORLD_VIEW;
    pView->m_width = 500;
    pView->m_height = 300;
    Client::ComponentList list = {pView};
    m_pClient->LayoutComponentList(list, -1, 800, 600, false, false);

    struct Case {
        const char* name;
        Ints limits; // zoom min, zoom max, ratio min, ratio max
        Ints size;
    };
    const std::vector<Case> cases = {
        {"no limits: the whole component", {1, 32767, 1, 32767}, {500, 300}},
        // Wide: ratio 300*512*256/(500*334) = 235 < 300; the zoom needed
        // (500*334*300/(300*512) = 326) is above 200: bars at the sides.
        {"too wide for the zoom: side bars", {1, 200, 300, 32767}, {306, 300}},
        // Tall enough at any zoom it needs: the whole component again.
        {"too wide, zoom allowed", {1, 32767, 300, 32767}, {500, 300}},
        // Ratio above 100 needs zoom 108, below the minimum 150: top and
        // bottom bars of 41.
        {"too tall for the zoom: top and bottom bars", {150, 32767, 1, 100}, {500, 218}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run(PushInts(c.limits) + " 6202");
        EXPECT_EQ(Run(" 6203").m_ints, c.size);
        // Measuring draws nothing and leaves the visibility maps alone.
        EXPECT_EQ(m_pClient->GetWorldView().m_visibilityWidth, 0);
    }

    // Once the component is gone there is no viewport to measure.
    list.clear();
    pView = nullptr;
    EXPECT_EQ(Run(" 6203").m_ints, Ints({-1, -1}));
}

TEST_F(ClientOpsTest, QualityAreaAndMinimumWidth)
{
    const int32_t quality = Device().GetValue("UIQuality", -1);
    Run(PushInts({-1}) + " 6213\n" + PushInts({3}) + " 6213");
    EXPECT_EQ(Device().GetValue("UIQuality", -1), quality);
    Run(PushInts({quality == 0 ? 1 : 0}) + " 6213");
    EXPECT_EQ(Device().GetValue("UIQuality", -1), quality == 0 ? 1 : 0);

    Switches().m_usableWidth = 801;
    Switches().m_usableHeight = 600;
    Switches().m_rightMargin = 3;
    EXPECT_EQ(Run(" 6220\n 6221\n 6222").m_ints, Ints({801, 600, 804}));

    Run(PushInts({100}) + " 6230");
    EXPECT_EQ(m_pClient->m_sWidMin, 765);
    Switches().m_resizeNeeded = 0;
    Run(PushInts({100}) + " 6230");
    EXPECT_EQ(Switches().m_resizeNeeded, 0);
    Switches().m_largeLayout = 1;
    Run(PushInts({100}) + " 6230");
    EXPECT_EQ(m_pClient->m_sWidMin, 894);
    EXPECT_EQ(Switches().m_resizeNeeded, 1);
}

// ---- World list, keyboard, haptics ----

TEST_F(ClientOpsTest, WorldListWalkAndLookUp)
{
    RunResult result = Run(" 6501");
    EXPECT_EQ(result.m_ints, Ints({-1, 0, 0, 0}));
    EXPECT_EQ(result.m_strings, std::vector<std::string>({"", ""}));

    m_pWorlds->m_worlds = {{1, 1, "-", 7, 500, "w1.example"}, {2, 0, "PvP", 3, -1, "w2.example"}};
    result = Run(" 6501\n 6502\n 6502");
    EXPECT_EQ(result.m_ints, Ints({1, 1, 7, 500, 2, 0, 3, -1, -1, 0, 0, 0}));
    EXPECT_EQ(result.m_strings, std::vector<std::string>({"-", "w1.example", "PvP", "w2.example", "", ""}));

    EXPECT_EQ(Run(PushInts({-1}) + " 6511\n" + PushInts({2}) + " 6511").m_ints, Ints({-1, 0, 0, 0, -1, 0, 0, 0}));
    EXPECT_EQ(Run(PushInts({2}) + " 6506").m_ints, Ints({2, 0, 3, -1}));

    // Population ascending: the offline world last.
    Run(PushInts({1, 0, -1, 0}) + " 6507");
    EXPECT_EQ(m_pWorlds->m_worlds[0].m_id, 1);
    EXPECT_EQ(m_pWorlds->m_worlds[1].m_id, 2);
    // Descending by id: only 1 counts as descending.
    Run(PushInts({0, 1, -1, 0}) + " 6507");
    EXPECT_EQ(m_pWorlds->m_worlds[0].m_id, 2);
    Run(PushInts({0, 2, -1, 0}) + " 6507");
    EXPECT_EQ(m_pWorlds->m_worlds[0].m_id, 1);
}

TEST_F(ClientOpsTest, NumericKeyboardTakesDigitsOnly)
{
    for (const std::string& text : {std::string(""), std::string("0042")}) {
        const RunResult result = Run(" push_string \"" + text + "\"\n 6523\n push_int 1");
        EXPECT_EQ(result.m_status, 0) << text;
        EXPECT_EQ(result.m_ints, Ints({1})) << text;
    }
    for (const std::string& text : {std::string("-1"), std::string("12a")}) {
        const RunResult result = Run(" push_string \"" + text + "\"\n 6523\n push_int 1");
        EXPECT_EQ(result.m_status, ScriptError::STATUS_FAILED) << text;
        EXPECT_FALSE(result.m_reported) << text;
        EXPECT_TRUE(result.m_ints.empty()) << text;
    }
}

TEST_F(ClientOpsTest, HapticPresetsOutsideTheRangeStopTheScript)
{
    EXPECT_EQ(Run(PushInts({3}) + " 6530\n push_int 1").m_ints, Ints({1}));
    for (int32_t preset : {-1, 7}) {
        const RunResult result = Run(PushInts({preset}) + " 6530\n push_int 1");
        EXPECT_EQ(result.m_status, ScriptError::STATUS_FAILED) << preset;
        EXPECT_TRUE(result.m_ints.empty()) << preset;
    }
    EXPECT_EQ(Run(" 6519\n 6527\n 6524").m_ints, Ints({8, 0, -100}));
}

} // namespace
} // namespace zun::client_ops_test
