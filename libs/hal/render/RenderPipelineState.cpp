#include "libs/hal/render/RenderPipelineState.h"

#include "libs/hal/render/CommonRenderStates.h"
#include "libs/vmk/Assert.h"

#include <algorithm>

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
    m_TextureBindings.clear();
}

void RenderPipelineState::AddTextureSampler(uint32_t textureUnit, const render::Texture* pTexture,
                                            int32_t samplerLocation, const SamplerState* pSamplerState, uint8_t flags)
{
    const TextureBinding binding{pTexture, pSamplerState, textureUnit, samplerLocation, flags};
    if (std::find(m_TextureBindings.begin(), m_TextureBindings.end(), binding) != m_TextureBindings.end()) {
        ZUN_FAIL("Attempting to add duplicate entry to RenderPipelineState");
    }
    m_TextureBindings.push_back(binding);
}

} // namespace zun
