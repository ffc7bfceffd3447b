#include "libs/framework/graphicsapp/GraphicsApp.h"

#include "libs/framework/frametiming/FrameClock.h"
#include "libs/hal/input/InputHAL.h"
#include "libs/hal/render/BuiltInShaderLibrary.h"
#include "libs/hal/render/CommonRenderStates.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/GPUMemoryZoneScope.h"
#include "libs/hal/render/RenderContext.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/system/DeviceInfo.h"
#include "libs/hal/thread/ThisThread.h"
#include "libs/hal/windowing/ios/OpenGLView.h"
#include "libs/hal/windowing/ios/OpenGLViewBacking.h"
#include "libs/hal/windowing/ios/Window.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/pool/SharedUniquePool.h"

#include <chrono>
#include <cmath>
#include <utility>

namespace zun {

namespace {

// Key code 68 toggles full screen; remembered across frames.
constexpr int32_t FULLSCREEN_KEY = 68;
bool g_fullscreenKeyWasDown = false;

uint32_t RoundToPixels(float value)
{
    return static_cast<uint32_t>(std::lround(value));
}

int64_t FrameClockNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}


} // namespace

GraphicsApp::GraphicsApp() : DeviceCallback(false, 1)
{
    m_quitCallback = [this] {
        RequestQuit();
        return true;
    };
    if (!DeviceInfo::Exists()) {
        DeviceInfo::Create();
    }
    if (!RenderDevice::Exists()) {
        new RenderDevice();
    }
}

GraphicsApp::~GraphicsApp()
{
    if (m_Window != nullptr) {
        m_Window->quit.Unsubscribe(&m_quitCallback);
    }
    m_View = nullptr;
    m_Window = nullptr;
    delete RenderDevice::InstancePtr();
    if (DeviceInfo::Exists()) {
        DeviceInfo::Destroy();
    }
    Unregister();
}

void GraphicsApp::SetInitParams(const AppInitParams& params)
{
    BaseApp::SetInitParams(params);
    if (m_WindowDesc.m_Width == 0) {
        m_WindowDesc.m_Width = RoundToPixels(static_cast<float>(params.m_Width) / params.m_Scale);
        m_WindowDesc.m_Height = RoundToPixels(static_cast<float>(params.m_Height) / params.m_Scale);
        m_WindowDesc.m_WindowFlags = params.m_WindowFlags;
    }
}

void GraphicsApp::MainWindowInit(const AppInitParams& params)
{
    SetInitParams(params);
    (void)DeviceInfo::Instance();
    SetWindow(vmk::make_unique<Window>(*this, params, m_WindowDesc));
    auto view = vmk::make_shared<OpenGLView>(m_Window.get(), GetInput(), 0.0f, 0.0f, m_Window->GetWidth(),
                                             m_Window->GetHeight());
    SetView(view);
}

bool GraphicsApp::MainInit(const AppInitParams& params)
{
    if (m_Window == nullptr && m_View == nullptr) {
        MainWindowInit(params);
    }
    this_thread::SetPriority(1);
    // The preset states first: the pooled pipeline states point at them.
    if (!CommonRenderStates::Exists()) {
        m_commonStates = vmk::make_unique<CommonRenderStates>();
    }
    if (!RenderStateCaches::Exists()) {
        m_stateCaches = vmk::make_unique<RenderStateCaches>(512, 512, 512);
    }
    RenderContextDesc desc;
    if (m_View != nullptr) {
        m_View->UpdateDrawableSize(desc);
    }
    ConfigureRenderDevice(desc);
    if (!RenderDevice::Instance().CreateRenderContexts(desc)) {
        return false;
    }
    Register(1);
    SetInitParams(params);
    if (!BuiltInShaderLibrary::Exists()) {
        new BuiltInShaderLibrary();
        m_ownsShaderLibrary = true;
    }
    m_Timer.MarkFirstMainLoop();
    RenderContext* pContext = RenderDevice::Instance().GetCurrentThreadRenderContext();
    ZUN_ASSERT(pContext != nullptr);
    pContext->Lock();
    const bool initialised = Init(params);
    if (!initialised) {
        pContext->Unlock();
    }
    FrameClock::Get().Tick();
    return initialised;
}

void GraphicsApp::MainShutdown()
{
    Unregister();
    RenderDevice* pDevice = RenderDevice::InstancePtr();
    if (pDevice != nullptr && pDevice->GetRenderThreadRenderContext() != nullptr) {
        RenderContext* pContext = pDevice->GetRenderThreadRenderContext();
        // Still locked when the first frame never came.
        if (pContext->IsLocked() && !m_FirstFrameDone) {
            pContext->Unlock();
        }
        if (m_ownsShaderLibrary) {
            pContext->Lock();
            delete BuiltInShaderLibrary::InstancePtr();
            pContext->Unlock();
            m_ownsShaderLibrary = false;
        }
        pDevice->DestroyRenderContexts();
    } else if (m_ownsShaderLibrary) {
        delete BuiltInShaderLibrary::InstancePtr();
        m_ownsShaderLibrary = false;
    }
    m_stateCaches = nullptr;
    m_commonStates = nullptr;
    delete pDevice;
    SharedUniquePool::CheckAllPools();
}

void GraphicsApp::MainWindowShutdown()
{
    RenderDevice* pDevice = RenderDevice::InstancePtr();
    ZUN_ASSERT_MSG(pDevice == nullptr || pDevice->GetRenderThreadRenderContext() == nullptr,
                   "Call MainShutdown() before calling MainWindowShutdown()!");
    if (m_Window != nullptr) {
        m_Window->quit.Unsubscribe(&m_quitCallback);
        m_View = nullptr;
        m_Window = nullptr;
    }
}

void GraphicsApp::MainUpdate(float deltaSeconds)
{
    GPUMemoryZoneScope zone("GraphicsAppUpdate");
    ZUN_ASSERT(m_Timer.GetMainLoopInterval() > 0);
    this_thread::RegisterMainThread(false);
    RunMainThreadTasks();

    RenderDevice& device = RenderDevice::Instance();
    if (!m_FirstFrameDone) {
        LateInit();
        if (RenderContext* pContext = device.GetCurrentThreadRenderContext()) {
            pContext->Unlock();
        }
        CheckViewSize();
        m_FirstFrameDone = true;
    }

    const uint32_t cap = HasActiveWindow() ? m_FrameRateCap : m_FrameRateCapInactive;
    const uint32_t due = m_Timer.Update(cap);

    if (m_Timer.IsRenderingDisabled()) {
        GPUMemoryZoneScope disabled("GraphicsAppUpdate_RenderingDisabled");
        if (due == 0) {
            this_thread::SleepMs(1);
            return;
        }
        RenderContext* pContext = device.GetCurrentThreadRenderContext();
        m_InFixedUpdate = true;
        if (pContext != nullptr) {
            pContext->Lock();
        }
        RunFixedUpdates(due, true);
        m_InFixedUpdate = false;
        if (pContext != nullptr) {
            pContext->Unlock();
        }
        return;
    }

    GPUMemoryZoneScope enabled("GraphicsAppUpdate_RenderingEnabled");
    CheckViewSize();
    const bool fullscreenKeyDown = IsKeyDown(FULLSCREEN_KEY);
    if (fullscreenKeyDown && !g_fullscreenKeyWasDown && m_Window != nullptr && m_Window->GetView() != nullptr) {
        // This platform offers no display modes: the request changes nothing.
        (void)m_Window->IsFullscreen();
    }
    g_fullscreenKeyWasDown = fullscreenKeyDown;

    RenderContext* pContext = device.GetCurrentThreadRenderContext();
    ZUN_ASSERT(pContext != nullptr);
    pContext->Lock();
    RunRenderTasks();

    m_InFixedUpdate = true;
    RunFixedUpdates(due, false);
    m_InFixedUpdate = false;

    RenderContext* pMain = device.GetRenderThreadRenderContext();
    m_keepShownFrame = false;
    // Taken once per rendering frame: a frame that does not render keeps
    // the damage for the next that does.
    if (m_View != nullptr && m_View->GetBacking() != nullptr && m_View->GetBacking()->TakeNeedsDisplay()) {
        m_windowDamaged = true;
    }
    bool rendered = false;
    if (pMain != nullptr && pMain->BeginFrame()) {
        rendered = true;
        FrameClock::Get().Tick();
        FrameTimeStats& stats = m_Timer.GetFrameStats();
        stats.BeginFrame(FrameClock::Get().GetLastTickNs());
        Render(deltaSeconds);
        stats.EndFrame(FrameClockNowNs());
        stats.AddSample();
        stats.AddUpdateSample();
        pMain->EndFrame();
    }
    if (rendered) {
        m_windowDamaged = false;
    }
    if (pMain != nullptr && m_Window != nullptr && m_Window->GetView() == pMain->GetDesc().m_OpenGLView &&
        m_InDisplayLinkFrame && !m_keepShownFrame) {
        pMain->Present();
    }
    m_keepShownFrame = false;
    m_Timer.CountRenderedFrame();

    if (m_ContextResetRequested && pMain != nullptr) {
        m_ContextResetRequested = false;
        device.GetGPUMemoryZoneMonitor().RefreshStatistics();
        RenderContextDesc desc = pMain->GetDesc();
        ZUN_ASSERT(desc.m_OpenGLView == m_View);
        pMain->Reset(desc);
        device.GetGPUMemoryZoneMonitor().RefreshStatistics();
    } else {
        device.CallEndFrameCallbacks();
    }
    pContext->Unlock();
}

void GraphicsApp::RunFixedUpdates(uint32_t count, bool untilRenderingEnabled)
{
    for (uint32_t k = 1; k <= count; ++k) {
        FixedUpdate(k == count);
        m_Timer.CountUpdate();
        if (k < count) {
            if (m_UpdateContinue && !m_UpdateContinue()) {
                return;
            }
            if (untilRenderingEnabled && !m_Timer.IsRenderingDisabled()) {
                return;
            }
        }
    }
}

void GraphicsApp::RunRenderTasks()
{
    ZUN_ASSERT(this_thread::IsMainThread());
    for (;;) {
        MainThreadTask task;
        MainThreadTaskWaiter* pWaiter = nullptr;
        {
            std::lock_guard lock(m_renderTaskMutex);
            if (!m_renderTasks.PopFront(task, pWaiter)) {
                return;
            }
        }
        task(*this);
    }
}

void GraphicsApp::PostRenderTask(MainThreadTask task)
{
    std::lock_guard lock(m_renderTaskMutex);
    m_renderTasks.PushBack(std::move(task));
}

void GraphicsApp::CheckViewSize()
{
    if (m_View == nullptr) {
        return;
    }
    float width = 0.0f;
    float height = 0.0f;
    m_View->GetSize(&width, &height);
    width /= m_InitParams.m_Scale;
    height /= m_InitParams.m_Scale;
    if (width <= 0.0f || height <= 0.0f) {
        return;
    }
    const uint32_t pixelWidth = RoundToPixels(width);
    const uint32_t pixelHeight = RoundToPixels(height);
    if (pixelWidth == m_WindowDesc.m_Width && pixelHeight == m_WindowDesc.m_Height) {
        return;
    }
    m_WindowDesc.m_Width = pixelWidth;
    m_WindowDesc.m_Height = pixelHeight;
    if (RenderDevice* pDevice = RenderDevice::InstancePtr()) {
        if (RenderContext* pMain = pDevice->GetRenderThreadRenderContext()) {
            pMain->CheckViewResize(false);
        }
    }
}

void GraphicsApp::ResetFrameStats()
{
    m_Timer.GetFrameStats().Reset();
}

void GraphicsApp::SetWindow(vmk::unique_ptr<Window>&& window)
{
    if (m_Window != nullptr) {
        m_Window->quit.Unsubscribe(&m_quitCallback);
    }
    m_Window = std::move(window);
    if (m_Window != nullptr) {
        m_Window->quit.Subscribe(&m_quitCallback);
    }
}

void GraphicsApp::SetView(const vmk::shared_ptr<OpenGLView>& view)
{
    ZUN_ASSERT(this_thread::IsMainThread());
    ZUN_ASSERT(RenderDevice::Exists());
    vmk::shared_ptr<OpenGLView> oldView = m_View;
    m_View = view;
    if (m_Window != nullptr && view != nullptr) {
        m_Window->SetView(view);
    }
    if (RenderContext* pMain = RenderDevice::Instance().GetRenderThreadRenderContext()) {
        if (oldView != view) {
            pMain->RunOnContextThread([view](RenderContext& context) { context.ReplaceView(view); }, true);
        }
    }
    ZUN_ASSERT_MSG(!oldView || oldView.get() == view.get() || oldView.use_count() == 1,
                   "Leaked OpenGLView shared_ptr (count %i)", static_cast<int>(oldView.use_count()));
}

void GraphicsApp::SetUpdateContinueCallback(std::function<bool()> callback)
{
    m_UpdateContinue = std::move(callback);
}

void GraphicsApp::Update()
{
    ZUN_FAIL("GraphicsApp::Update is not part of the frame loop");
}

void GraphicsApp::HandlePlatformData(const void*) {}
void GraphicsApp::ConfigureRenderDevice(RenderContextDesc&) {}

void GraphicsApp::RequestQuit()
{
    SetRunning(false);
}

void GraphicsApp::LateInit() {}

void GraphicsApp::SetWindowDesc(const WindowDesc& desc)
{
    const uint32_t width = m_WindowDesc.m_Width;
    const uint32_t height = m_WindowDesc.m_Height;
    m_WindowDesc = desc;
    if (m_Window == nullptr) {
        m_WindowDesc.m_Width = width;
        m_WindowDesc.m_Height = height;
        return;
    }
    ApplyWindowDescription();
}

void GraphicsApp::ApplyWindowDescription()
{
    if (m_Window == nullptr) {
        return;
    }
    m_Window->SetTitle(m_WindowDesc.m_Title.c_str());
    m_Window->SetSize(static_cast<float>(m_WindowDesc.m_Width), static_cast<float>(m_WindowDesc.m_Height));
}

bool GraphicsApp::HasActiveWindow() const
{
    return m_Window != nullptr && m_Window->GetView() != nullptr && m_Window->IsActive();
}

} // namespace zun
