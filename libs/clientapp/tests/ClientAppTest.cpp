// The client application on the headless driver: start-up hands the
// launch arguments over (twice at most), starts the render side and the
// logic thread; frames meet the logic thread at the barrier and draw the
// loading screen; shutdown completes while the logic thread waits at the
// barrier, in order.

#include "libs/clientapp/ClientApp.h"
#include "libs/clientapp/LogicThreadLoop.h"
#include "libs/clientapp/StandInClient.h"
#include "libs/framework/gameclient/GameClientInterface.h"
#include "libs/hal/render/RenderContext.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/thread/ThreadPool.h"
#include "libs/tidemark/apphost/AppHost.h"
#include "libs/tidemark/etrendercore/KVRRenderer.h"
#include "libs/tidemark/quorl3/loading/LoadingOverlay.h"
#include "libs/vmk/AutoSingleton.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace zun;

// A client that rejects the first `m_rejections` argument lists, shows the
// loading screen at a set percentage and hands frames over.
class ScriptedClient final : public GameClientInterface {
public:
    bool ParseCommandLine(const vmk::Array<vmk::string>& arguments) override
    {
        ++s_parses;
        s_lastArgumentCount = static_cast<int>(arguments.size());
        return s_parses > s_rejections;
    }
    void Init(InputBase&) override
    {
        m_showLoadingOverlay = true;
        SetLoadingProgress(s_progress);
    }
    void Tick() override { s_ticks.fetch_add(1); }
    bool Draw(bool, float) override
    {
        s_draws.fetch_add(1);
        return tidemark::KVRRenderer::Instance().PresentLogicFrame();
    }
    void Quit() override { s_quits.fetch_add(1); }
    void Shutdown() override { s_shutdownAfterQuit = s_quits.load() == 1; }

    static inline int s_rejections = 0;
    static inline int s_parses = 0;
    static inline int s_lastArgumentCount = 0;
    static inline float s_progress = 50.0f;
    static inline std::atomic<int> s_ticks{0};
    static inline std::atomic<int> s_draws{0};
    static inline std::atomic<int> s_quits{0};
    static inline bool s_shutdownAfterQuit = false;
};

vmk::unique_ptr<GameClientInterface> MakeScriptedClient(ClientApp&)
{
    return vmk::make_unique<ScriptedClient>();
}

bool WaitUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class ClientAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScriptedClient::s_rejections = 0;
        ScriptedClient::s_parses = 0;
        ScriptedClient::s_progress = 50.0f;
        ScriptedClient::s_ticks = 0;
        ScriptedClient::s_draws = 0;
        ScriptedClient::s_quits = 0;
        ScriptedClient::s_shutdownAfterQuit = false;
        ClientApp::SetClientFactory(&MakeScriptedClient);
        m_params.m_Width = 320;
        m_params.m_Height = 240;
        m_params.m_Scale = 1.0f;
        const char* arguments[] = {"quorl", "12"};
        m_params.m_SystemInitParams = SystemInitParams(2, arguments);
    }
    void TearDown() override
    {
        ClientApp::SetClientFactory(nullptr);
        vmk::AutoSingleton<ThreadPool>::Destroy();
    }

    void ShutDown(ClientApp& app)
    {
        app.SetRunning(false);
        app.MainShutdown();
        app.MainWindowShutdown();
    }

    AppInitParams m_params;
};

TEST_F(ClientAppTest, ArgumentsRejectedTwiceEndStartUp)
{
    struct Case {
        int rejections;
        bool started;
        int parses;
    };
    const Case cases[] = {{2, false, 2}, {1, true, 2}, {0, true, 1}};
    for (const Case& c : cases) {
        ScriptedClient::s_rejections = c.rejections;
        ScriptedClient::s_parses = 0;
        ClientApp app;
        EXPECT_EQ(app.MainInit(m_params), c.started) << c.rejections << " rejections";
        EXPECT_EQ(ScriptedClient::s_parses, c.parses);
        if (c.rejections == 1) {
            EXPECT_EQ(ScriptedClient::s_lastArgumentCount, 7) << "the seven defaults alone";
        }
        if (c.started) {
            EXPECT_EQ(ThreadPool::GetSingleton().GetNumWorkers(), ThreadPool::GetDefaultWorkerCount());
            ShutDown(app);
            vmk::AutoSingleton<ThreadPool>::Destroy();
        } else {
            EXPECT_FALSE(app.IsRenderStarted());
        }
    }
}

TEST_F(ClientAppTest, FramesMeetTheLogicThreadAndDrawTheLoadingBar)
{
    ClientApp app;
    ASSERT_TRUE(app.MainInit(m_params));
    EXPECT_TRUE(app.IsRenderStarted());
    EXPECT_TRUE(app.IsLogicThreadRunning());
    EXPECT_EQ(app.GetFrameRateCap(), 60u);
    app.SetRunning(true);
    // Not the display-link frame: nothing is presented, so the drawable
    // keeps the frame for reading back.
    app.SetInDisplayLinkFrame(false);
    for (int frame = 0; frame < 5; ++frame) {
        app.MainUpdate(0.016f);
    }
    EXPECT_GE(ScriptedClient::s_draws.load(), 4) << "one logic pass per frame";
    EXPECT_GE(tidemark::KVRRenderer::Instance().GetFramesRendered(), 4u);
    ASSERT_NE(app.GetLoadingOverlay(), nullptr);
    EXPECT_FLOAT_EQ(app.GetLoadingOverlay()->GetProgress(), 50.0f);

    RenderContext& context = *RenderDevice::Instance().GetRenderThreadRenderContext();
    const int32_t width = static_cast<int32_t>(context.GetDesc().m_Width);
    const int32_t height = static_cast<int32_t>(context.GetDesc().m_Height);
    context.Lock();
    auto pixel = [&context](int32_t x, int32_t y) {
        std::array<uint8_t, 4> rgba{};
        context.ReadPixels(x, y, 1, 1, rgba.data());
        return rgba;
    };
    // The bar runs from 0.2 to 0.8 of the width, 0.25 to 0.325 of the height
    // from the bottom; at 50 % it is filled up to the middle. The shine may
    // brighten the filled part, never the rest.
    const int32_t barY = height * 29 / 100;
    const std::array<uint8_t, 4> filled = pixel(width * 30 / 100, barY);
    const std::array<uint8_t, 4> empty = pixel(width * 70 / 100, barY);
    const std::array<uint8_t, 4> outside = pixel(width / 2, height * 40 / 100);
    context.Unlock();
    EXPECT_GE(filled[0], 240);
    EXPECT_GE(filled[1], 180);
    EXPECT_NEAR(empty[0], 71, 3);
    EXPECT_NEAR(empty[1], 78, 3);
    EXPECT_NEAR(empty[2], 75, 3);
    EXPECT_LT(outside[1], 180) << "above the bar: the splash, not the bar";

    ShutDown(app);
    EXPECT_EQ(ScriptedClient::s_quits.load(), 1);
    EXPECT_TRUE(ScriptedClient::s_shutdownAfterQuit) << "the client quits on the logic thread before its shutdown";
}

TEST_F(ClientAppTest, ShutdownWhileTheLogicThreadWaitsAtTheBarrierCompletes)
{
    ClientApp app;
    ASSERT_TRUE(app.MainInit(m_params));
    // No frame runs: the logic thread's first draw waits for the main thread.
    ASSERT_TRUE(WaitUntil([&] { return app.GetRenderCore().GetFrameBarrier().GetWaitingCount() == 1; }));
    EXPECT_EQ(ScriptedClient::s_draws.load(), 1);
    ShutDown(app);
    EXPECT_EQ(ScriptedClient::s_quits.load(), 1);
    EXPECT_TRUE(LogicThreadLoop::Get().IsFinished());
    EXPECT_FALSE(RenderDevice::Exists());
}

TEST_F(ClientAppTest, TheApplicationIsTheHostThePortedLibrarySees)
{
    ClientApp* pApp = ClientApp::CreateApp();
    EXPECT_EQ(tidemark::GetAppHost(), pApp);
    EXPECT_EQ(pApp->GetRenderCore().GetHost(), pApp);

    EXPECT_EQ(pApp->GetRenderCore().SetFrameRateCaps(500), tidemark::ETRenderCore::MAX_FRAME_RATE_CAP);
    EXPECT_EQ(pApp->GetFrameRateCap(), uint32_t(tidemark::ETRenderCore::MAX_FRAME_RATE_CAP));
    EXPECT_EQ(pApp->GetFrameRateCapInactive(), uint32_t(tidemark::ETRenderCore::MAX_FRAME_RATE_CAP));
    EXPECT_EQ(pApp->GetHostWindow(), pApp->GetWindow());

    // From the logic thread the keyboard waits for the main thread's queue.
    const uint32_t queued = pApp->GetQueuedMainThreadTaskCount();
    std::thread([&] { tidemark::GetAppHost()->StopTextInputOnMainThread(); }).join();
    EXPECT_EQ(pApp->GetQueuedMainThreadTaskCount(), queued + 1);

    ClientApp::DestroyApp(pApp);
    EXPECT_EQ(tidemark::GetAppHost(), nullptr);
}

TEST_F(ClientAppTest, TheStandInClientShowsLoadingAndHandsFramesOver)
{
    ClientApp::SetClientFactory(nullptr);
    ClientApp app;
    ASSERT_TRUE(app.MainInit(m_params));
    app.SetRunning(true);
    for (int frame = 0; frame < 3; ++frame) {
        app.MainUpdate(0.016f);
    }
    auto& client = static_cast<StandInClient&>(app.GetClient());
    EXPECT_GE(client.GetDraws(), 2u);
    EXPECT_GE(client.GetTicks(), 10u) << "the first pass runs ten ticks";
    EXPECT_NE(app.GetLoadingOverlay(), nullptr);
    ShutDown(app);
    EXPECT_TRUE(client.HasQuit());
    // The logic thread's values, read once it has ended.
    EXPECT_EQ(client.m_canvasWidth, 320);
    EXPECT_EQ(client.m_canvasHeight, 240);
}

} // namespace
