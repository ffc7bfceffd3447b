#include "libs/clientapp/StandInClient.h"

#include "libs/clientapp/LogicThreadLoop.h"
#include "libs/tidemark/etrendercore/ETRenderCore.h"
#include "libs/tidemark/etrendercore/KVRRenderer.h"

#include <algorithm>

namespace zun {

bool StandInClient::ParseCommandLine(const vmk::Array<vmk::string>&)
{
    return true;
}

void StandInClient::Init(InputBase&)
{
    m_showLoadingOverlay.store(true, std::memory_order_release);
    SetLoadingProgress(0.0f);
}

void StandInClient::Tick()
{
    m_ticks.fetch_add(1, std::memory_order_relaxed);
    if (m_progress < 100.0f) {
        m_progress = std::min(100.0f, m_progress + PROGRESS_PER_TICK);
        SetLoadingProgress(m_progress);
    }
}

bool StandInClient::Draw(bool, float)
{
    m_draws.fetch_add(1, std::memory_order_relaxed);
    tidemark::KVRRenderer& renderer = tidemark::KVRRenderer::Instance();
    renderer.EndLogicFrame();
    return renderer.PresentLogicFrame();
}

void StandInClient::OnCanvasResize()
{
    // The window's size, as the loop measured it.
    float width = 0.0f;
    float height = 0.0f;
    float scale = 1.0f;
    if (tidemark::ETRenderCore* pCore = tidemark::ETRenderCore::GetInstance()) {
        pCore->GetPublishedWindowSize(width, height);
        scale = pCore->GetPublishedScale();
    }
    LogicThreadLoop::ComputeCanvasSize(width, height, scale, m_sWidMin, m_sHeiMin, m_canvasWidth,
                                       m_canvasHeight);
}

void StandInClient::Quit()
{
    m_quit.store(true, std::memory_order_release);
}

} // namespace zun
