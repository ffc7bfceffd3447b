// The client object boots against the test world, served by the content
// server peer on loopback: from the configuration through the loading stage
// to the title state, with the loading texts in order and the percentage
// rising. The client runs in the local environment, so its content ports
// are the world id plus 40000 and 50000; the world id is chosen so that one
// of them is the peer's.

#include "libs/hal/input/InputBase.h"
#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "libs/tidemark/quorl3/graphics/TextureSet.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/ClientGlobals.h"
#include "projects/etclient/ClientVarTypeList.h"
#include "projects/etclient/tests/ClientTestSupport.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/contentserver/ContentServer.h"
#include "tests/support/world/TestWorld.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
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
    }

    void TearDown() override
    {
        if (m_pClient != nullptr) {
            m_pClient->Quit();
            m_pClient->Shutdown();
            m_pClient = nullptr;
        }
    }

    // Serves the world and makes the client, pointed at the peer.
    void Start(ClientServices services = {})
    {
        s_pWorld->Serve(m_server);
        m_pClient = std::make_unique<Client>(nullptr, std::move(services));
        m_pClient->SetDataFolder(zun::FilePath(m_folder.Path().c_str()));
        m_pClient->Init(m_input);
        m_pClient->m_environment = Client::ENVIRONMENT_LOCAL;
        m_pClient->m_hostAddress = "127.0.0.1";
        m_pClient->m_worldId = WorldIdFor(m_server.GetPort());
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
    std::unique_ptr<Client> m_pClient;
    std::vector<Shown> m_shown;
};
TestWorld* ClientBootTest::s_pWorld = nullptr;

TEST_F(ClientBootTest, BootsThroughTheLoadingStageToTheTitleState)
{
    Start();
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
    // Items 2 and 3 are single sprites, the others the whole sheet; the
    // eleventh (16 sprites) became the fonts' icons.
    EXPECT_EQ(m_pClient->GetDefaultsSprite(1).size(), 1u);
    EXPECT_EQ(m_pClient->GetDefaultsSprite(2).size(), 1u);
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

    // The title state stays.
    const size_t ticks = m_shown.size();
    TickUntil([&] { return m_shown.size() >= ticks + 3; });
    EXPECT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_TITLE);
    EXPECT_EQ(m_pClient->m_loadingStep, 160);
}

} // namespace
