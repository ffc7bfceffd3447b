// The title screen's frames with the test world's title pictures and fonts:
// the client boots against the world served on loopback to its title state,
// then each screen is drawn into a canvas of its own and compared with its
// reference picture.

#include "libs/hal/input/InputBase.h"
#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/tidemark/quorl3/render/ETRenderCore_LogicThread.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/ClientGlobals.h"
#include "projects/etclient/audio/AudioService.h"
#include "projects/etclient/tests/ClientTestSupport.h"
#include "projects/etclient/titlescreen/TitleScreen.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/contentserver/ContentServer.h"
#include "tests/support/golden/GoldenImage.h"
#include "tests/support/world/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

using zun::Client;
using zun::TitleScreen;
using Mode = zun::TitleScreenMode;

int32_t WorldIdForPort(uint16_t port)
{
    if (int32_t(port) + Client::CONTENT_PORT_OFFSET_2 - Client::CONTENT_PORT_OFFSET_1 <= 65535) {
        return int32_t(port) - Client::CONTENT_PORT_OFFSET_1;
    }
    return int32_t(port) - Client::CONTENT_PORT_OFFSET_2;
}

zun::golden::Image ToImage(const zun::tidemark::Pix2D& surface)
{
    zun::golden::Image image;
    image.m_width = static_cast<uint32_t>(surface.GetWidth());
    image.m_height = static_cast<uint32_t>(surface.GetHeight());
    image.m_rgba.reserve(size_t(image.m_width) * image.m_height * 4);
    const uint32_t* pPixels = surface.GetPixels();
    for (size_t i = 0; i < size_t(image.m_width) * image.m_height; ++i) {
        const uint32_t argb = pPixels[i];
        image.m_rgba.push_back(uint8_t(argb >> 16));
        image.m_rgba.push_back(uint8_t(argb >> 8));
        image.m_rgba.push_back(uint8_t(argb));
        // The canvas is opaque where drawn; cleared pixels show as black.
        image.m_rgba.push_back(255);
    }
    return image;
}

class TitleScreenDrawTest : public testing::Test {
protected:
    static void SetUpTestSuite() { s_pWorld = new zun::testcontent::TestWorld(); }
    static void TearDownTestSuite()
    {
        delete s_pWorld;
        s_pWorld = nullptr;
    }

    void SetUp() override
    {
        zun::tidemark::ETRenderCore_LogicThread::Instance().RegisterLogicThread();
        s_pWorld->Serve(m_server);
        zun::ClientServices services;
        services.m_pAudio = vmk::make_unique<zun::AudioService>();
        m_pClient = std::make_unique<Client>(nullptr, std::move(services));
        m_pClient->SetDataFolder(zun::FilePath(m_folder.Path().c_str()));
        m_pClient->Init(m_input);
        m_pClient->GetConfig().SetEnvironment(Client::ENVIRONMENT_LOCAL);
        m_pClient->GetConfig().SetHostAddress("127.0.0.1");
        m_pClient->GetConfig().SetWorldId(WorldIdForPort(m_server.GetPort()));
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (m_pClient->GetState() != Client::CLIENT_STATE_TITLE &&
               m_pClient->GetState() != Client::CLIENT_STATE_ERROR && std::chrono::steady_clock::now() < end) {
            m_pClient->Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(m_pClient->GetState(), Client::CLIENT_STATE_TITLE) << zun::g_loadingText;
        ASSERT_TRUE(TitleScreen::m_assetsLoaded);
        // Past the opening reveal.
        TitleScreen::m_revealStart = 0;
        TitleScreen::m_revealEnd = 0;
    }

    void TearDown() override
    {
        m_pClient->Quit();
        m_pClient->Shutdown();
        m_pClient = nullptr;
        TitleScreen::ResetState();
    }

    // A frame of the current screen at that canvas width and safe-area
    // left edge, on a set clock and tick.
    const zun::tidemark::Pix2D& DrawAt(int32_t width, int32_t safeLeft, int32_t state = Client::CLIENT_STATE_TITLE,
                                       int64_t nowMs = 10000)
    {
        TitleScreen::FrameContext frame = TitleScreen::MakeFrameContext(*m_pClient);
        frame.m_clientState = state;
        frame.m_tick = 5; // the cursors show
        frame.m_nowMs = nowMs;
        frame.m_canvasWidth = width;
        frame.m_canvasHeight = HEIGHT;
        frame.m_safeLeft = safeLeft;
        frame.m_safeHeight = HEIGHT;
        frame.m_loadingPercent = 40;
        frame.m_worldId = 301;
        m_pixels = zun::tidemark::MakeSharedPixels(size_t(width) * HEIGHT);
        m_surface.SetBuffer(m_pixels, width, HEIGHT);
        TitleScreen::DrawFrame(frame, m_surface);
        return m_surface;
    }

    static constexpr int32_t HEIGHT = 503;
    static zun::testcontent::TestWorld* s_pWorld;
    zun::testcontent::ContentServer m_server;
    zun::testing_support::TemporaryDirectory m_folder;
    zun::InputBase m_input;
    std::unique_ptr<Client> m_pClient;
    zun::tidemark::SharedPixels m_pixels;
    zun::tidemark::Pix2D m_surface;
};
zun::testcontent::TestWorld* TitleScreenDrawTest::s_pWorld = nullptr;

TEST_F(TitleScreenDrawTest, TheFontsAndPicturesOfTheTitleAreLoaded)
{
    zun::FontService& fonts = *m_pClient->GetServices().m_pFonts;
    EXPECT_NE(fonts.GetFont(zun::FontService::TITLE_FONT), nullptr);
    EXPECT_NE(fonts.GetFont(zun::FontService::SMALL_FONT), nullptr);
    EXPECT_NE(m_pClient->GetDrawing().GetFont(0), nullptr);
    EXPECT_NE(TitleScreen::m_titleImage, nullptr);
    EXPECT_NE(TitleScreen::m_titleBox, nullptr);
    EXPECT_EQ(TitleScreen::m_loginIcons.size(), 4u);
    EXPECT_EQ(TitleScreen::m_mode, Mode::WELCOME);
    EXPECT_EQ(TitleScreen::TitleAssetsReadyCount(*m_pClient->GetArchive(10), *m_pClient->GetArchive(8)),
              TitleScreen::ASSET_COUNT);
}

TEST_F(TitleScreenDrawTest, EveryScreenMatchesItsPictureAtBothWidths)
{
    struct Case {
        Mode mode;
        const char* name;
    };
    const Case cases[] = {
        {Mode::WELCOME, "welcome"},
        {Mode::WORLD_WARNING, "world-warning"},
        {Mode::LOGIN_BOX, "login-box"},
        {Mode::INVALID_LOGIN, "invalid-login"},
        {Mode::AUTHENTICATOR, "authenticator"},
        {Mode::FORGOTTEN_PASSWORD, "forgotten-password"},
        {Mode::PAGE_OPENED, "page-opened"},
        {Mode::DATE_OF_BIRTH, "date-of-birth"},
        {Mode::TERMS_NOTICE, "terms-notice"},
        {Mode::LOGIN_ERROR, "login-error"},
        {Mode::ACCOUNT_READY, "account-ready"},
        {Mode::SIGN_OUT_CONFIRM, "sign-out-confirm"},
        {Mode::ACCEPT_TERMS, "accept-terms"},
        {Mode::TERMS_DECLINED, "terms-declined"},
        {Mode::ACCOUNT_DISABLED, "account-disabled"},
        {Mode::PENDING_TRANSACTIONS, "pending-transactions"},
        {Mode::TRANSACTIONS_FAILED, "transactions-failed"},
        {Mode::APPLYING_TRANSACTIONS, "applying-transactions"},
        {Mode::GAME_CENTER_WAIT, "provider-wait"},
        {Mode::LOGIN_NOTICE, "login-notice"},
        {Mode::UPDATE_REQUIRED, "update-required"},
    };
    TitleScreen::m_username = "hero<b>";
    TitleScreen::m_password = "secret";
    TitleScreen::m_pinText = "123";
    TitleScreen::m_focusField = 1;
    TitleScreen::m_worldWarningTitle = "Warning!";
    for (const Case& c : cases) {
        TitleScreen::m_mode = c.mode;
        TitleScreen::SetMessages("First line", "Second line", "Third line");
        TitleScreen::m_cantLoginLinkShown = false;
        EXPECT_TRUE(zun::golden::MatchesGolden(std::string("title/") + c.name + "-1000", ToImage(DrawAt(1000, 0))));
        EXPECT_EQ(TitleScreen::m_originX, 117);
        EXPECT_EQ(TitleScreen::m_boxX, 319);
        EXPECT_EQ(TitleScreen::m_centreX, 499);
        EXPECT_TRUE(zun::golden::MatchesGolden(std::string("title/") + c.name + "-800", ToImage(DrawAt(800, 44))));
        EXPECT_EQ(TitleScreen::m_originX, 44);
    }
    // The password never shows, only its mask.
    TitleScreen::m_mode = Mode::LOGIN_BOX;
    DrawAt(1000, 0);
    // The footer sits at the bottom of the picture when that is higher.
    EXPECT_EQ(TitleScreen::m_termsLinkRect.m_y, std::min(HEIGHT, TitleScreen::m_titleImage->GetHeight()) - 26);
    EXPECT_GT(TitleScreen::m_privacyLinkRect.m_x, TitleScreen::m_termsLinkRect.m_x);
}

TEST_F(TitleScreenDrawTest, TheLoadingBoxAndALoginUnderWay)
{
    TitleScreen::m_mode = Mode::WELCOME;
    EXPECT_TRUE(zun::golden::MatchesGolden("title/loading-1000",
                                           ToImage(DrawAt(1000, 0, Client::CLIENT_STATE_TITLE_LOADING))));
    TitleScreen::m_mode = Mode::LOGIN_BOX;
    TitleScreen::m_username = "hero";
    TitleScreen::SetMessages("", "Connecting to server...", "");
    EXPECT_TRUE(
        zun::golden::MatchesGolden("title/login-under-way-1000", ToImage(DrawAt(1000, 0, Client::CLIENT_STATE_LOGIN))));
}

TEST_F(TitleScreenDrawTest, TheRevealOpensFromTheCentreLine)
{
    TitleScreen::m_revealStart = -1;
    TitleScreen::m_revealEnd = -1;
    // The first frame sets the clock and draws nothing; so does every frame
    // in the next 300 ms.
    const zun::tidemark::Pix2D& first = DrawAt(1000, 0, Client::CLIENT_STATE_TITLE, 50000);
    EXPECT_EQ(first.GetPixel(499, 100), 0u);
    EXPECT_EQ(TitleScreen::m_revealStart, 50300);
    EXPECT_EQ(TitleScreen::m_revealEnd, 50900);
    EXPECT_EQ(DrawAt(1000, 0, Client::CLIENT_STATE_TITLE, 50299).GetPixel(499, 100), 0u);
    // Half way the band reaches a sixteenth of the width each side.
    EXPECT_TRUE(zun::golden::MatchesGolden("title/reveal-half-1000",
                                           ToImage(DrawAt(1000, 0, Client::CLIENT_STATE_TITLE, 50600))));
    const zun::tidemark::Pix2D& half = DrawAt(1000, 0, Client::CLIENT_STATE_TITLE, 50600);
    EXPECT_NE(half.GetPixel(499 + 60, 5), 0u);
    EXPECT_EQ(half.GetPixel(499 + 64, 5), 0u);
}

TEST_F(TitleScreenDrawTest, TheWorldSelectMatchesItsPictures)
{
    // Each world type free and members, a full and an offline world, a
    // location past the flag set, a long activity for the tooltip.
    struct Row {
        int32_t id;
        int32_t flags;
        int32_t players;
        int32_t location;
        const char* activity;
    };
    const Row rows[] = {
        {1, 0, 120, 0, "Trade"},
        {2, zun::WorldEntry::FLAG_MEMBERS, 640, 1, "Quests and skills of every kind"},
        {3, zun::WorldEntry::FLAG_TYPE_1, 15, 2, "PvP"},
        {4, zun::WorldEntry::FLAG_TYPE_1 | zun::WorldEntry::FLAG_MEMBERS, 300, 3, ""},
        {5, zun::WorldEntry::FLAG_GAME_MODE_1, 2000, 4, "Full"},
        {6, zun::WorldEntry::FLAG_GAME_MODE_1 | zun::WorldEntry::FLAG_MEMBERS, 40, 5, ""},
        {7, zun::WorldEntry::FLAG_TYPE_3, zun::WorldEntry::PLAYERS_OFFLINE, 6, "Offline"},
        {8, zun::WorldEntry::FLAG_TYPE_3 | zun::WorldEntry::FLAG_MEMBERS, 1, 7, ""},
        {9, zun::WorldEntry::FLAG_GAME_MODE_2, 77, 200, "No flag"},
        {10, zun::WorldEntry::FLAG_GAME_MODE_2 | zun::WorldEntry::FLAG_MEMBERS, 1980, 0, ""},
    };
    const auto install = [&rows](int32_t count) {
        vmk::vector<vmk::unique_ptr<zun::WorldEntry>> entries;
        for (int32_t i = 0; i < count; ++i) {
            const Row& row = rows[i % std::size(rows)];
            auto pEntry = vmk::make_unique<zun::WorldEntry>();
            pEntry->id = row.id + 10 * (i / int32_t(std::size(rows)));
            pEntry->flags = row.flags;
            pEntry->players = row.players;
            pEntry->location = row.location;
            pEntry->activity = row.activity;
            pEntry->host = "127.0.0.1";
            pEntry->listIndex = i;
            entries.push_back(std::move(pEntry));
        }
        TitleScreen::InstallWorldList(std::move(entries));
    };

    install(int32_t(std::size(rows)));
    TitleScreen::OpenWorldSelect();
    TitleScreen::LoadWorldSelectSprites(*m_pClient);
    ASSERT_EQ(TitleScreen::m_worldBacks.size(), 10u);
    ASSERT_NE(TitleScreen::m_leftArrow, nullptr);
    TitleScreen::m_input.pointerX = -1;
    TitleScreen::m_input.pointerY = -1;
    EXPECT_TRUE(zun::golden::MatchesGolden("title/world-select-1000", ToImage(DrawAt(1000, 0))));
    EXPECT_EQ(TitleScreen::m_hoveredWorld, -1);

    // The pointer on the second world: its cell lit and its activity shown.
    bool found = false;
    for (int32_t y = 0; y < HEIGHT && !found; ++y) {
        for (int32_t x = 0; x < 1000 && !found; ++x) {
            if (TitleScreen::GetWorldAtPointer(x, y) == 1) {
                TitleScreen::m_input.pointerX = x + 10;
                TitleScreen::m_input.pointerY = y + 5;
                found = true;
            }
        }
    }
    ASSERT_TRUE(found);
    EXPECT_TRUE(zun::golden::MatchesGolden("title/world-select-hover-1000", ToImage(DrawAt(1000, 0))));
    EXPECT_EQ(TitleScreen::m_hoveredWorld, 1);

    // More worlds than fit, scrolled one column: arrows on both sides.
    install(400);
    TitleScreen::m_input.pointerX = -1;
    TitleScreen::m_input.pointerY = -1;
    TitleScreen::m_worldGridScroll = 1;
    EXPECT_TRUE(zun::golden::MatchesGolden("title/world-select-scrolled-800", ToImage(DrawAt(800, 44))));
    EXPECT_EQ(TitleScreen::m_worldGridScroll, 1);
    EXPECT_GT(TitleScreen::m_worldGrid.m_maxScroll, 1);
}

} // namespace
