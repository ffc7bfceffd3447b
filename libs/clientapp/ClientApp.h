#pragma once
// The one concrete application of the system: a graphics application that
// hosts the game. It owns the render core (the frame hand-off between the
// logic thread and the main thread), the game client object, the input
// objects and the "Logic thread". Start-up hands the launch arguments to the
// client, creates the thread pool and the render side, then starts the
// logic thread; each display frame meets the logic thread at the frame
// barrier; shutdown releases the barrier, joins the logic thread, releases
// the GPU resources and lets the client shut down, in that order.
//
// It is also the host the ported client library sees (tidemark's AppHost):
// the render core, the game shell and the platform services reach the
// window, the frame-rate caps and the keyboard through it. CreateApp
// publishes it as the process-wide host, DestroyApp takes it back.
//
// The game client comes from the client factory (SetClientFactory before
// CreateApp); without one the application hosts a small stand-in that
// ticks, shows the loading screen and hands its frames over.

#include "libs/framework/graphicsapp/GraphicsApp.h"
#include "libs/hal/input/InputBase.h"
#include "libs/hal/input/InputHAL.h"
#include "libs/hal/system/callstack/CrashReporter.h"
#include "libs/tidemark/apphost/AppHost.h"
#include "libs/tidemark/etrendercore/ETRenderCore.h"

#include <pthread.h>

#include <atomic>
#include <functional>

namespace zun {

class GameClientInterface;
namespace tidemark {
class LoadingOverlay;
}

class ClientApp final : public GraphicsApp, public CrashReporter, public tidemark::AppHost {
public:
    using ClientFactory = vmk::unique_ptr<GameClientInterface> (*)(ClientApp& application);

    ClientApp();
    ~ClientApp() override;

    // Process-wide: the application object made by CreateApp.
    static ClientApp* CreateApp();
    static void DestroyApp(ClientApp* pApplication);
    static void SetClientFactory(ClientFactory factory);

    void ConfigureInitParams(AppInitParams& params) override;
    bool MainInit(const AppInitParams& params) override;
    void MainShutdown() override;
    void MainUpdate(float deltaSeconds) override;
    InputHAL* GetInput() override { return &m_input; }
    void OnDeactivate() override;
    void OnPause() override;
    void OnResume() override;
    bool Init(const AppInitParams& params) override;
    void FixedUpdate(bool last) override;
    void Render(float deltaSeconds) override;
    void ConfigureRenderDevice(RenderContextDesc& desc) override;
    void OnDeviceLost() override;
    void OnDeviceReset(bool afterReset) override;
    void Report(const CrashException& exception) override;

    Window* GetHostWindow() override { return GetWindow(); }
    void SetHostFrameRateCaps(uint32_t active, uint32_t inactive) override { SetFrameRateCaps(active, inactive); }
    void StopTextInputOnMainThread() override;

    GameClientInterface& GetClient() { return *m_client; }
    tidemark::ETRenderCore& GetRenderCore() { return m_renderCore; }
    InputBase& GetInputHub() { return m_inputHub; }
    bool IsRenderStarted() const { return m_RenderStarted; }
    bool IsLogicThreadRunning() const { return m_LogicThreadRunning.load(std::memory_order_acquire); }
    const tidemark::LoadingOverlay* GetLoadingOverlay() const { return m_pLoadingOverlay; }

private:
    static void* LogicThreadEntry(void* pArgument);
    void UpdateLoadingOverlay();
    void PublishWindowSize();

    tidemark::ETRenderCore m_renderCore;
    vmk::unique_ptr<GameClientInterface> m_client;
    pthread_t m_logicThread{};
    bool m_logicThreadJoinable = false;
    InputHAL m_input;
    InputBase m_inputHub;
    std::function<void(bool)> m_pauseCallback;
    bool m_RenderStarted = false;
    std::atomic<bool> m_LogicThreadRunning{false};
    bool m_RenderedThisFrame = false;
    std::atomic<bool>* m_pStartFlag = nullptr;
    tidemark::LoadingOverlay* m_pLoadingOverlay = nullptr;
};

} // namespace zun
