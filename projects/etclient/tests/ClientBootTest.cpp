// The client object boots against the test world, served by the content
// server peer on loopback: from the configuration through the loading stage
// to the title state, with the loading texts in order and the percentage
// rising. The client runs in the local environment, so its content ports
// are the world id plus 40000 and 50000; the world id is chosen so that one
// of them is the peer's.

#include "libs/hal/input/InputBase.h"
#include "libs/hal/taskrunner/TaskRunnerManager.h"
#include "libs/tidemark/etrendercore/ETRenderCore.h"
#include "libs/tidemark/etrendercore/KVRPixToolkit.h"
#include "libs/tidemark/quorl3/client/platform/PlatformServices.h"
#include "libs/tidemark/quorl3/midi2/MidiManager.h"
#include "libs/tidemark/quorl3/midi2/MidiPlayer.h"
#include "libs/tidemark/quorl3/render/ETRenderCore_LogicThread.h"
#include "libs/tidemark/quorl3/sound/Decimator.h"
#include "libs/tidemark/quorl3/sound/PCMPlayer.h"
#include "libs/tidemark/quorl3/sound/SoundMixer.h"
#include "libs/tidemark/quorl3/javapal/ConfigDocumentLog.h"
#include "libs/tidemark/quorl3/graphics/ColourPalette.h"
#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/tidemark/quorl3/graphics/TextureSet.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/sv2lib/configdecoder/EnumType.h"
#include "libs/tidemark/sv2lib/configdecoder/FloorOverlayType.h"
#include "libs/tidemark/sv2lib/configdecoder/FloorUnderlayType.h"
#include "libs/tidemark/sv2lib/configdecoder/HeadbarType.h"
#include "libs/tidemark/sv2lib/configdecoder/HitmarkType.h"
#include "libs/tidemark/sv2lib/configdecoder/LocType.h"
#include "libs/tidemark/sv2lib/configdecoder/MapElementType.h"
#include "libs/tidemark/sv2lib/configdecoder/NpcType.h"
#include "libs/tidemark/sv2lib/configdecoder/ObjType.h"
#include "libs/tidemark/sv2lib/configdecoder/SeqType.h"
#include "libs/tidemark/sv2lib/configdecoder/VarBitType.h"
#include "libs/tidemark/sv2lib/configdecoder/VarPlayerType.h"
#include "libs/tidemark/sv2lib/configdecoder/VarpValues.h"
#include "platform/audiotoolbox/audioqueue/AudioQueue.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/audio/ClientAudio.h"
#include "projects/etclient/ClientGlobals.h"
#include "projects/etclient/OptionStoreService.h"
#include "projects/etclient/vars/ClientVarTypeList.h"
#include "projects/etclient/tests/ClientTestSupport.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/contentserver/ContentServer.h"
#include "tests/support/world/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using zun::Client;
using zun::ClientServices;
using zun::testcontent::ContentServer;
using zun::testcontent::TestWorld;

// What the loading stage showed after one tick.
struct Shown {
    int32_t m_state;
    std::string m_text;
    int32_t m_percent;
};

// A world id whose first or second content port is `port`.
int32_t WorldIdFor(uint16_t port)
{
    if (int32_t(port) + Client::CONTENT_PORT_OFFSET_2 - Client::CONTENT_PORT_OFFSET_1 <= 65535) {
        return int32_t(port) - Client::CONTENT_PORT_OFFSET_1;
    }
    return int32_t(port) - Client::CONTENT_PORT_OFFSET_2;
}

// Stand-ins for the subsystems the loading stage hands content to: each
// call is logged, and the counts they report are the test's.
struct Script {
    std::vector<std::string> m_calls;
    int32_t m_fontsLoaded = 6;
    int32_t m_titleAssetsReady = 16;
    bool m_titleAssetsLoaded = false;
    bool m_worldListDone = true;
    bool m_worldMapMade = false;
    int32_t m_lastWorldId = 0;
    int32_t m_defaultWorldId = 0;
    // The title screen's options: absent (-1) or their value.
    int32_t m_muteTitleScreen = -1;
    int32_t m_titleVolume = -1;

    void Add(const std::string& call) { m_calls.push_back(call); }
    int Count(const std::string& call) const { return int(std::count(m_calls.begin(), m_calls.end(), call)); }
};

class ScriptedTitle final : public zun::TitleScreenService {
public:
    explicit ScriptedTitle(Script& script) : m_script(script) {}
    bool AreAssetsLoaded() const override { return m_script.m_titleAssetsLoaded; }
    int32_t CountReadyAssets(Client&) override { return m_script.m_titleAssetsReady; }
    void LoadAssets(Client&) override
    {
        m_script.Add("title-assets");
        m_script.m_titleAssetsLoaded = true;
    }
    bool UpdateWorldList(Client&) override
    {
        m_script.Add("world-list");
        return m_script.m_worldListDone;
    }
    void SelectStartWorld(Client&, int32_t defaultWorldId, int32_t lastWorldId) override
    {
        m_script.Add("select-world " + std::to_string(defaultWorldId) + " " + std::to_string(lastWorldId));
    }

private:
    Script& m_script;
};

class ScriptedAudio final : public zun::AudioService {
public:
    explicit ScriptedAudio(Script& script) : m_script(script) {}
    void SetUp(Client&) override { m_script.Add("audio"); }
    void PlayTitleSong(Client&, int32_t volume) override { m_script.Add("title-song " + std::to_string(volume)); }

private:
    Script& m_script;
};

class ScriptedConsole final : public zun::ConsoleService {
public:
    explicit ScriptedConsole(Script& script) : m_script(script) {}
    void RebuildCommands(int32_t staffLevel) override { m_script.Add("commands " + std::to_string(staffLevel)); }

private:
    Script& m_script;
};

class ScriptedOptions final : public zun::OptionStoreService {
public:
    explicit ScriptedOptions(Script& script) : m_script(script) {}
    int32_t GetValue(std::string_view name, int32_t defaultValue) const override
    {
        if (name == "LastWorldId") {
            return m_script.m_lastWorldId;
        }
        if (name == "DefaultWorldId") {
            return m_script.m_defaultWorldId;
        }
        if (name == "MuteTitleScreen" && m_script.m_muteTitleScreen >= 0) {
            return m_script.m_muteTitleScreen;
        }
        if (name == "TitleVolume" && m_script.m_titleVolume >= 0) {
            return m_script.m_titleVolume;
        }
        return defaultValue;
    }

private:
    Script& m_script;
};

class ScriptedFonts final : public zun::FontService {
public:
    explicit ScriptedFonts(Script& script) : m_script(script) {}
    void CreateFontTable(Client& client) override
    {
        // Over the sprite and font-metrics archives, opened by then.
        m_script.Add(client.GetArchive(8) != nullptr && client.GetArchive(13) != nullptr ? "font-table"
                                                                                          : "font-table-early");
    }
    int32_t LoadFonts(Client&, const vmk::vector<int32_t>& ids) override
    {
        m_script.Add("fonts " + std::to_string(ids.size()));
        return m_script.m_fontsLoaded;
    }
    void CreateMinimenu(Client& client) override
    {
        m_script.Add(client.GetDefaultsSprite(7).empty() ? "minimenu-without-sprites" : "minimenu");
    }

private:
    Script& m_script;
};

class ScriptedInterfaces final : public zun::InterfaceService {
public:
    explicit ScriptedInterfaces(Script& script) : m_script(script) {}
    void SetArchives(Client&) override { m_script.Add("interfaces"); }

private:
    Script& m_script;
};

class ScriptedWorldMap final : public zun::WorldMapService {
public:
    explicit ScriptedWorldMap(Script& script) : m_script(script) {}
    bool Exists() const override { return m_script.m_worldMapMade; }
    void Create(Client&) override
    {
        m_script.Add("world-map");
        m_script.m_worldMapMade = true;
    }

private:
    Script& m_script;
};

class ScriptedRecordTypes final : public zun::RecordTypesService {
public:
    explicit ScriptedRecordTypes(Script& script) : m_script(script) {}
    void SetProviders(Client& client) override
    {
        m_script.Add("record-types");
        RecordTypesService::SetProviders(client);
    }
    void SetVarTypeUsers(Client& client) override
    {
        m_script.Add(client.GetVarTypeLists() != nullptr ? "var-type-users" : "var-type-users-early");
        RecordTypesService::SetVarTypeUsers(client);
    }

private:
    Script& m_script;
};

ClientServices ScriptedServices(Script& script)
{
    ClientServices services;
    services.m_pTitleScreen = vmk::make_unique<ScriptedTitle>(script);
    services.m_pAudio = vmk::make_unique<ScriptedAudio>(script);
    services.m_pConsole = vmk::make_unique<ScriptedConsole>(script);
    services.m_pDeviceOptions = vmk::make_unique<ScriptedOptions>(script);
    services.m_pFonts = vmk::make_unique<ScriptedFonts>(script);
    services.m_pInterfaces = vmk::make_unique<ScriptedInterfaces>(script);
    services.m_pWorldMap = vmk::make_unique<ScriptedWorldMap>(script);
    services.m_pRecordTypes = vmk::make_unique<ScriptedRecordTypes>(script);
    return services;
}

std::vector<std::string> g_warnings;

class ClientBootTest : public testing::Test {
protected:
    static void SetUpTestSuite() { s_pWorld = new TestWorld(); }
    static void TearDownTestSuite()
    {
        delete s_pWorld;
        s_pWorld = nullptr;
    }

    void SetUp() override
    {
        zun::g_loadingText.clear();
        zun::g_loadingPercent = zun::LOADING_PERCENT_AT_START;
        g_warnings.clear();
        m_previousSink =
            zun::tidemark::SetConfigDocumentLogSink([](const char* message) { g_warnings.emplace_back(message); });
    }

    void TearDown() override
    {
        if (m_pClient != nullptr) {
            m_pClient->Quit();
            m_pClient->Shutdown();
            m_pClient = nullptr;
        }
        zun::tidemark::SetConfigDocumentLogSink(m_previousSink);
    }

    // Serves the world and makes the client, pointed at the peer.
    void Start(ClientServices services = {}, const TestWorld* pWorld = nullptr)
    {
        (pWorld != nullptr ? pWorld : s_pWorld)->Serve(m_server);
        m_pClient = std::make_unique<Client>(nullptr, std::move(services));
        m_pClient->SetDataFolder(zun::FilePath(m_folder.Path().c_str()));
        m_pClient->Init(m_input);
        m_pClient->GetConfig().SetEnvironment(Client::ENVIRONMENT_LOCAL);
        m_pClient->GetConfig().SetHostAddress("127.0.0.1");
        m_pClient->GetConfig().SetWorldId(WorldIdFor(m_server.GetPort()));
    }

    // Ticks until `done` holds (true) or 60 s have passed (false); what each
    // tick showed goes to m_shown.
    bool TickUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            m_pClient->Tick();
            m_shown.push_back({m_pClient->GetState(), zun::g_loadingText.c_str(), zun::g_loadingPercent});
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    bool TickToStep(int32_t step)
    {
        return TickUntil([this, step] {
            return m_pClient->GetLoading().GetStep() == step || m_pClient->GetState() == Client::CLIENT_STATE_ERROR;
        });
    }

    bool TickToTitle()
    {
        return TickUntil([this] {
            const int32_t state = m_pClient->GetState();
            return state == Client::CLIENT_STATE_TITLE || state == Client::CLIENT_STATE_ERROR;
        });
    }

    // The texts in the order shown, each once, without the progress texts
    // (those that end in "%").
    std::vector<std::string> StepTexts() const
    {
        std::vector<std::string> texts;
        for (const Shown& shown : m_shown) {
            if (shown.m_text.empty() || shown.m_text.back() == '%') {
                continue;
            }
            if (texts.empty() || texts.back() != shown.m_text) {
                texts.push_back(shown.m_text);
            }
        }
        return texts;
    }

    static TestWorld* s_pWorld;
    ContentServer m_server;
    zun::testing_support::TemporaryDirectory m_folder;
    zun::InputBase m_input;
    // A test's scripted services answer from here: the client calls them
    // until TearDown has shut it down, after the test's own scope ends.
    Script m_script;
    std::unique_ptr<Client> m_pClient;
    std::vector<Shown> m_shown;
    zun::tidemark::ConfigDocumentLogSink m_previousSink = nullptr;
};
TestWorld* ClientBootTest::s_pWorld = nullptr;

TEST_F(ClientBootTest, BootsThroughTheLoadingStageToTheTitleState)
{
    Script& script = m_script;
    script.m_titleVolume = 40;
    Start(ScriptedServices(script));
    // The loading screen shows until the stage leaves state 2.
    m_pClient->m_showLoadingOverlay = true;
    ASSERT_TRUE(TickUntil([this] { return m_pClient->GetState() == Client::CLIENT_STATE_TITLE_LOADING; }));
    EXPECT_FALSE(m_pClient->m_showLoadingOverlay.load());
    ASSERT_TRUE(TickToTitle()) << "still loading: " << zun::g_loadingText;
    ASSERT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_TITLE) << zun::g_loadingText;

    // States in order: configuration, loading, title screen while loading,
    // title screen.
    std::vector<int32_t> states;
    for (const Shown& shown : m_shown) {
        if (states.empty() || states.back() != shown.m_state) {
            states.push_back(shown.m_state);
        }
    }
    EXPECT_EQ(states, (std::vector<int32_t>{Client::CLIENT_STATE_LOADING, Client::CLIENT_STATE_TITLE_LOADING,
                                            Client::CLIENT_STATE_TITLE}));

    EXPECT_EQ(StepTexts(), (std::vector<std::string>{"Starting game engine...", "Prepared visibility map",
                                                     "Connecting to update server", "Loaded update list",
                                                     "Prepared sound engine", "Loaded fonts", "Loaded title screen",
                                                     "Loaded config", "Loaded sprites", "Loaded textures",
                                                     "Loaded wordpack", "Loaded interfaces", "Loaded world map"}));
    // From the first step on (the tick that applied the configuration shows
    // no text yet), one step per tick until the archives are waited for, and
    // a percentage that never falls and ends at 100.
    std::vector<Shown> loading;
    for (const Shown& shown : m_shown) {
        if (!shown.m_text.empty()) {
            loading.push_back(shown);
        }
    }
    ASSERT_GE(loading.size(), 4u);
    EXPECT_EQ(loading[0].m_text, "Starting game engine...");
    EXPECT_EQ(loading[0].m_percent, 5);
    EXPECT_EQ(loading[1].m_text, "Prepared visibility map");
    EXPECT_EQ(loading[2].m_text, "Connecting to update server");
    EXPECT_EQ(loading[2].m_percent, 20);
    for (size_t i = 1; i < loading.size(); ++i) {
        EXPECT_GE(loading[i].m_percent, loading[i - 1].m_percent)
            << loading[i - 1].m_text << " then " << loading[i].m_text;
    }
    EXPECT_EQ(zun::g_loadingPercent, 100);
    // Progress texts carry their number and a "%" sign.
    for (const Shown& shown : m_shown) {
        if (!shown.m_text.empty() && shown.m_text.back() == '%') {
            EXPECT_NE(shown.m_text.find(" - "), std::string::npos) << shown.m_text;
        }
    }

    // What the stage loaded from the world.
    const Client::GraphicsDefaults& defaults = m_pClient->GetGraphicsDefaults();
    EXPECT_EQ(defaults.m_value, TestWorld::GRAPHICS_DEFAULTS_VALUE);
    for (int32_t i = 0; i < Client::GRAPHICS_DEFAULTS_SPRITE_COUNT; ++i) {
        EXPECT_EQ(defaults.m_spriteIds[i], TestWorld::FIRST_DEFAULTS_SPRITE_GROUP + i);
        EXPECT_FALSE(m_pClient->GetDefaultsSprite(i).empty()) << i;
    }
    // Item 2 is a single sprite, the others the whole sheet; the third is
    // the minimap's map-scene set; the eleventh (16 sprites) became the
    // fonts' icons.
    EXPECT_EQ(m_pClient->GetDefaultsSprite(1).size(), 1u);
    EXPECT_EQ(m_pClient->GetDefaultsSprite(2).size(), 4u);
    EXPECT_EQ(m_pClient->GetMinimap().GetMapSceneSprites(), m_pClient->GetDefaultsSprite(2));
    EXPECT_EQ(m_pClient->GetDefaultsSprite(0).size(), 4u);
    EXPECT_EQ(zun::tidemark::PixFont::GetIconSprites().size(), 16u);
    ASSERT_NE(m_pClient->GetTextureSet(), nullptr);
    EXPECT_EQ(m_pClient->GetTextureSet()->GetLoadingProgress(), 100);
    ASSERT_NE(m_pClient->GetVarTypeLists(), nullptr);
    EXPECT_NE(m_pClient->GetVarTypeLists()->m_list54, nullptr);
    EXPECT_NE(m_pClient->GetVarTypeLists()->m_list47, nullptr);
    for (int32_t id = 0; id <= 20; ++id) {
        EXPECT_EQ(m_pClient->GetArchive(id) != nullptr, id != 16) << id;
    }

    // The subsystems got their content in the stage's order, once each.
    EXPECT_EQ(script.m_calls,
              (std::vector<std::string>{"audio", "font-table", "fonts 6", "title-assets", "title-song 40",
                                        "record-types", "interfaces",
                                        "var-type-users", "minimenu", "world-map", "commands 0"}));
    EXPECT_EQ(m_pClient->GetHuffman().GetSymbolCount(), 256u);
    EXPECT_TRUE(g_warnings.empty()) << g_warnings.front();

    // The title state stays.
    const size_t ticks = m_shown.size();
    TickUntil([&] { return m_shown.size() >= ticks + 3; });
    EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_TITLE);
    EXPECT_EQ(m_pClient->GetLoading().GetStep(), 160);
}

TEST_F(ClientBootTest, TheDefaultServicesGiveTheRecordTypesTheConfigurationArchive)
{
    using zun::tidemark::VarBitType;
    using zun::tidemark::VarPlayerType;
    Start();
    ASSERT_TRUE(TickToTitle()) << "still loading: " << zun::g_loadingText;
    ASSERT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_TITLE) << zun::g_loadingText;

    // A record loads by id from the world's configuration archive.
    const vmk::shared_ptr<VarBitType> pVarBit = VarBitType::Get(TestWorld::VAR_BIT_ID);
    ASSERT_NE(pVarBit, nullptr);
    EXPECT_EQ(pVarBit->baseVar, TestWorld::VAR_BIT_BASE_VAR);
    EXPECT_EQ(pVarBit->lowBit, TestWorld::VAR_BIT_LOW_BIT);
    EXPECT_EQ(pVarBit->highBit, TestWorld::VAR_BIT_HIGH_BIT);
    EXPECT_EQ(pVarBit->Read(0x78), 0xF);
    // Var-bits read the client's player variables.
    m_pClient->GetVarpValues()[TestWorld::VAR_BIT_BASE_VAR] = 0x78;
    EXPECT_EQ(zun::tidemark::GetVarbitValue(TestWorld::VAR_BIT_ID), 0xF);
    // Locations and NPCs read the same archive (the world's location 3 is
    // the bridge rail; it has no NPC 4: the defaults).
    EXPECT_EQ(zun::tidemark::LocType::Get(3)->id, 3);
    EXPECT_EQ(zun::tidemark::NpcType::Get(4)->turnSpeed, 32);
    // The player variables were counted from the archive's index (group 16
    // holds record 0 only), and another type reads the same archive.
    EXPECT_EQ(VarPlayerType::count, 1);
    EXPECT_NE(VarPlayerType::Get(0), nullptr);
    EXPECT_EQ(zun::tidemark::EnumType::Get(0)->GetSize(), 0);
    // The marks over entities read the sprite and font-metrics archives.
    zun::tidemark::HitmarkType hitmark(0);
    hitmark.fontId = TestWorld::FIRST_FONT_GROUP;
    hitmark.iconSprite = TestWorld::FIRST_DEFAULTS_SPRITE_GROUP;
    EXPECT_NE(hitmark.GetFont(), nullptr);
    EXPECT_NE(hitmark.GetIconSprite(), nullptr);
    zun::tidemark::HeadbarType headbar(0);
    headbar.backSprite = TestWorld::FIRST_DEFAULTS_SPRITE_GROUP;
    EXPECT_NE(headbar.GetBackSprite(), nullptr);
    EXPECT_EQ(zun::tidemark::SeqType::Get(0)->priority, 5);
    // The lists were read whole: the world's groups 1 and 35 hold record 0,
    // group 4 the water and plank overlays.
    EXPECT_EQ(zun::tidemark::FloorOverlayType::GetCount(), 2);
    EXPECT_EQ(zun::tidemark::FloorUnderlayType::GetCount(), 1);
    EXPECT_EQ(zun::tidemark::MapElementType::GetCount(), 1);
    ASSERT_NE(zun::tidemark::MapElementType::Get(0), nullptr);
    EXPECT_EQ(zun::tidemark::MapElementType::Get(0)->category, -1);
    // Objects too, with the client's members flag and count font: record 0
    // and the local world's three.
    EXPECT_EQ(zun::tidemark::ObjType::GetCount(), 4);
    EXPECT_EQ(zun::tidemark::ObjType::Get(0)->cost, 1);
    EXPECT_EQ(zun::tidemark::ObjType::Get(TestWorld::SWORD_OBJ)->cost, 26);
    EXPECT_EQ(zun::tidemark::ObjType::IsMembersWorld(), m_pClient->GetConfig().IsMembers());
    EXPECT_EQ(zun::tidemark::ObjType::GetCountFont(), m_pClient->GetDrawing().GetFont(0));

    // The process-wide caches let go of the archive with the client, whose
    // loader it reads through.
    m_pClient->Quit();
    m_pClient->Shutdown();
    m_pClient = nullptr;
    EXPECT_EQ(VarPlayerType::count, -1);
    EXPECT_EQ(hitmark.GetFont(), nullptr);
    EXPECT_EQ(headbar.GetBackSprite(), nullptr);
    EXPECT_EQ(zun::tidemark::GetVarpValues(), nullptr);
    EXPECT_EQ(zun::tidemark::ObjType::GetCount(), -1);
}

TEST_F(ClientBootTest, TheBrightnessReachesTheToolkitPaletteTexturesAndItemPictures)
{
    using zun::tidemark::ObjType;
    Start();
    ASSERT_TRUE(TickToTitle()) << "still loading: " << zun::g_loadingText;
    ASSERT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_TITLE) << zun::g_loadingText;
    ASSERT_NE(m_pClient->GetTextureSet(), nullptr);
    ASSERT_NE(m_pClient->GetToolkit(), nullptr);
    const auto expectEverywhere = [this](double exponent, const char* what) {
        EXPECT_FLOAT_EQ(float(zun::tidemark::ColourPalette::GetBrightness()), float(exponent)) << what;
        EXPECT_DOUBLE_EQ(m_pClient->GetTextureSet()->GetBrightness(), exponent) << what;
        EXPECT_DOUBLE_EQ(m_pClient->GetToolkit()->GetBrightness(), exponent) << what;
    };
    // Mobile mode counts the default 55 as 65, at loading as in the
    // option's listener.
    ASSERT_TRUE(m_pClient->GetConfig().IsMobileMode());
    expectEverywhere(0.5 + 35 * 0.005, "the default");

    vmk::shared_ptr<zun::tidemark::Sprite32> pBefore;
    ASSERT_TRUE(TickUntil([&pBefore] {
        pBefore = ObjType::GetPicture(TestWorld::SWORD_OBJ, 1, 0, 0, 0, false, {});
        return pBefore != nullptr;
    }));
    EXPECT_EQ(ObjType::GetPicture(TestWorld::SWORD_OBJ, 1, 0, 0, 0, false, {}).get(), pBefore.get());

    zun::OptionStoreService& options = *m_pClient->GetServices().m_pDeviceOptions;
    options.SetValue("Brightness", 70);
    expectEverywhere(0.6, "70");
    EXPECT_NE(ObjType::GetPicture(TestWorld::SWORD_OBJ, 1, 0, 0, 0, false, {}).get(), pBefore.get())
        << "drawn again under the new palette";
    m_pClient->GetConfig().SetMobileMode(false);
    options.SetValue("Brightness", 30);
    expectEverywhere(0.85, "30 outside mobile mode");
}

TEST_F(ClientBootTest, WaitingStepsShowTheirProgressAndMoveOnWhenReady)
{
    Script& script = m_script;
    script.m_fontsLoaded = 5;
    script.m_titleAssetsReady = 8;
    m_server.StallEverything(true);
    Start(ScriptedServices(script));
    // No index in yet: step 40 leaves the text and percentage of step 30.
    ASSERT_TRUE(TickToStep(40));
    const size_t atStep40 = m_shown.size();
    TickUntil([&] { return m_shown.size() >= atStep40 + 20; });
    EXPECT_EQ(m_pClient->GetLoading().GetStep(), 40);
    EXPECT_EQ(zun::g_loadingText, "Connecting to update server");
    EXPECT_EQ(zun::g_loadingPercent, 20);
    m_server.ReleaseStall();

    // Five of six fonts, then all six.
    ASSERT_TRUE(TickToStep(50));
    m_pClient->Tick();
    m_pClient->Tick();
    EXPECT_EQ(zun::g_loadingText, "Loading fonts - 83%");
    EXPECT_EQ(zun::g_loadingPercent, 40);
    EXPECT_EQ(m_pClient->GetLoading().GetStep(), 50);
    script.m_fontsLoaded = 6;
    m_pClient->Tick();
    EXPECT_EQ(zun::g_loadingText, "Loaded fonts");

    // Eight of sixteen title assets; the state is set to 5 meanwhile, so the
    // assets are not loaded at the end of the step.
    m_pClient->Tick();
    EXPECT_EQ(zun::g_loadingText, "Loading title screen - 50%");
    EXPECT_EQ(zun::g_loadingPercent, 50);
    m_pClient->SetState(Client::CLIENT_STATE_TITLE_LOADING);
    script.m_titleAssetsReady = 16;
    m_pClient->Tick();
    EXPECT_EQ(zun::g_loadingText, "Loaded title screen");
    EXPECT_EQ(m_pClient->GetLoading().GetStep(), 70);
    EXPECT_EQ(script.Count("title-assets"), 0);

    // The end of the stage loads them, once, and starts the title song:
    // silent while the title screen is muted.
    script.m_muteTitleScreen = 1;
    script.m_titleVolume = 60;
    ASSERT_TRUE(TickToTitle());
    EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_TITLE);
    EXPECT_EQ(script.Count("title-assets"), 1);
    EXPECT_EQ(script.Count("title-song 0"), 1);
    EXPECT_EQ(script.Count("title-song 60"), 0);
    EXPECT_EQ(script.Count("world-list"), 0) << "no world list outside live";
}

// The content-server connection's clock: each pause waits until the test
// has moved the time past it (or has let every pause go).
class ManualClock {
public:
    void Pause(int32_t milliseconds)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_pauses.push_back(milliseconds);
        const int64_t until = m_nowMs + milliseconds;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_nowMs >= until || m_released; });
    }
    void Advance(int64_t milliseconds)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_nowMs += milliseconds;
        m_changed.notify_all();
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    std::vector<int32_t> GetPauses() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_pauses;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int64_t m_nowMs = 0;
    bool m_released = false;
    std::vector<int32_t> m_pauses;
};

// The content server dies while the indexes are due. The loading stage
// keeps its step and its text ("Connecting to update server", 20%: there is
// no other text for a lost server, and no time limit), the connection is
// tried again only as the clock lets it, with doubling pauses, and loading
// goes on once a server answers on the port again.
TEST_F(ClientBootTest, ALostUpdateServerIsRetriedWithGrowingPausesUntilItIsBack)
{
    auto pClock = std::make_shared<ManualClock>();
    // Lets any pause go before the client stops its loader.
    struct ReleaseAtEnd {
        std::shared_ptr<ManualClock> m_pClock;
        ~ReleaseAtEnd() { m_pClock->Release(); }
    } releaseAtEnd{pClock};
    auto pServer = std::make_unique<ContentServer>();
    s_pWorld->Serve(*pServer);
    pServer->StallEverything(true);
    const uint16_t port = pServer->GetPort();
    Start(ScriptedServices(m_script));
    m_pClient->GetConfig().SetWorldId(WorldIdFor(port));
    m_pClient->GetLoading().SetContentServerPause([pClock](int32_t milliseconds) { pClock->Pause(milliseconds); });
    ASSERT_TRUE(TickToStep(40));
    ASSERT_TRUE(TickUntil([&] { return !pServer->GetRequests().empty(); }));
    pServer = nullptr;

    const auto pauseCount = [&] { return pClock->GetPauses().size(); };
    ASSERT_TRUE(TickUntil([&] { return pauseCount() >= 1; }));
    // However long the clock stands still, no attempt is made meanwhile.
    const size_t ticks = m_shown.size();
    ASSERT_TRUE(TickUntil([&] { return m_shown.size() >= ticks + 50; }));
    EXPECT_EQ(pClock->GetPauses(), (std::vector<int32_t>{1000}));
    EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_LOADING);
    EXPECT_EQ(m_pClient->GetLoading().GetStep(), 40);
    EXPECT_EQ(zun::g_loadingText, "Connecting to update server");
    EXPECT_EQ(zun::g_loadingPercent, 20);

    // Each pause that passes brings one refused attempt and a longer pause.
    for (size_t count = 2; count <= 4; ++count) {
        pClock->Advance(pClock->GetPauses().back());
        ASSERT_TRUE(TickUntil([&] { return pauseCount() >= count; }));
    }
    EXPECT_EQ(pClock->GetPauses(), (std::vector<int32_t>{1000, 2000, 4000, 8000}));
    EXPECT_EQ(zun::g_loadingText, "Connecting to update server");

    // A server on the port again: the next attempt connects and loading goes
    // on to the title.
    pServer = ContentServer::Listen(port);
    ASSERT_NE(pServer, nullptr);
    s_pWorld->Serve(*pServer);
    pClock->Advance(pClock->GetPauses().back());
    ASSERT_TRUE(TickToTitle()) << "still loading: " << zun::g_loadingText;
    EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_TITLE);
    EXPECT_EQ(pClock->GetPauses().size(), 4u);
}

TEST_F(ClientBootTest, TheLiveWorldListHoldsTheStageUntilItIsDone)
{
    Script& script = m_script;
    script.m_lastWorldId = 3;
    script.m_defaultWorldId = 7;
    script.m_worldListDone = false;
    Start(ScriptedServices(script));
    ASSERT_TRUE(TickToStep(150));
    // The configuration was local; the world list is asked for in live only.
    m_pClient->GetConfig().SetEnvironment(Client::ENVIRONMENT_LIVE);
    for (int i = 0; i < 3; ++i) {
        m_pClient->Tick();
    }
    EXPECT_EQ(script.Count("world-list"), 3);
    EXPECT_EQ(m_pClient->GetLoading().GetStep(), 150);
    EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_TITLE_LOADING);
    // Done: the start world is chosen and the title state entered in the
    // same call.
    script.m_worldListDone = true;
    m_pClient->Tick();
    EXPECT_EQ(script.Count("select-world 7 3"), 1);
    EXPECT_EQ(m_pClient->GetLoading().GetStep(), 160);
    EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_TITLE);
}

TEST_F(ClientBootTest, BadGraphicsDefaultsKeepWhatWasReadAndDoNotHoldTheStage)
{
    // The value, an unknown code, and sprite ids cut short after five.
    zun::testcontent::Bytes defaults{1, 0x12, 0x34, 0x56, 9, 2};
    for (int32_t i = 0; i < 5; ++i) {
        defaults.push_back(0);
        defaults.push_back(uint8_t(TestWorld::FIRST_DEFAULTS_SPRITE_GROUP + i));
    }
    TestWorld world;
    world.Archive(17).AddFile(3, 0, defaults);
    Start({}, &world);
    ASSERT_TRUE(TickToTitle()) << "still loading: " << zun::g_loadingText;
    EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_TITLE);
    const Client::GraphicsDefaults& read = m_pClient->GetGraphicsDefaults();
    EXPECT_EQ(read.m_value, 0x123456);
    for (int32_t i = 0; i < Client::GRAPHICS_DEFAULTS_SPRITE_COUNT; ++i) {
        EXPECT_EQ(read.m_spriteIds[i], i < 5 ? TestWorld::FIRST_DEFAULTS_SPRITE_GROUP + i : -1) << i;
        EXPECT_EQ(m_pClient->GetDefaultsSprite(i).empty(), i >= 5) << i;
    }
    EXPECT_EQ(g_warnings, (std::vector<std::string>{"Unknown graphics defaults code: 9",
                                                    "The graphics defaults are cut short."}));
}

// The client's own audio over a render core of the test's, played into the
// capture sink as the device would take it.
class ClientBootAudioTest : public ClientBootTest {
protected:
    void SetUp() override
    {
        ClientBootTest::SetUp();
        zun::TaskRunnerManager::SetRealTimeSchedulingAllowed(false);
        m_sink.Install();
        // The draws run on the logic thread; this test's thread plays it.
        zun::tidemark::ETRenderCore_LogicThread::Instance().RegisterLogicThread();
    }
    void TearDown() override
    {
        // The client's output player plays through the core: it goes first.
        ClientBootTest::TearDown();
        m_core.StopMixer();
        m_sink.Uninstall();
    }

    // A tick and a draw, as one pass of the logic loop.
    void Pass()
    {
        m_pClient->Tick();
        m_pClient->Draw(false, 0.0f);
    }

    // Plays the sink until a sample louder than `level` arrives or 30 s
    // have passed; the loudest sample heard.
    int32_t ListenFor(int32_t level)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int32_t loudest = 0;
        while (loudest <= level && std::chrono::steady_clock::now() < deadline) {
            loudest = std::max(loudest, m_sink.PlayPeak(4096));
            Pass();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return loudest;
    }

    zun::platform::AudioCaptureSink m_sink;
    zun::tidemark::ETRenderCore m_core;
};

TEST_F(ClientBootAudioTest, TheTitleSongLoadsByNameAndIsHeardThroughTheAudioOutput)
{
    namespace MidiManager = zun::tidemark::midi2::MidiManager;
    using zun::tidemark::sound::PCMPlayer;
    Script& script = m_script;
    ClientServices services = ScriptedServices(script);
    auto pOwnedAudio = vmk::make_unique<zun::ClientAudio>(&m_core);
    zun::ClientAudio* pAudio = pOwnedAudio.get();
    services.m_pAudio = std::move(pOwnedAudio);
    Start(std::move(services));

    // Nothing plays before the stage's sound step.
    ASSERT_TRUE(TickToStep(50));
    ASSERT_TRUE(pAudio->IsSetUp());
    EXPECT_EQ(PCMPlayer::GetOutputRate(), 22050);
    EXPECT_TRUE(PCMPlayer::IsStereo());
    ASSERT_NE(pAudio->GetOutputPlayer(), nullptr);
    EXPECT_NE(pAudio->GetOutputPlayer()->GetTask(), nullptr);
    EXPECT_NE(pAudio->GetSoundEffectMixer(), nullptr);
    ASSERT_NE(pAudio->GetDecimator(), nullptr);
    EXPECT_FALSE(pAudio->GetDecimator()->HasTable()) << "22050 Hz out: nothing to resample";
    EXPECT_TRUE(MidiManager::IsReady());
    EXPECT_EQ(MidiManager::GetState(), MidiManager::State::IDLE);

    // The title screen's assets ask for the title song; the draws load it
    // (song, patch, sound, over several loader updates) and start it.
    ASSERT_TRUE(TickToTitle()) << "still loading: " << zun::g_loadingText;
    EXPECT_EQ(script.Count("title-assets"), 1);
    EXPECT_NE(MidiManager::GetState(), MidiManager::State::IDLE);
    zun::tidemark::midi2::MidiPlayer& music = *pAudio->GetMusicPlayer();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!(MidiManager::GetState() == MidiManager::State::IDLE && music.IsPlaying()) &&
           std::chrono::steady_clock::now() < deadline) {
        Pass();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(music.IsPlaying()) << "state " << int(MidiManager::GetState());
    // At the title volume (the options have none: 100).
    EXPECT_EQ(music.GetVolume(), 100);

    // The output player's task fills the tree into the render core's mix,
    // which the device takes.
    EXPECT_GT(ListenFor(1000), 1000);
    // Channel 9 took its default program before the song's first block.
    EXPECT_EQ(music.GetChannel(9).m_defaultProgram, 128);

    // The application pauses, and the output player with it; resumed, the
    // song goes on.
    zun::tidemark::PlatformServices& platform = *zun::tidemark::GetPlatformServices();
    platform.OnPause();
    m_pClient->OnAppActiveChanged(false);
    EXPECT_TRUE(pAudio->GetOutputPlayer()->IsPaused());
    Pass();
    EXPECT_TRUE(pAudio->GetOutputPlayer()->IsPaused());
    platform.m_paused = false;
    m_pClient->OnAppActiveChanged(true);
    EXPECT_FALSE(pAudio->GetOutputPlayer()->IsPaused());
    EXPECT_GT(ListenFor(1000), 1000);

    // Quitting stops the output; the client's shutdown lets the music
    // manager go.
    m_pClient->Quit();
    m_pClient->Shutdown();
    m_pClient = nullptr;
    EXPECT_FALSE(MidiManager::IsReady());
}

} // namespace
