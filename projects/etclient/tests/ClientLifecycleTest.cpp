// The client's parts around its lifecycle: what applying the configuration
// sets up (recolour tables, sign-in wrapper and account login, interface
// quality, name lists, camera shakes), the terms acceptance, the world-list
// order, what Init wires (console input, logic thread, option handlers),
// the window requests of the fixed canvas and of "WindowTopmost", the
// software rasteriser of the in-game frame, the window resize and the
// top-level interface draw, the record setters and the order of Shutdown.

#include "libs/hal/input/InputBase.h"
#include "libs/tidemark/etrendercore/ETRenderCore.h"
#include "libs/tidemark/etrendercore/KVRPixToolkit.h"
#include "libs/tidemark/quorl3/client/input/InputHandler.h"
#include "libs/tidemark/quorl3/client/platform/PlatformServices.h"
#include "libs/tidemark/quorl3/client/platform/PlatformServices_iOS.h"
#include "libs/tidemark/quorl3/graphics/SoftwareRasteriser3D.h"
#include "libs/tidemark/quorl3/render/ETRenderCore_LogicThread.h"
#include "projects/etclient/session/AccountLogin.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/interfaces/IfType.h"
#include "projects/etclient/entities/PlayerRecolourTables.h"
#include "projects/etclient/entities/ReceivePlayerPositions.h"
#include "projects/etclient/tests/ClientTestSupport.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using zun::Client;
using zun::client_test::CallLog;

// The wrappers the platform services make while a test runs log here.
CallLog* g_pWrapperLog = nullptr;

class LoggingWrapper final : public zun::tidemark::AuthLibWrapper {
public:
    void RequestReview() override {}
    void RegisterForAnalytics() override { g_pWrapperLog->Add("analytics"); }
    void RequestAttributionConsent() override { g_pWrapperLog->Add("attribution"); }
    void RegisterForNotifications() override { g_pWrapperLog->Add("notifications"); }
};

vmk::unique_ptr<zun::tidemark::AuthLibWrapper> MakeLoggingWrapper(zun::tidemark::PlatformServices&,
                                                                  std::string_view first, std::string_view second,
                                                                  std::string_view address)
{
    g_pWrapperLog->Add("wrapper " + std::string(first) + " " + std::string(second) + " " + std::string(address));
    return vmk::make_unique<LoggingWrapper>();
}

// An option store over a map, logging what is set and hooked, and its end.
class MapOptions final : public zun::OptionStoreService {
public:
    MapOptions(CallLog& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    ~MapOptions() override { m_log.Add("~" + m_name); }
    int32_t GetValue(std::string_view name, int32_t defaultValue) const override
    {
        const auto found = m_values.find(std::string(name));
        return found != m_values.end() ? found->second : defaultValue;
    }
    bool SetValue(std::string_view name, int32_t value) override
    {
        m_log.Add(m_name + " " + std::string(name) + "=" + std::to_string(value));
        m_values[std::string(name)] = value;
        return true;
    }
    void HookClient(Client& client) override
    {
        m_log.Add(m_name + (client.GetToolkit() != nullptr ? " hooked" : " hooked-without-toolkit"));
    }
    void Recreate() override { m_log.Add(m_name + " recreated"); }
    bool OfferBlock(std::string_view name, const vmk::vector<uint8_t>& block) override
    {
        m_log.Add(m_name + " " + std::string(name) + " offered " + std::to_string(block.size()));
        const bool changed = m_blocks[std::string(name)] != block;
        m_blocks[std::string(name)] = block;
        return changed;
    }
    std::map<std::string, int32_t> m_values;
    std::map<std::string, vmk::vector<uint8_t>> m_blocks;

private:
    CallLog& m_log;
    std::string m_name;
};

class KeyRecorder final : public zun::tidemark::InputHandler {
public:
    explicit KeyRecorder(CallLog& log) : m_log(log) {}
    bool KeyDown(int32_t key, int64_t) override
    {
        m_log.Add("console-key-" + std::to_string(key));
        return true;
    }
    bool KeyPressed(int32_t, int64_t) override { return true; }
    bool KeyReleased(int32_t, int64_t) override { return true; }
    bool KeyTyped(uint16_t, int64_t) override { return true; }
    bool PointerPressed(int32_t, int32_t, int32_t, int32_t, int64_t) override { return true; }
    bool PointerReleased(int32_t, int32_t, int32_t, int32_t, int64_t) override { return true; }
    bool PointerDragged(int32_t, int32_t, int32_t, int64_t) override { return true; }
    bool PointerMoved(int32_t, int32_t, int64_t) override { return true; }
    bool PositionEvent(int32_t, int32_t, int64_t) override { return true; }
    bool ValueEventA(int32_t, int64_t) override { return true; }
    bool ValueEventB(int32_t, int64_t) override { return true; }
    void Reset() override {}

private:
    CallLog& m_log;
};

class KeyConsole final : public zun::ConsoleService {
public:
    explicit KeyConsole(CallLog& log) : m_log(log), m_handler(log) {}
    ~KeyConsole() override { m_log.Add("~console"); }
    zun::tidemark::InputHandler* GetInputHandler() override { return &m_handler; }

private:
    CallLog& m_log;
    KeyRecorder m_handler;
};

// Interfaces whose groups load when the test says, logging what is laid
// out.
class DrawingInterfaces final : public zun::InterfaceService {
public:
    explicit DrawingInterfaces(CallLog& log) : m_log(log) {}
    bool LoadGroup(Client&, int32_t interfaceId) override { return m_loaded.count(interfaceId) != 0; }
    void LayoutInterface(Client&, int32_t interfaceId, int32_t width, int32_t height) override
    {
        m_log.Add("layout " + std::to_string(interfaceId) + " " + std::to_string(width) + "x" +
                  std::to_string(height));
    }
    std::set<int32_t> m_loaded;

private:
    CallLog& m_log;
};

// Services that log their own end, for the order of Shutdown.
template <typename Service>
class Ending final : public Service {
public:
    Ending(CallLog& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    ~Ending() override { m_log.Add("~" + m_name); }

private:
    CallLog& m_log;
    std::string m_name;
};

class EndingFontTable final : public zun::MinimenuFontTable {
public:
    explicit EndingFontTable(CallLog& log) : m_log(log) {}
    ~EndingFontTable() override { m_log.Add("~font-table"); }

private:
    CallLog& m_log;
};

class ClientLifecycleTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_pWrapperLog = &m_log;
        zun::tidemark::PlatformServices_iOS::SetAuthLibWrapperFactory(&MakeLoggingWrapper);
        zun::tidemark::GetPlatformServices()->m_pAuthLibWrapper = nullptr;
        Client::SetClock(&zun::client_test::TestNowMs);

        zun::ClientServices services;
        auto pDevice = vmk::make_unique<MapOptions>(m_log, "device");
        auto pGame = vmk::make_unique<MapOptions>(m_log, "game");
        m_pDeviceOptions = pDevice.get();
        services.m_pDeviceOptions = std::move(pDevice);
        services.m_pGameOptions = std::move(pGame);
        services.m_pConsole = vmk::make_unique<KeyConsole>(m_log);
        services.m_pFonts = vmk::make_unique<Ending<zun::FontService>>(m_log, "fonts");
        services.m_pTitleScreen = vmk::make_unique<Ending<zun::TitleScreenService>>(m_log, "title");
        services.m_pAudio = vmk::make_unique<Ending<zun::AudioService>>(m_log, "audio");
        services.m_pPreferences = vmk::make_unique<Ending<zun::PreferencesFileService>>(m_log, "preferences");
        services.m_pScene = vmk::make_unique<Ending<zun::SceneService>>(m_log, "scene");
        services.m_pStages = vmk::make_unique<zun::client_test::NoContentStages>();
        auto pInterfaces = vmk::make_unique<DrawingInterfaces>(m_log);
        m_pInterfaces = pInterfaces.get();
        services.m_pInterfaces = std::move(pInterfaces);
        m_pClient = std::make_unique<Client>(nullptr, std::move(services));
        m_pClient->SetDataFolder(zun::FilePath(m_folder.Path().c_str()));
    }

    void TearDown() override
    {
        if (m_pClient != nullptr) {
            m_pClient->Quit();
            m_pClient->Shutdown();
            m_pClient = nullptr;
        }
        // The account login that held the wrapper is gone.
        zun::tidemark::GetPlatformServices()->m_pAuthLibWrapper = nullptr;
        zun::tidemark::PlatformServices_iOS::SetAuthLibWrapperFactory(nullptr);
        g_pWrapperLog = nullptr;
        Client::SetClock(nullptr);
    }

    void Init()
    {
        m_pClient->Init(m_input);
        m_log.m_calls.clear();
    }

    // The local environment's configuration, applied without a document.
    bool ApplyLocal()
    {
        m_pClient->GetConfig().SetEnvironment(Client::ENVIRONMENT_LOCAL);
        m_pClient->GetConfig().SetHostAddress("127.0.0.1");
        return m_pClient->ApplyConfig();
    }

    CallLog m_log;
    zun::testing_support::TemporaryDirectory m_folder;
    zun::InputBase m_input;
    MapOptions* m_pDeviceOptions = nullptr;
    DrawingInterfaces* m_pInterfaces = nullptr;
    std::unique_ptr<Client> m_pClient;
};

TEST_F(ClientLifecycleTest, ApplyingTheConfigurationInstallsTheRecolourTablesThatBoundAppearanceColours)
{
    Init();
    ASSERT_TRUE(ApplyLocal());
    using Tables = zun::PlayerRecolourTables;
    const Tables::Set& first = Tables::GetLive(0);
    const Tables::Set& second = Tables::GetLive(1);
    EXPECT_EQ(first.m_sources, (std::array<uint16_t, 5>{6798, 8741, 25238, 4626, 4550}));
    EXPECT_EQ(second.m_sources, (std::array<uint16_t, 5>{55232, 9104, 65535, 65535, 65535}));
    const size_t sizes[2][5] = {{25, 29, 29, 6, 13}, {25, 29, 0, 0, 0}};
    for (int32_t set = 0; set < 2; ++set) {
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(Tables::GetLive(set).m_palettes[i].size(), sizes[set][i]) << set << " " << i;
            EXPECT_EQ(Tables::GetLive(set).m_palettes[i], Tables::GetBuiltIn(set).m_palettes[i]);
        }
    }
    // Colours written as signed 16-bit values elsewhere: -31839, -14010.
    EXPECT_EQ(first.m_palettes[0][8], uint16_t(-31839));
    EXPECT_EQ(first.m_palettes[0][24], uint16_t(-14010));
    EXPECT_EQ(second.m_palettes[1][28], uint16_t(-14019));
    EXPECT_EQ(first.m_palettes[4][12], uint16_t(-17991));
    // A block may choose colour 24 for the first body part but only 5 for
    // the fourth.
    EXPECT_EQ(m_pClient->GetPlayerPositions().GetAppearanceContext().m_colourCounts,
              (zun::PlayerAppearance::Colours{25, 29, 29, 6, 13}));
}

TEST_F(ClientLifecycleTest, ApplyingTheConfigurationMakesTheSignInWrapperAndTheAccountLoginAroundIt)
{
    struct Case {
        const char* first;
        const char* second;
        int32_t storedTerms; // -2: the option is missing (answers -1)
        int32_t termsVersion;
        const char* expected;
    };
    const Case cases[] = {
        {"one", "two", 3, 3,
         "wrapper one two https://local.eldertide.example/l=en/a=0/ analytics attribution notifications"},
        {"one", "two", 4, 3,
         "wrapper one two https://local.eldertide.example/l=en/a=0/ analytics attribution notifications"},
        {"one", "two", 2, 3, "wrapper one two https://local.eldertide.example/l=en/a=0/"},
        {"one", "two", -2, 0, "wrapper one two https://local.eldertide.example/l=en/a=0/"},
        {"", "two", 3, 3, ""},
        {"one", "", 3, 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + "/" + c.second + " " + std::to_string(c.storedTerms));
        TearDown();
        SetUp();
        Init();
        if (c.storedTerms != -2) {
            m_pDeviceOptions->m_values["TermsAndPrivacy"] = c.storedTerms;
        }
        m_pClient->GetConfig().SetSignInService1(c.first);
        m_pClient->GetConfig().SetSignInService2(c.second);
        m_pClient->GetConfig().SetTermsVersion(c.termsVersion);
        ASSERT_TRUE(ApplyLocal());
        EXPECT_EQ(m_log.Joined(), c.expected);
        zun::tidemark::AuthLibWrapper* pWrapper = zun::tidemark::GetPlatformServices()->GetAuthLibWrapper();
        EXPECT_EQ(pWrapper != nullptr, *c.first != '\0' && *c.second != '\0');
        EXPECT_EQ(m_pClient->GetLoginManager().GetWrapper(), pWrapper);
    }
}

TEST_F(ClientLifecycleTest, ApplyingTheConfigurationSetsTheInterfaceQualityNameListsAndCameraShakes)
{
    Init();
    zun::tidemark::KVRPixToolkit& toolkit = *m_pClient->GetToolkit();
    toolkit.SetUIQuality(0);
    m_pClient->GetCamera().GetShakes()[3].m_active = true;
    m_pClient->GetCamera().GetShakes()[3].m_amplitude = 9;
    m_pClient->GetConfig().SetGameModeValue(-1);
    zun::tidemark::SocialLists* pBefore = &m_pClient->GetSocialLists();
    ASSERT_TRUE(ApplyLocal());

    // The option store lacks "UIQuality": its default, 2.
    EXPECT_EQ(toolkit.GetUIQuality(), 2);
    m_pDeviceOptions->m_values["UIQuality"] = 1;
    m_pClient->ApplyUIQuality();
    EXPECT_EQ(toolkit.GetUIQuality(), 1);

    zun::tidemark::SocialLists& lists = m_pClient->GetSocialLists();
    EXPECT_NE(&lists, pBefore);
    EXPECT_EQ(lists.GetNameRule(), -1);
    EXPECT_EQ(m_pClient->GetNameMode(), -1);
    EXPECT_EQ(lists.GetFriendList().GetCapacity(), 400);
    EXPECT_EQ(lists.GetIgnoreList().GetCapacity(), 400);
    EXPECT_EQ(lists.GetFriendList().GetCount(), 0);
    for (const Client::CameraShake& shake : m_pClient->GetCamera().GetShakes()) {
        EXPECT_FALSE(shake.m_active);
        EXPECT_EQ(shake.m_amplitude, 0);
    }
}

TEST_F(ClientLifecycleTest, AcceptingTheTermsRaisesTheOptionAndRegistersOnlyWhenItWasBelow)
{
    Init();
    m_pClient->GetConfig().SetSignInService1("one");
    m_pClient->GetConfig().SetSignInService2("two");
    m_pClient->GetConfig().SetTermsVersion(5);
    m_pDeviceOptions->m_values["TermsAndPrivacy"] = 2;
    ASSERT_TRUE(ApplyLocal());
    m_log.m_calls.clear();

    EXPECT_FALSE(m_pClient->IsTermsAccepted());
    m_pClient->AcceptTermsAndPrivacy();
    EXPECT_EQ(m_log.Joined(), "device TermsAndPrivacy=5 analytics attribution notifications");
    EXPECT_TRUE(m_pClient->IsTermsAccepted());

    // The stored version equals the current one: nothing changes or starts.
    m_log.m_calls.clear();
    m_pClient->AcceptTermsAndPrivacy();
    EXPECT_EQ(m_log.Joined(), "");

    // Without a wrapper only the option is raised.
    zun::tidemark::GetPlatformServices()->m_pAuthLibWrapper = nullptr;
    m_pClient->GetLoginManager().SetWrapper(nullptr);
    m_pClient->GetConfig().SetTermsVersion(6);
    m_pClient->AcceptTermsAndPrivacy();
    EXPECT_EQ(m_log.Joined(), "device TermsAndPrivacy=6");
}

TEST_F(ClientLifecycleTest, WorldsSortByIdWithTheCurrentWorldFirstWhenAsked)
{
    m_pClient->GetConfig().SetWorldId(7);
    struct Case {
        bool currentFirst;
        int32_t a;
        int32_t b;
        bool less;
    };
    const Case cases[] = {
        {false, 3, 7, true}, {false, 7, 3, false}, {false, 7, 7, false}, {true, 7, 3, true},
        {true, 3, 7, false}, {true, 3, 5, true},   {true, 5, 3, false},  {true, 7, 7, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_pClient->CompareWorldsForSort(c.currentFirst, c.a, c.b), c.less)
            << c.currentFirst << " " << c.a << " " << c.b;
    }
    // The list is the server's: the current world listed twice still sorts.
    std::vector<int32_t> ids = {9, 7, 1, 7, 12, 3, 7, 2, 8, 7, 4, 6, 11, 7, 5, 10, 7, 13, 14, 15, 7};
    std::sort(ids.begin(), ids.end(),
              [this](int32_t a, int32_t b) { return m_pClient->CompareWorldsForSort(true, a, b); });
    EXPECT_EQ(ids, (std::vector<int32_t>{7, 7, 7, 7, 7, 7, 7, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15}));
}

TEST_F(ClientLifecycleTest, InitGivesTheConsoleTheFirstLookAtInputRecordsTheLogicThreadAndHooksTheOptions)
{
    std::thread logic([this] {
        m_pClient->Init(m_input);
        EXPECT_TRUE(zun::tidemark::ETRenderCore_LogicThread::Instance().IsLogicThread());
    });
    logic.join();
    EXPECT_FALSE(zun::tidemark::ETRenderCore_LogicThread::Instance().IsLogicThread());
    // New device options and preferences first (the first canvas stores
    // its size in them); the device options' hooks, then new game options
    // with theirs, both after the drawing toolkit exists.
    EXPECT_EQ(m_log.Joined(), "device recreated device WindowWidth=765 device WindowHeight=503 device hooked game "
                              "recreated game hooked");
    zun::tidemark::ETRenderCore_LogicThread::Instance().RegisterLogicThread();

    m_log.m_calls.clear();
    m_pClient->GetInputListener().KeyPressed(42, 0);
    m_pClient->SetState(Client::CLIENT_STATE_TITLE);
    m_pClient->Tick();
    EXPECT_EQ(m_log.Joined(), "console-key-42");
}

TEST_F(ClientLifecycleTest, TheFixedCanvasAndTheTopmostOptionBecomeWindowRequests)
{
    zun::tidemark::ETRenderCore core(nullptr, 0);
    // A start-up scale of 0.5 points per pixel: two pixels per point.
    core.PublishWindowSize(800.0f, 600.0f, 0.5f);
    Init();
    zun::tidemark::ETFrameData& frame = core.GetLogicFrame();
    ASSERT_NE(frame.m_windowRequests & zun::tidemark::ETFrameData::REQUEST_CANVAS_SIZE, 0u);
    EXPECT_EQ(frame.m_canvasWidth, 1530);
    EXPECT_EQ(frame.m_canvasHeight, 1006);

    core.PublishWindowSize(800.0f, 600.0f, 1.0f);
    frame.m_windowRequests = 0;
    m_pClient->OnCanvasResize();
    EXPECT_EQ(frame.m_canvasWidth, 765);
    EXPECT_EQ(frame.m_canvasHeight, 503);

    m_pDeviceOptions->m_values["WindowTopmost"] = 1;
    frame.m_windowRequests = 0;
    m_pClient->OnWindowTopmostChanged();
    EXPECT_EQ(frame.m_windowRequests, zun::tidemark::ETFrameData::REQUEST_TOPMOST);
    EXPECT_EQ(frame.m_windowTopmost, 1);
    m_pDeviceOptions->m_values["WindowTopmost"] = 0;
    m_pClient->OnWindowTopmostChanged();
    EXPECT_EQ(frame.m_windowTopmost, 0);

    m_pClient->Quit();
    m_pClient->Shutdown();
    m_pClient = nullptr;
}

TEST_F(ClientLifecycleTest, TheInGameFrameBindsTheSoftwareRasteriserToItsSurface)
{
    zun::tidemark::ETRenderCore_LogicThread::Instance().RegisterLogicThread();
    Init();
    EXPECT_EQ(m_pClient->GetSoftwareRasteriser(), nullptr);
    m_pClient->SetState(Client::CLIENT_STATE_GAME);
    m_pClient->Draw(false, 0.0f);
    zun::tidemark::SoftwareRasteriser3D* pRasteriser = m_pClient->GetSoftwareRasteriser();
    ASSERT_NE(pRasteriser, nullptr);
    ASSERT_NE(m_pClient->GetSoftwareSceneDrawer(), nullptr);
    EXPECT_NE(pRasteriser->GetTargetPixels(), nullptr);

    // A later frame rebinds the same rasteriser to that frame's pixels.
    m_pClient->Draw(false, 0.0f);
    m_pClient->BindSoftwareRasteriser();
    EXPECT_EQ(m_pClient->GetSoftwareRasteriser(), pRasteriser);
    EXPECT_EQ(pRasteriser->GetTargetPixels(), m_pClient->GetToolkit()->GetPix2D().GetSharedPixels());

    m_pClient->Quit();
    m_pClient->Shutdown();
    EXPECT_EQ(m_pClient->GetSoftwareRasteriser(), nullptr);
    EXPECT_EQ(m_pClient->GetSoftwareSceneDrawer(), nullptr);
}

TEST_F(ClientLifecycleTest, TheRecordSettersReplaceTheirRecordsAndShutdownReleasesInOrder)
{
    Init();
    auto pSettings = vmk::make_shared<zun::ClanSettings>();
    auto pChannel = vmk::make_shared<zun::ClanChannel>();
    auto pGuestSettings = vmk::make_shared<zun::ClanSettings>();
    m_pClient->GetClans().GetSettings()[Client::GUEST_CLAN_SLOT] = pGuestSettings;
    m_pClient->SetSharedRecords(pSettings);
    m_pClient->SetSharedRecords2(pChannel);
    for (int32_t slot = 0; slot < Client::CLAN_SLOT_COUNT; ++slot) {
        EXPECT_EQ(m_pClient->GetClans().GetSettings()[size_t(slot)], pSettings);
        EXPECT_EQ(m_pClient->GetClans().GetChannels()[size_t(slot)], pChannel);
    }
    EXPECT_EQ(m_pClient->GetClans().GetSettings()[Client::GUEST_CLAN_SLOT], pGuestSettings);
    vmk::weak_ptr<zun::ClanSettings> settings = pSettings;
    vmk::weak_ptr<zun::ClanChannel> channel = pChannel;
    pSettings = nullptr;
    pChannel = nullptr;

    auto pFriendsChat = vmk::make_shared<zun::FriendsChat>(
        10, [] { return zun::tidemark::PlayerName(); }, 0);
    vmk::weak_ptr<zun::FriendsChat> friendsChat = pFriendsChat;
    m_pClient->SetFriendsChat(std::move(pFriendsChat));
    EXPECT_NE(m_pClient->GetFriendsChat(), nullptr);
    vmk::shared_ptr<zun::Player> pPlayer = m_pClient->CreatePlayer(5);
    m_pClient->GetEntities().SetLocalPlayer(pPlayer);
    vmk::weak_ptr<zun::Player> player = pPlayer;
    pPlayer = nullptr;

    m_pClient->SetMinimenuFontTable(vmk::make_shared<EndingFontTable>(m_log));
    m_pClient->Quit();
    m_log.m_calls.clear();
    m_pClient->Shutdown();
    EXPECT_EQ(m_pClient->GetMinimenuFontTable(), nullptr);
    EXPECT_TRUE(settings.expired());
    EXPECT_TRUE(channel.expired());
    EXPECT_TRUE(friendsChat.expired());
    EXPECT_TRUE(player.expired());
    EXPECT_EQ(m_pClient->GetStockMarketList(), nullptr);
    EXPECT_EQ(Client::m_pMyThis, nullptr);
    EXPECT_EQ(m_log.Joined(), "~font-table ~fonts ~title ~audio ~preferences ~console ~scene ~device ~game");
}

TEST_F(ClientLifecycleTest, AWindowResizeDefersTheCanvasLaysOutTheRootAndStoresTheSizeRaisedToItsLeast)
{
    Init();
    const int64_t now = Client::NowMs();
    m_pClient->GetDrawing().SetCanvasUpdateDueMs(0);
    m_pClient->GetDrawing().SetWindowChanged(false);

    // No root interface yet: nothing is laid out.
    m_pClient->OnWindowResized(false);
    EXPECT_EQ(m_pClient->GetDrawing().GetCanvasUpdateDueMs(), now + Client::CANVAS_UPDATE_DELAY_MS);
    EXPECT_TRUE(m_pClient->GetDrawing().IsWindowChanged());
    EXPECT_EQ(m_log.Joined(), "device WindowWidth=765 device WindowHeight=503");

    // A root whose group is not loaded yet is laid out once it is.
    m_pClient->GetInterfaceMounts().m_topLevelInterface = 12;
    m_log.m_calls.clear();
    m_pClient->OnWindowResized(true);
    EXPECT_EQ(m_log.Joined(), "device WindowWidth=765 device WindowHeight=503");
    m_pInterfaces->m_loaded.insert(12);
    m_log.m_calls.clear();
    m_pClient->OnWindowResized(false);
    const zun::tidemark::KVRPixToolkit& toolkit = *m_pClient->GetToolkit();
    EXPECT_EQ(m_log.Joined(), "layout 12 " + std::to_string(toolkit.GetCanvasWidth()) + "x" +
                                  std::to_string(toolkit.GetCanvasHeight()) +
                                  " device WindowWidth=765 device WindowHeight=503");

    m_log.m_calls.clear();
    m_pClient->LayoutRootInterface(1024, 600);
    EXPECT_EQ(m_log.Joined(), "layout 12 1024x600");
}

TEST_F(ClientLifecycleTest, ATopLevelInterfaceAsksForARedrawUntilItsGroupLoads)
{
    Init();
    Client::ScreenRects& rects = m_pClient->GetScreenRects();
    const auto requested = [&rects] {
        std::string flags;
        for (int32_t i = 0; i < Client::MAX_SCREEN_RECTS; ++i) {
            if (rects.m_redrawRequested[i] != 0) {
                flags += (flags.empty() ? "" : " ") + std::to_string(i);
            }
        }
        return flags;
    };
    struct Case {
        int32_t rectIndex;
        size_t flagged;
    };
    // Not loaded: a redraw of the one rectangle, of all 100 for -1, of none
    // for an index outside them.
    for (const Case& c : {Case{7, 1}, Case{-1, 100}, Case{100, 0}, Case{-2, 0}}) {
        std::fill(std::begin(rects.m_redrawRequested), std::end(rects.m_redrawRequested), 0);
        m_pClient->DrawTopLevelInterface(5, 0, 0, 765, 503, 0, 0, c.rectIndex);
        EXPECT_EQ(std::count(std::begin(rects.m_redrawRequested), std::end(rects.m_redrawRequested), 1),
                  static_cast<std::ptrdiff_t>(c.flagged))
            << c.rectIndex;
        if (c.rectIndex == 7) {
            EXPECT_EQ(requested(), "7");
        }
    }
    EXPECT_EQ(m_log.Joined(), "");

    // Loaded: nothing is asked for.
    std::fill(std::begin(rects.m_redrawRequested), std::end(rects.m_redrawRequested), 0);
    m_pInterfaces->m_loaded = {5};
    m_pClient->DrawTopLevelInterface(5, 1, 2, 765, 503, 10, 20, -1);
    EXPECT_EQ(requested(), "");
}

TEST_F(ClientLifecycleTest, TheSavedWindowPositionIsOfferedToItsDeviceOption)
{
    Init();
    m_pClient->SetWindowSavedPosition({1, 2, 3, 4});
    EXPECT_EQ(m_log.Joined(), "device WindowSavedPosition offered 4");
    EXPECT_EQ(m_pDeviceOptions->m_blocks["WindowSavedPosition"], (vmk::vector<uint8_t>{1, 2, 3, 4}));
}

} // namespace
