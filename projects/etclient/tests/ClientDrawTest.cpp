// The client's frame drawing without a render core: what each state draws
// through the seams, the loading progress hand-off, the map build's text,
// the message box on the canvas and the screen rectangles it marks, the
// rectangle roll of the in-game frame, the full redraw and the canvas-size
// rules.

#include "libs/hal/input/InputBase.h"
#include "libs/tidemark/etrendercore/ETRenderCore.h"
#include "libs/tidemark/etrendercore/KVRPixToolkit.h"
#include "libs/tidemark/quorl3/client/platform/PlatformServices.h"
#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "libs/tidemark/quorl3/render/ETRenderCore_LogicThread.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/ClientGlobals.h"
#include "projects/etclient/tests/ClientTestSupport.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using zun::Client;
using zun::client_test::g_nowMs;
using zun::client_test::RecordingServices;

// A font that measures every glyph 6 pixels wide (it draws nothing).
vmk::shared_ptr<zun::tidemark::PixFont> MakeMeasuringFont()
{
    std::array<uint8_t, zun::tidemark::PixFont::METRICS_SIZE> metrics{};
    metrics[0] = zun::tidemark::PixFont::METRICS_VERSION;
    metrics[1] = 10; // ascent
    metrics[2] = 3;  // descent
    metrics[3] = 6;  // x-height
    for (size_t i = 4; i < metrics.size(); ++i) {
        metrics[i] = 6;
    }
    return zun::tidemark::PixFont::FromMetrics(metrics);
}

class ClientDrawTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_nowMs = 1000000;
        zun::g_loadingPercent = zun::LOADING_PERCENT_AT_START;
        // The draw runs on the logic thread; this test's thread plays it.
        zun::tidemark::ETRenderCore_LogicThread::Instance().RegisterLogicThread();
        Client::SetClock(&zun::client_test::TestNowMs);
        m_pClient = std::make_unique<Client>(nullptr, m_services.Make());
        m_pClient->SetDataFolder(zun::FilePath(m_folder.Path().c_str()));
        m_pClient->Init(m_input);
        m_services.m_log.m_calls.clear();
    }

    void TearDown() override
    {
        m_pClient->Quit();
        m_pClient->Shutdown();
        m_pClient = nullptr;
        Client::SetClock(nullptr);
    }

    std::string DrawIn(int32_t state, bool fullRedraw = false)
    {
        m_services.m_log.m_calls.clear();
        m_pClient->SetState(state);
        m_pClient->Draw(fullRedraw, 0.25f);
        return m_services.m_log.Joined();
    }

    zun::GameClientInterface& Canvas() { return *m_pClient; }
    zun::tidemark::Pix2D& Surface() { return m_pClient->GetToolkit()->GetPix2D(); }

    zun::testing_support::TemporaryDirectory m_folder;
    zun::InputBase m_input;
    RecordingServices m_services;
    std::unique_ptr<Client> m_pClient;
};

TEST_F(ClientDrawTest, EachStateDrawsThroughItsSeam)
{
    struct Case {
        int32_t state;
        const char* log;
    };
    // The audio follows the pause flag every frame; the console draws over
    // every state.
    const Case cases[] = {
        {Client::CLIENT_STATE_CONFIG, "audio-draw console-draw"},
        {Client::CLIENT_STATE_LOADING, "audio-draw console-draw"},
        {Client::CLIENT_STATE_TITLE_LOADING, "audio-draw title-draw console-draw"},
        {Client::CLIENT_STATE_TITLE, "audio-draw title-draw console-draw"},
        {Client::CLIENT_STATE_TITLE_2, "audio-draw title-draw console-draw"},
        {Client::CLIENT_STATE_LOGIN, "audio-draw title-draw console-draw"},
        {Client::CLIENT_STATE_MAP_BUILD, "audio-draw console-draw"},
        {Client::CLIENT_STATE_GAME, "audio-draw draw-game console-draw"},
        {Client::CLIENT_STATE_RECONNECT, "audio-draw console-draw"},
        {1, "audio-draw console-draw"},
        {3, "audio-draw console-draw"},
        {Client::CLIENT_STATE_ERROR, "audio-draw console-draw"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DrawIn(c.state), c.log) << "state " << c.state;
    }
    EXPECT_EQ(m_pClient->GetLastDrawTimeMs(), g_nowMs);
    EXPECT_FLOAT_EQ(m_pClient->GetSubTickFraction(), 0.25f);
}

TEST_F(ClientDrawTest, LoadingStatesPublishTheLoadingPercentForTheLoadingScreen)
{
    m_pClient->m_showLoadingOverlay = false;
    const int32_t changed = m_pClient->m_loadingProgressChanged.load();
    DrawIn(Client::CLIENT_STATE_CONFIG);
    EXPECT_TRUE(m_pClient->m_showLoadingOverlay.load());
    EXPECT_FLOAT_EQ(m_pClient->m_loadingProgress.load(), 10.0f) << "10 before the loading stage starts";
    EXPECT_EQ(m_pClient->m_loadingProgressChanged.load(), changed + 1);

    zun::g_loadingPercent = 40;
    DrawIn(Client::CLIENT_STATE_LOADING);
    EXPECT_FLOAT_EQ(m_pClient->m_loadingProgress.load(), 40.0f);
    EXPECT_EQ(m_pClient->m_loadingProgressChanged.load(), changed + 2);

    // Other states leave the hand-off alone: whoever leaves loading clears
    // the flag.
    m_pClient->m_showLoadingOverlay = false;
    DrawIn(Client::CLIENT_STATE_TITLE);
    EXPECT_FALSE(m_pClient->m_showLoadingOverlay.load());
    EXPECT_EQ(m_pClient->m_loadingProgressChanged.load(), changed + 2);
}

TEST_F(ClientDrawTest, MapBuildTextShowsThePhasesPercent)
{
    struct Case {
        int32_t phase;
        int32_t remaining;
        int32_t maximum;
        const char* text;
        int32_t maximumAfter;
    };
    const Case cases[] = {
        {1, 30, 40, "Loading - please wait.<br> (12%)", 40},
        {2, 30, 40, "Loading - please wait.<br> (62%)", 40},
        // A remaining count above the maximum raises the maximum first.
        {1, 50, 40, "Loading - please wait.<br> (0%)", 50},
        {2, 50, 40, "Loading - please wait.<br> (50%)", 50},
        {1, 0, 1, "Loading - please wait.<br> (50%)", 1},
        {0, 30, 40, "Loading - please wait.", 40},
        {3, 30, 40, "Loading - please wait.", 40},
    };
    for (const Case& c : cases) {
        m_pClient->GetLoading().SetMapBuildPhase(c.phase);
        m_pClient->GetLoading().SetMapBuildRemaining1(c.remaining);
        m_pClient->GetLoading().SetMapBuildRemaining2(c.remaining);
        m_pClient->GetLoading().SetMapBuildMaximum1(c.maximum);
        m_pClient->GetLoading().SetMapBuildMaximum2(c.maximum);
        EXPECT_EQ(std::string(m_pClient->GetMapBuildText()), c.text) << "phase " << c.phase << " " << c.remaining;
        const zun::ClientLoadingState& loading = m_pClient->GetLoading();
        const int32_t maximum = c.phase == 2 ? loading.GetMapBuildMaximum2() : loading.GetMapBuildMaximum1();
        if (c.phase == 1 || c.phase == 2) {
            EXPECT_EQ(maximum, c.maximumAfter);
        }
    }
}

TEST_F(ClientDrawTest, MessageBoxIsDrawnAtTheSafeCornerAndMarksTheRectanglesItCovers)
{
    m_pClient->GetDrawing().SetFont(1, MakeMeasuringFont());
    zun::tidemark::Pix2D& surface = Surface();
    surface.FillRect(0, 0, surface.GetWidth(), surface.GetHeight(), 0x336699);

    Client::ScreenRects& rects = m_pClient->GetScreenRects();
    rects.m_count = 4;
    // "Please wait..." is 14 glyphs, 84 pixels, one line: the box is
    // 92 x 21 at (0, 0), its text area 84 x 13 at (4, 4).
    const std::array<std::array<int32_t, 4>, 4> areas{{
        {88, 0, 3, 3},    // in the box's border, right of the text area
        {92, 0, 10, 10},  // touches the box's right edge: no overlap
        {0, 16, 10, 10},  // overlaps the box, and the text area's last row
        {0, 21, 10, 10},  // below the box
    }};
    for (int32_t i = 0; i < 4; ++i) {
        rects.m_x[i] = areas[i][0];
        rects.m_y[i] = areas[i][1];
        rects.m_width[i] = areas[i][2];
        rects.m_height[i] = areas[i][3];
    }
    m_pClient->DrawMessageBox("Please wait...", false);

    EXPECT_EQ(surface.GetPixel(0, 0) & 0xffffff, 0xffffffu) << "outline";
    EXPECT_EQ(surface.GetPixel(91, 20) & 0xffffff, 0xffffffu) << "outline";
    EXPECT_EQ(surface.GetPixel(5, 5) & 0xffffff, 0x000000u) << "filled";
    EXPECT_EQ(surface.GetPixel(92, 5) & 0xffffff, 0x336699u) << "outside the box";
    EXPECT_EQ(surface.GetPixel(5, 21) & 0xffffff, 0x336699u) << "outside the box";

    const uint8_t redraw[] = {1, 0, 1, 0};
    const uint8_t drawn[] = {0, 0, 1, 0};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rects.m_redrawRequested[i], redraw[i]) << i;
        EXPECT_EQ(rects.m_drawnThisFrame[i], drawn[i]) << i;
    }
}

TEST_F(ClientDrawTest, MessageBoxesDisabledOrWithoutTheirFontDrawNothing)
{
    zun::tidemark::Pix2D& surface = Surface();
    surface.FillRect(0, 0, surface.GetWidth(), surface.GetHeight(), 0x336699);
    // No font loaded yet: the content lacks it, which must not stop the
    // client.
    m_pClient->DrawMessageBox("Please wait...", false);
    EXPECT_EQ(surface.GetPixel(0, 0) & 0xffffff, 0x336699u);

    m_pClient->GetDrawing().SetFont(1, MakeMeasuringFont());
    m_pClient->GetDrawing().SetMessageBoxesEnabled(false);
    for (int32_t state : {Client::CLIENT_STATE_MAP_BUILD, Client::CLIENT_STATE_RECONNECT,
                          Client::CLIENT_STATE_WORLD_HOP_WAIT, Client::CLIENT_STATE_WORLD_HOP}) {
        DrawIn(state);
        // The frame was still flipped: the new target is a copy of it.
        EXPECT_EQ(Surface().GetPixel(0, 0) & 0xffffff, 0x336699u) << state;
    }
    m_pClient->GetDrawing().SetMessageBoxesEnabled(true);
    DrawIn(Client::CLIENT_STATE_WORLD_HOP_WAIT);
    EXPECT_EQ(Surface().GetPixel(0, 0) & 0xffffff, 0xffffffu);
}

TEST_F(ClientDrawTest, MessageBoxPresentedNowFlipsTheFrameAtOnce)
{
    m_pClient->GetDrawing().SetFont(1, MakeMeasuringFont());
    const uint32_t* pBefore = Surface().GetPixels();
    m_pClient->DrawMessageBox("Please wait...", false);
    EXPECT_EQ(Surface().GetPixels(), pBefore) << "drawn into this frame";
    m_pClient->DrawMessageBox("Please wait...", true);
    EXPECT_NE(Surface().GetPixels(), pBefore) << "the other UI target is bound";
    EXPECT_EQ(Surface().GetPixel(0, 0) & 0xffffff, 0xffffffu) << "which starts as a copy of the box's frame";
    EXPECT_FALSE(m_pClient->GetToolkit()->IsUIOnlyFrame()) << "the flip ended the UI-only frame";
}

TEST_F(ClientDrawTest, InGameFrameRollsTheRectangleFlags)
{
    Client::ScreenRects& rects = m_pClient->GetScreenRects();
    rects.m_count = 3;
    rects.m_redrawRequested[0] = 1;
    rects.m_redrawRequested[2] = 1;
    rects.m_redrawRequested[5] = 1; // beyond the count: left alone
    m_pClient->GetDrawing().SetElapsedCycles(7);
    std::array<uint8_t, 3> drawnDuringDraw{};
    m_services.m_pStages->m_onDrawGame = [&](Client& client) {
        // The interface draw sees the requests taken over and the areas to
        // present; the root interface is not set, so the count stays.
        const Client::ScreenRects& seen = client.GetScreenRects();
        EXPECT_EQ(seen.m_count, 3);
        for (int32_t i = 0; i < 3; ++i) {
            drawnDuringDraw[i] = seen.m_drawnThisFrame[i];
            EXPECT_EQ(seen.m_previousRequest[i], i != 1 ? 1 : 0) << i;
            EXPECT_EQ(seen.m_redrawRequested[i], 0) << i;
        }
    };
    DrawIn(Client::CLIENT_STATE_GAME);
    EXPECT_EQ(drawnDuringDraw, (std::array<uint8_t, 3>{1, 0, 1}));
    EXPECT_EQ(rects.m_redrawRequested[5], 1);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(rects.m_drawnThisFrame[i], 0) << "presented and cleared";
    }
    EXPECT_EQ(m_pClient->GetDrawing().GetElapsedCycles(), 0);

    // With a root interface the count is rebuilt by the interface draw.
    m_pClient->GetInterfaceMounts().m_topLevelInterface = 12;
    m_services.m_pStages->m_onDrawGame = [](Client& client) { EXPECT_EQ(client.GetScreenRects().m_count, 0); };
    DrawIn(Client::CLIENT_STATE_GAME);
}

TEST_F(ClientDrawTest, FullRedrawRequestsEveryRectangle)
{
    Client::ScreenRects& rects = m_pClient->GetScreenRects();
    rects.m_count = 2;
    m_pClient->m_redraw = true;
    DrawIn(Client::CLIENT_STATE_TITLE, true);
    EXPECT_FALSE(m_pClient->m_redraw);
    for (int32_t i = 0; i < Client::MAX_SCREEN_RECTS; ++i) {
        ASSERT_EQ(rects.m_redrawRequested[i], 1) << "all 100, not only the registered count: " << i;
    }
}

TEST_F(ClientDrawTest, FixedCanvasFollowsTheUIScale)
{
    m_services.m_pDeviceOptions->m_values["WindowMode"] = 0;
    m_pClient->GetToolkit()->SetUIScale(2.0f);
    m_pClient->m_forceResize = false;
    m_pClient->UpdateCanvasSize();
    EXPECT_FALSE(m_pClient->IsCanvasResizable());
    EXPECT_EQ(Canvas().m_canvasWidth, 1530);
    EXPECT_EQ(Canvas().m_canvasHeight, 1006);
    EXPECT_TRUE(m_pClient->m_forceResize.load()) << "the size changed";
    EXPECT_EQ(m_pClient->GetForcedCanvasSize().m_flags & 1, 1);

    m_pClient->m_forceResize = false;
    m_pClient->UpdateCanvasSize();
    EXPECT_FALSE(m_pClient->m_forceResize.load()) << "the same size again";
}

TEST_F(ClientDrawTest, ResizableCanvasFollowsTheViewWithinItsBounds)
{
    struct Case {
        float width;
        float height;
        float scale;
        int32_t canvasWidth;
        int32_t canvasHeight;
    };
    const Case cases[] = {
        {600.0f, 400.0f, 1.0f, 765, 503},
        {9000.0f, 3000.0f, 1.0f, 7680, 2160},
        {1600.0f, 1200.0f, 2.0f, 800, 600},
    };
    m_services.m_pDeviceOptions->m_values["WindowMode"] = Client::WINDOW_MODE_RESIZABLE;
    zun::tidemark::ETRenderCore core(nullptr, 0);
    for (const Case& c : cases) {
        core.PublishWindowSize(c.width, c.height, c.scale);
        // The window-size request of the options: the view's own size.
        m_services.m_pDeviceOptions->m_values["WindowWidth"] = static_cast<int32_t>(c.width / c.scale);
        m_services.m_pDeviceOptions->m_values["WindowHeight"] = static_cast<int32_t>(c.height / c.scale);
        m_pClient->UpdateCanvasSize();
        EXPECT_TRUE(m_pClient->IsCanvasResizable());
        EXPECT_EQ(Canvas().m_canvasWidth, c.canvasWidth) << c.width;
        EXPECT_EQ(Canvas().m_canvasHeight, c.canvasHeight) << c.height;
        const zun::tidemark::ETFrameData& frame = core.GetLogicFrame();
        EXPECT_TRUE(frame.HasWindowSizeRequest());
        EXPECT_EQ(frame.m_requestedWidth, static_cast<int32_t>(c.width));
        EXPECT_NE(frame.m_windowRequests & zun::tidemark::ETFrameData::REQUEST_WINDOWED, 0u);
        EXPECT_EQ(m_pClient->GetForcedCanvasSize().m_flags & 1, 0);
    }
}

TEST_F(ClientDrawTest, AHugeWindowSizeOptionAsksForAWindowOfADisplaysSize)
{
    m_services.m_pDeviceOptions->m_values["WindowMode"] = Client::WINDOW_MODE_RESIZABLE;
    m_services.m_pDeviceOptions->m_values["WindowWidth"] = 2147483647;
    m_services.m_pDeviceOptions->m_values["WindowHeight"] = 2147483647;
    zun::tidemark::ETRenderCore core(nullptr, 0);
    core.PublishWindowSize(1600.0f, 1200.0f, 2.0f);
    m_pClient->UpdateCanvasSize();
    const zun::tidemark::ETFrameData& frame = core.GetLogicFrame();
    EXPECT_EQ(frame.m_requestedWidth, 2 * Client::MAX_WINDOW_EXTENT);
    EXPECT_EQ(frame.m_requestedHeight, 2 * Client::MAX_WINDOW_EXTENT);
}

TEST_F(ClientDrawTest, DeferredCanvasUpdateRunsOnceItIsDueInTheStatesThatAllowIt)
{
    struct Case {
        int32_t state;
        int64_t due;
        bool runs;
    };
    const Case cases[] = {
        {Client::CLIENT_STATE_TITLE, 999999, true},
        {Client::CLIENT_STATE_GAME, 999999, true},
        {Client::CLIENT_STATE_LOGIN, 999999, true},
        {Client::CLIENT_STATE_TITLE, 1000000, false}, // not earlier than now
        {Client::CLIENT_STATE_TITLE, 0, false},
        {Client::CLIENT_STATE_MAP_BUILD, 999999, false},
        {Client::CLIENT_STATE_RECONNECT, 999999, false},
    };
    for (const Case& c : cases) {
        m_pClient->GetDrawing().SetCanvasUpdateDueMs(c.due);
        DrawIn(c.state);
        EXPECT_EQ(m_pClient->GetDrawing().GetCanvasUpdateDueMs() == 0, c.runs || c.due == 0) << c.state << " " << c.due;
    }
}

TEST_F(ClientDrawTest, PauseChangesReachTheOutputPlayers)
{
    zun::tidemark::PlatformServices& platform = *zun::tidemark::GetPlatformServices();
    platform.OnPause();
    m_pClient->OnAppActiveChanged(false);
    EXPECT_EQ(m_services.m_log.Joined(), "output-paused");
    DrawIn(Client::CLIENT_STATE_ERROR);
    platform.m_paused = false;
    m_pClient->OnAppActiveChanged(true);
    EXPECT_EQ(m_services.m_log.Joined(), "audio-draw-paused console-draw output-running");
}

} // namespace
