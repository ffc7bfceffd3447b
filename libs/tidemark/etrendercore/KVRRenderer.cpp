#include "libs/tidemark/etrendercore/KVRRenderer.h"

#include "libs/tidemark/etrendercore/ETRenderCore.h"
#include "libs/tidemark/etrendercore/ETRenderCore_RenderThread.h"
#include "libs/tidemark/quorl3/render/ETRenderCore_LogicThread.h"
#include "libs/vmk/Assert.h"

namespace zun::tidemark {

KVRRenderer& KVRRenderer::Instance()
{
    // Kept for the process: the logic thread and the main thread reach it
    // until the very end of shutdown.
    static KVRRenderer* s_pInstance = new KVRRenderer();
    return *s_pInstance;
}

void KVRRenderer::AssertRenderThread() const
{
    ZUN_ASSERT(ETRenderCore_RenderThread::Instance().IsRenderThread());
}

void KVRRenderer::AssertLogicThread() const
{
    ZUN_ASSERT(ETRenderCore_LogicThread::Instance().IsLogicThread());
}

void KVRRenderer::RenderFrame(bool draw)
{
    AssertRenderThread();
    ETRenderCore* pCore = ETRenderCore::GetInstance();
    if (pCore == nullptr) {
        return;
    }
    const bool met = pCore->GetFrameBarrier().ArriveAndWait();
    if (!met) {
        return;
    }
    if (!draw) {
        m_framesPassed.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    pCore->ApplyWindowRequests();
    // The bridge's drawing of the client's frame comes here.
    m_framesRendered.fetch_add(1, std::memory_order_relaxed);
}

void KVRRenderer::ReleaseFrame()
{
    if (ETRenderCore* pCore = ETRenderCore::GetInstance()) {
        pCore->GetFrameBarrier().Shutdown();
    }
}

void KVRRenderer::EndLogicFrame()
{
    AssertLogicThread();
}

bool KVRRenderer::PresentLogicFrame()
{
    AssertLogicThread();
    ETRenderCore* pCore = ETRenderCore::GetInstance();
    if (pCore == nullptr) {
        return false;
    }
    return pCore->GetFrameBarrier().ArriveAndWait();
}

} // namespace zun::tidemark
