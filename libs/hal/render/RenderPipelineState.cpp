#include "libs/hal/render/RenderPipelineState.h"

#include "libs/hal/render/CommonRenderStates.h"

namespace zun {

RenderPipelineState::RenderPipelineState()
{
    Reset();
}

void RenderPipelineState::Reset()
{
    const CommonRenderStates& states = CommonRenderStates::Instance();
    m_pBlendState = &states.GetDefaultBlendState();
    m_pDepthStencilState = &states.GetDefaultDepthStencilState();
    m_pRasterState = &states.GetDefaultRasterState();
    m_pShaderProgram = nullptr;
    m_ConstantBuffers.clear();
    m_PostConstantBuffers.clear();
}

} // namespace zun
