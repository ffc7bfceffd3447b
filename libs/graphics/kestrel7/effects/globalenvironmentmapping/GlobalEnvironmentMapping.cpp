#include "libs/graphics/kestrel7/effects/globalenvironmentmapping/GlobalEnvironmentMapping.h"

#include "libs/graphics/kestrel7/effects/ColourTargetLookup.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/RenderPipelineState.h"
#include "libs/hal/render/RenderTargets.h"
#include "libs/hal/render/ShaderProgram.h"
#include "libs/hal/render/Texture.h"
#include "libs/vmk/Assert.h"

namespace zun::graphics {

render::Texture* GlobalEnvironmentMapping::GetCurrentTexture(bool preferRenderedMap) const
{
    if (m_explicitMap != nullptr) {
        return m_explicitMap.get();
    }
    if ((!preferRenderedMap || m_renderedProgress >= m_renderedTarget) && m_staticTexture != nullptr) {
        return m_staticTexture.get();
    }
    if (!m_preferRenderedMap && m_staticTexture != nullptr) {
        return m_staticTexture.get();
    }
    if (m_renderTargets == nullptr) {
        return nullptr;
    }
    return GetFirstColourTargetTexture(m_renderTargets);
}

void GlobalEnvironmentMapping::SetEnvironmentMap(const vmk::shared_ptr<render::Texture>& texture)
{
    m_explicitMap = texture;
    const render::Texture* pCurrent = GetCurrentTexture(true);
    ZUN_ASSERT_MSG(pCurrent != nullptr, "currentTexture");
    m_mapParameters = {static_cast<float>(pCurrent->GetMipLevels()), 8192.0f, 0.0f, 0.0f};
}

void GlobalEnvironmentMapping::Apply(DrawCallState& drawCallState, RenderContext& renderContext,
                                     ShaderProgram& program)
{
    (void)renderContext;
    const render::Texture* pTexture = GetCurrentTexture(true);
    if (pTexture == nullptr) {
        return;
    }
    RenderPipelineState::TextureBinding binding;
    binding.m_pTexture = pTexture;
    binding.m_pSamplerState = nullptr;
    binding.m_TextureUnit = TEXTURE_UNIT;
    binding.m_SamplerLocation = program.GetUniformLocation("uGlobalEnvironmentMap");
    binding.m_Flags = 1;
    drawCallState.GetRenderPipelineState().m_TextureBindings.push_back(binding);
    program.SetVector4Components("uGlobalEnvironmentMappingParams", m_mapParameters[0], m_mapParameters[1],
                                 m_mapParameters[2], m_mapParameters[3]);
}

void GlobalEnvironmentMapping::ReleaseResources()
{
    m_explicitMap = nullptr;
    m_staticTexture = nullptr;
    m_renderTargets = nullptr;
}

} // namespace zun::graphics
