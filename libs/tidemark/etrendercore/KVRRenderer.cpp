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

KVRFrameResult KVRRenderer::RenderFrame(bool draw, bool redraw)
{
    AssertRenderThread();
    ETRenderCore* pCore = ETRenderCore::GetInstance();
    if (pCore == nullptr) {
        return KVRFrameResult::NOT_DRAWN;
    }
    const bool met = pCore->GetFrameBarrier().ArriveAndWait();
    if (!met) {
        return KVRFrameResult::NOT_DRAWN;
    }
    if (!draw || !m_rendering.load(std::memory_order_relaxed)) {
        m_framesPassed.fetch_add(1, std::memory_order_relaxed);
        return KVRFrameResult::NOT_DRAWN;
    }
    pCore->ApplyWindowRequests();
    const bool drawn = pCore->DrawRenderFrame(redraw);
    m_framesRendered.fetch_add(1, std::memory_order_relaxed);
    if (drawn) {
        return KVRFrameResult::DRAWN;
    }
    return pCore->GetCompositor() != nullptr ? KVRFrameResult::UNCHANGED : KVRFrameResult::NOT_DRAWN;
}

KVRRendererStatistics KVRRenderer::GetStatistics() const
{
    std::lock_guard<std::mutex> lock(m_statisticsMutex);
    return m_statistics;
}

void KVRRenderer::RecordFrame(const KVRRendererStatistics& frame)
{
    std::lock_guard<std::mutex> lock(m_statisticsMutex);
    m_statistics.m_presentMicroseconds = frame.m_presentMicroseconds;
    for (int i = 0; i < 3; ++i) {
        m_statistics.m_phaseSums[i] += frame.m_phaseSums[i];
    }
    m_statistics.m_vertexSum += frame.m_vertexSum;
    ++m_statistics.m_frames;
    m_statistics.m_memoryInUse = frame.m_memoryInUse;
    m_statistics.m_textureUploads = frame.m_textureUploads;
    m_statistics.m_sceneTriangles = frame.m_sceneTriangles;
    m_statistics.m_canvasPixelsUploaded = frame.m_canvasPixelsUploaded;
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
