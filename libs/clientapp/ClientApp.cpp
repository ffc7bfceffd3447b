#include "libs/clientapp/ClientApp.h"

#include "libs/clientapp/LogicThreadLoop.h"
#include "libs/clientapp/StandInClient.h"
#include "libs/framework/gameclient/GameClientInterface.h"
#include "libs/framework/launcharguments/LaunchArguments.h"
#include "libs/hal/render/RenderContext.h"
#include "libs/hal/render/RenderContextDesc.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/system/callstack/CrashHandler.h"
#include "libs/hal/thread/ThisThread.h"
#include "libs/hal/thread/ThreadPool.h"
#include "libs/hal/windowing/ios/Window.h"
#include "libs/math/Random.h"
#include "libs/tidemark/etrendercore/ETRenderCore_RenderThread.h"
#include "libs/tidemark/etrendercore/KVRRenderer.h"
#include "libs/tidemark/quorl3/core/Utils.h"
#include "libs/tidemark/quorl3/loading/LoadingOverlay.h"
#include "libs/tidemark/quorl3/render/ETRenderCore_LogicThread.h"
#include "libs/vmk/Assert.h"

#include <atomic>
#include <cstdlib>
#include <ctime>

namespace zun {

namespace {

std::atomic<ClientApp::ClientFactory> g_clientFactory{nullptr};

vmk::unique_ptr<GameClientInterface> MakeClient(ClientApp& application)
{
    if (ClientApp::ClientFactory factory = g_clientFactory.load(std::memory_order_acquire)) {
        return factory(application);
    }
    return vmk::make_unique<StandInClient>();
}

} // namespace

ClientApp::ClientApp() : m_renderCore(this, 0), m_client(MakeClient(*this))
{
    CrashHandler::SetReporter(this);
}

ClientApp::~ClientApp()
{
    if (CrashHandler::GetReporter() == this) {
        CrashHandler::SetReporter(nullptr);
    }
    m_pauseCallback = nullptr;
    // A logic thread still running here would outlive everything it uses.
    ZUN_ASSERT_MSG(!m_logicThreadJoinable, "the logic thread was not joined");
    m_client = nullptr;
}

ClientApp* ClientApp::CreateApp()
{
    auto* pApplication = new ClientApp();
    SetApplication(pApplication);
    tidemark::SetAppHost(pApplication);
    return pApplication;
}

void ClientApp::DestroyApp(ClientApp* pApplication)
{
    if (tidemark::GetAppHost() == pApplication) {
        tidemark::SetAppHost(nullptr);
    }
    delete pApplication;
    SetApplication(nullptr);
}

void ClientApp::StopTextInputOnMainThread()
{
    PostMainThreadTask([](BaseApp& application) {
        if (InputHAL* pInput = application.GetInput()) {
            pInput->StopTextInput();
        }
    });
}

void ClientApp::SetClientFactory(ClientFactory factory)
{
    g_clientFactory.store(factory, std::memory_order_release);
}

void ClientApp::ConfigureInitParams(AppInitParams& params)
{
    params.m_ReferenceWidth = 0;
    params.m_ReferenceHeight = 0;
}

bool ClientApp::MainInit(const AppInitParams& params)
{
    const vmk::vector<vmk::string> arguments = LaunchArguments::Build(params.m_SystemInitParams);
    if (!LaunchArguments::HandOver(*m_client, arguments)) {
        return false;
    }
    const AppInitParams copy = params;
    m_input.Init();
    m_input.AddInputBase(m_inputHub);

    const time_t now = time(nullptr);
    Random::SetState(static_cast<uint32_t>(now));
    srand(static_cast<unsigned>(now));

    ThreadPool::CreateSingleton(ThreadPool::GetDefaultWorkerCount());
    return GraphicsApp::MainInit(copy);
}

bool ClientApp::Init(const AppInitParams&)
{
    if (Window* pWindow = GetWindow()) {
        pWindow->SetTitle("Elder Tide Stoneveil");
        pWindow->SetDisplayFlag(1);
    }
    m_renderCore.CreateGPUResources();
    tidemark::ETRenderCore_RenderThread::Instance().RegisterRenderThread(m_renderCore);
    tidemark::KVRRenderer::Instance().AssertRenderThread();
    m_RenderStarted = true;
    SetFrameRateCaps(60, 60);
    PublishWindowSize();

    // Reset before the thread starts, so that a shutdown that comes before
    // the loop's first pass still ends it.
    LogicThreadLoop::Get().SetShutdownTime(0);
    std::atomic<bool> started{false};
    m_pStartFlag = &started;
    ZUN_ASSERT(!m_logicThreadJoinable);
    if (CreatePThread(&m_logicThread, nullptr, &LogicThreadEntry, this) != 0) {
        ZUN_FAIL("thread constructor failed");
    }
    m_logicThreadJoinable = true;
    while (!started.load(std::memory_order_acquire)) {
        this_thread::SleepMs(100);
    }
    m_pStartFlag = nullptr;
    return true;
}

void* ClientApp::LogicThreadEntry(void* pArgument)
{
    auto& application = *static_cast<ClientApp*>(pArgument);
    this_thread::SetName("Logic thread");
    tidemark::ETRenderCore_LogicThread::Instance().RegisterLogicThread();
    tidemark::KVRRenderer::Instance().AssertLogicThread();
    application.m_LogicThreadRunning.store(true, std::memory_order_release);
    application.m_pStartFlag->store(true, std::memory_order_release);

    LogicThreadLoop::Environment environment;
    environment.m_pRenderCore = &application.m_renderCore;
    environment.m_scale = application.GetInitParams().m_Scale;
    LogicThreadLoop::Get().Run(*application.m_client, application.m_inputHub, application.GetWindow(), environment);
    // The loop ended: the main thread must never wait for it again.
    tidemark::KVRRenderer::Instance().ReleaseFrame();
    return nullptr;
}

void ClientApp::MainUpdate(float deltaSeconds)
{
    m_RenderedThisFrame = false;
    PublishWindowSize();
    GraphicsApp::MainUpdate(deltaSeconds);
    if (!m_RenderedThisFrame && m_RenderStarted) {
        tidemark::KVRRenderer::Instance().RenderFrame(false);
    }
}

void ClientApp::PublishWindowSize()
{
    if (Window* pWindow = GetWindow()) {
        m_renderCore.PublishWindowSize(pWindow->GetWidth(), pWindow->GetHeight(), GetInitParams().m_Scale);
    }
}

void ClientApp::Render(float)
{
    m_RenderedThisFrame = true;
    // The loading overlay is drawn over every frame (and one frame more to
    // take it away): a frame under it is drawn whole each time.
    const bool overlay =
        m_pLoadingOverlay != nullptr || m_client->m_showLoadingOverlay.load(std::memory_order_acquire);
    const tidemark::KVRFrameResult result =
        tidemark::KVRRenderer::Instance().RenderFrame(true, overlay || IsWindowDamaged());
    if (result == tidemark::KVRFrameResult::UNCHANGED) {
        // The window shows this frame already: nothing to upload, draw or
        // present.
        KeepShownFrame();
        return;
    }
    if (result == tidemark::KVRFrameResult::NOT_DRAWN) {
        // The bridge clears the drawable where it draws; here nothing did.
        RenderContext& context = *RenderDevice::Instance().GetRenderThreadRenderContext();
        const RenderContextDesc& desc = context.GetDesc();
        Viewport viewport;
        viewport.m_Width = static_cast<int32_t>(desc.m_Width);
        viewport.m_Height = static_cast<int32_t>(desc.m_Height);
        context.SetViewports(&viewport, 1);
        context.SetRenderTargets(nullptr);
        const Vector4 black(0.0f, 0.0f, 0.0f, 0.0f);
        context.ClearColour(&black, 1);
        context.ClearDepthStencil(0, CLEAR_DEPTH, 1.0f);
    }
    // Over the client's frame, which the bridge draws from a cleared screen.
    UpdateLoadingOverlay();
}

void ClientApp::UpdateLoadingOverlay()
{
    if (m_client->m_showLoadingOverlay.load(std::memory_order_acquire)) {
        if (m_pLoadingOverlay == nullptr) {
            m_pLoadingOverlay = new tidemark::LoadingOverlay(this);
        }
        if (m_client->m_loadingProgressChanged.exchange(0, std::memory_order_acq_rel) > 0) {
            m_pLoadingOverlay->SetProgress(m_client->m_loadingProgress.load(std::memory_order_relaxed));
        }
        m_pLoadingOverlay->Draw();
    } else if (m_pLoadingOverlay != nullptr) {
        delete m_pLoadingOverlay;
        m_pLoadingOverlay = nullptr;
    }
}

void ClientApp::OnDeactivate()
{
    m_inputHub.ResetTouches();
    m_client->ResetInput();
}

void ClientApp::OnPause()
{
    m_client->OnAppActiveChanged(false);
}

void ClientApp::OnResume()
{
    m_client->OnAppActiveChanged(true);
}

void ClientApp::FixedUpdate(bool) {}

void ClientApp::ConfigureRenderDevice(RenderContextDesc& desc)
{
    desc.m_DeferredContext = false;
}

void ClientApp::OnDeviceLost()
{
    m_renderCore.ReleaseGPUResources();
}

void ClientApp::OnDeviceReset(bool afterReset)
{
    if (afterReset) {
        m_renderCore.CreateGPUResources();
    } else {
        m_renderCore.ReleaseGPUResources();
    }
}

void ClientApp::Report(const CrashException&) {}

void ClientApp::MainShutdown()
{
    if (m_RenderStarted) {
        tidemark::KVRRenderer::Instance().ReleaseFrame();
    }
    LogicThreadLoop::Get().SetShutdownTime(tidemark::GetCurrentTimeMs());
    if (m_logicThreadJoinable) {
        pthread_join(m_logicThread, nullptr);
        m_logicThreadJoinable = false;
    }
    if (m_RenderStarted) {
        m_renderCore.ReleaseGPUResources();
    }
    m_client->Shutdown();
    if (m_pLoadingOverlay != nullptr) {
        RenderContext* pContext = RenderDevice::Instance().GetRenderThreadRenderContext();
        if (pContext != nullptr) {
            pContext->Lock();
        }
        delete m_pLoadingOverlay;
        m_pLoadingOverlay = nullptr;
        if (pContext != nullptr) {
            pContext->Unlock();
        }
    }
    GraphicsApp::MainShutdown();
}

} // namespace zun
