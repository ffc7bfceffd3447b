#include "libs/tidemark/etrendercore/ETRenderCore.h"

#include "libs/framework/baseapp/BaseApp.h"
#include "libs/hal/windowing/ios/Window.h"
#include "libs/vmk/Assert.h"

#include <atomic>

namespace zun::tidemark {

namespace {

std::atomic<ETRenderCore*> g_pRenderCore{nullptr};

} // namespace

ETRenderCore::ETRenderCore() : m_frameBarrier([this] { SwapFrames(); }) {}

ETRenderCore::ETRenderCore(BaseApp* pApplication, int32_t) : ETRenderCore()
{
    m_pApplication = pApplication;
    ETRenderCore* pExpected = nullptr;
    ZUN_ASSERT_MSG(g_pRenderCore.compare_exchange_strong(pExpected, this, std::memory_order_acq_rel),
                   "a render core is already published");
    m_published = true;
}

ETRenderCore::~ETRenderCore()
{
    StopMixer();
    if (m_published) {
        g_pRenderCore.store(nullptr, std::memory_order_release);
    }
}

ETRenderCore* ETRenderCore::GetInstance()
{
    return g_pRenderCore.load(std::memory_order_acquire);
}

void ETRenderCore::CreateGPUResources()
{
    // The bridge's drawing adds its shaders, layouts, buffers and textures
    // here; the core itself needs none yet.
    m_gpuResourcesCreated = true;
    ++m_gpuResourceCreations;
}

void ETRenderCore::ReleaseGPUResources()
{
    m_gpuResourcesCreated = false;
}

void ETRenderCore::RequestWindowSize(int32_t width, int32_t height)
{
    ETFrameData& frame = GetLogicFrame();
    frame.m_requestedWidth = width;
    frame.m_requestedHeight = height;
    frame.m_windowRequests |= ETFrameData::REQUEST_WINDOW_SIZE;
}

void ETRenderCore::ApplyWindowRequests()
{
    ETFrameData& frame = GetRenderFrame();
    Window* pWindow = m_pApplication != nullptr ? m_pApplication->GetWindow() : nullptr;
    if (pWindow != nullptr) {
        if (frame.HasWindowSizeRequest() && frame.m_requestedWidth > 0 && frame.m_requestedHeight > 0) {
            pWindow->SetSize(static_cast<float>(frame.m_requestedWidth), static_cast<float>(frame.m_requestedHeight));
        }
        if ((frame.m_windowChanges & ETFrameData::WINDOW_CHANGED_TOPMOST) != 0) {
            pWindow->SetTopmost(frame.m_windowTopmost);
        }
    }
    frame.m_windowRequests = 0;
    frame.m_windowChanges = 0;
}

void ETRenderCore::SwapFrames()
{
    ETFrameData& oldRender = GetRenderFrame();
    ETFrameData& written = GetLogicFrame();
    // Requests of the previous frame that the main thread did not apply
    // (a frame that only passed the barrier) stay pending unless the logic
    // thread made newer ones.
    if (oldRender.HasWindowSizeRequest() && !written.HasWindowSizeRequest()) {
        written.m_requestedWidth = oldRender.m_requestedWidth;
        written.m_requestedHeight = oldRender.m_requestedHeight;
    }
    written.m_windowRequests |= oldRender.m_windowRequests;
    if ((oldRender.m_windowChanges & ETFrameData::WINDOW_CHANGED_TOPMOST) != 0 &&
        (written.m_windowChanges & ETFrameData::WINDOW_CHANGED_TOPMOST) == 0) {
        written.m_windowTopmost = oldRender.m_windowTopmost;
    }
    written.m_windowChanges |= oldRender.m_windowChanges;

    m_logicIndex ^= 1u;
    // The next logic frame starts from the frame just handed over, without
    // its one-frame requests.
    ETFrameData& next = GetLogicFrame();
    next = written;
    next.m_windowRequests = 0;
    next.m_windowChanges = 0;
    next.m_frameFlags = 0;
    next.m_frameNumber = written.m_frameNumber + 1;
}

} // namespace zun::tidemark
