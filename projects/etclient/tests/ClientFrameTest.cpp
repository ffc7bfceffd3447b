// The client's frames on the headless driver, read back from the drawable:
// while the client loads, the main thread's loading screen shows the bar at
// the loading stage's percentage; once the client reaches the title state
// the loading screen is gone and the frame is the client's own canvas (an
// empty title frame while the title screen draws nothing).

#include "libs/clientapp/ClientApp.h"
#include "libs/clientapp/LogicThreadLoop.h"
#include "libs/hal/render/RenderContext.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/thread/ThreadPool.h"
#include "libs/tidemark/etrendercore/KVRRenderer.h"
#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/loading/LoadingOverlay.h"
#include "libs/vmk/AutoSingleton.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/ClientGlobals.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace {

using namespace zun;

// A title screen that draws one red square in the canvas's top-left corner,
// so that the title state's frame shows it went through the canvas.
class MarkerTitle final : public TitleScreenService {
public:
    void Draw(Client&, tidemark::Pix2D& surface) override { surface.FillRect(0, 0, 100, 100, 0xff0000); }
};

ClientServices MakeServices()
{
    ClientServices services;
    services.m_pTitleScreen = vmk::make_unique<MarkerTitle>();
    return services;
}

// The real client whose tick stands in for the configuration and loading
// stages: it holds the state the test asks for, with the loading percent
// the test sets, and leaves the loading states the way the loading stage
// does (ending the loading screen).
class FrameClient final : public Client {
public:
    explicit FrameClient(ClientApp& application) : Client(&application, MakeServices()) {}
    void Tick() override
    {
        g_loadingPercent = s_percent.load();
        const int32_t target = s_targetState.load();
        if (GetState() != target) {
            if (target > CLIENT_STATE_LOADING) {
                m_showLoadingOverlay.store(false, std::memory_order_release);
            }
            SetState(target);
        }
        s_ticks.fetch_add(1);
    }

    static inline std::atomic<int32_t> s_targetState{CLIENT_STATE_LOADING};
    static inline std::atomic<int32_t> s_percent{50};
    static inline std::atomic<int32_t> s_ticks{0};
    static inline const char* s_pDataFolder = nullptr;
};

vmk::unique_ptr<GameClientInterface> MakeFrameClient(ClientApp& application)
{
    auto pClient = vmk::make_unique<FrameClient>(application);
    pClient->SetDataFolder(FilePath(FrameClient::s_pDataFolder));
    pClient->SetLogicLoop(&LogicThreadLoop::Get());
    return pClient;
}

using Rgba = std::array<uint8_t, 4>;

Rgba ReadPixel(int32_t x, int32_t y)
{
    Rgba rgba{};
    RenderDevice::Instance().GetCurrentThreadRenderContext()->ReadPixels(x, y, 1, 1, rgba.data());
    return rgba;
}

class ClientFrameTest : public testing::Test {
protected:
    void SetUp() override
    {
        FrameClient::s_targetState = Client::CLIENT_STATE_LOADING;
        FrameClient::s_percent = 50;
        FrameClient::s_ticks = 0;
        FrameClient::s_pDataFolder = m_folder.Path().c_str();
        ClientApp::SetClientFactory(&MakeFrameClient);
        m_params.m_Width = 320;
        m_params.m_Height = 240;
        m_params.m_Scale = 1.0f;
        const char* arguments[] = {"quorl"};
        m_params.m_SystemInitParams = SystemInitParams(1, arguments);
    }
    void TearDown() override
    {
        ClientApp::SetClientFactory(nullptr);
        vmk::AutoSingleton<ThreadPool>::Destroy();
    }

    // Runs display frames until the condition holds (true) or a minute passed.
    static bool RunFramesUntil(ClientApp& app, const std::function<bool()>& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            app.MainUpdate(0.016f);
        }
        return true;
    }

    testing_support::TemporaryDirectory m_folder;
    AppInitParams m_params;
};

TEST_F(ClientFrameTest, LoadingBarThenAnEmptyTitleFrame)
{
    ClientApp app;
    ASSERT_TRUE(app.MainInit(m_params));
    // The launch parameters handed the application the client's window
    // description; the window kept the screen's size.
    EXPECT_EQ(app.GetWindowDesc().m_GameAreaWidth, 765u);
    EXPECT_EQ(app.GetWindowDesc().m_GameAreaHeight, 503u);
    EXPECT_EQ(app.GetWindowDesc().m_WindowFlags, 1);
    EXPECT_EQ(app.GetWindowDesc().m_Width, 320u);
    EXPECT_EQ(app.GetWindowDesc().m_Height, 240u);
    app.SetRunning(true);
    // Not the display-link frame: nothing is presented, so the drawable
    // keeps the frame for reading back.
    app.SetInDisplayLinkFrame(false);

    ASSERT_TRUE(RunFramesUntil(app, [&] {
        return FrameClient::s_ticks.load() > 0 && app.GetLoadingOverlay() != nullptr &&
               app.GetLoadingOverlay()->GetProgress() == 50.0f;
    }));
    // Two more frames: the loading screen has drawn its bar.
    app.MainUpdate(0.016f);
    app.MainUpdate(0.016f);

    RenderContext& context = *RenderDevice::Instance().GetRenderThreadRenderContext();
    const int32_t width = static_cast<int32_t>(context.GetDesc().m_Width);
    const int32_t height = static_cast<int32_t>(context.GetDesc().m_Height);
    // The bar runs from 0.2 to 0.8 of the width, 0.25 to 0.325 of the
    // height from the bottom; at 50 % it is filled up to the middle.
    const int32_t barY = height * 29 / 100;
    const int32_t filledX = width * 30 / 100;
    const int32_t emptyX = width * 70 / 100;
    context.Lock();
    const Rgba filled = ReadPixel(filledX, barY);
    const Rgba empty = ReadPixel(emptyX, barY);
    context.Unlock();
    EXPECT_GE(filled[0], 240);
    EXPECT_GE(filled[1], 180);
    EXPECT_NEAR(empty[0], 71, 3);
    EXPECT_NEAR(empty[1], 78, 3);

    // The percent rises: the bar follows.
    FrameClient::s_percent = 90;
    ASSERT_TRUE(RunFramesUntil(app, [&] { return app.GetLoadingOverlay()->GetProgress() == 90.0f; }));
    app.MainUpdate(0.016f);
    context.Lock();
    const Rgba filledLater = ReadPixel(emptyX, barY);
    context.Unlock();
    EXPECT_GE(filledLater[0], 240) << "at 90 % the bar is filled past 70 % of the width";

    // The title state: the loading screen goes, the client's canvas is the
    // frame: the title screen's square at the top left, empty elsewhere.
    FrameClient::s_targetState = Client::CLIENT_STATE_TITLE;
    const uint64_t before = tidemark::KVRRenderer::Instance().GetFramesRendered();
    ASSERT_TRUE(RunFramesUntil(app, [&] { return app.GetLoadingOverlay() == nullptr; }));
    app.MainUpdate(0.016f);
    app.MainUpdate(0.016f);
    EXPECT_GT(tidemark::KVRRenderer::Instance().GetFramesRendered(), before);
    context.Lock();
    const Rgba marker = ReadPixel(2, height - 3);
    EXPECT_GE(marker[0], 240);
    EXPECT_LE(marker[1], 8);
    const std::array<std::array<int32_t, 2>, 5> points{{
        {filledX, barY}, {emptyX, barY}, {width / 2, height / 2}, {1, 1}, {width - 2, height - 2}}};
    for (const auto& point : points) {
        const Rgba rgba = ReadPixel(point[0], point[1]);
        EXPECT_LE(rgba[0], 8) << point[0] << "," << point[1];
        EXPECT_LE(rgba[1], 8) << point[0] << "," << point[1];
        EXPECT_LE(rgba[2], 8) << point[0] << "," << point[1];
    }
    context.Unlock();

    app.SetRunning(false);
    app.MainShutdown();
    app.MainWindowShutdown();
}

} // namespace
