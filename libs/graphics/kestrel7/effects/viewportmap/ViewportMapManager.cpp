#include "libs/graphics/kestrel7/effects/viewportmap/ViewportMapManager.h"

#include "libs/graphics/kestrel7/effects/skybox/SkyBoxCache.h"
#include "libs/graphics/kestrel7/effects/viewportmap/ViewportMapEffect.h"
#include "libs/graphics/kestrel7/materials/textures/TextureManager.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/HALTextures.h"
#include "libs/hal/render/RenderPipelineState.h"
#include "libs/hal/render/ShaderProgram.h"
#include "libs/hal/render/Texture2D.h"
#include "libs/vmk/Assert.h"

#include <chrono>

namespace zun::graphics {

namespace {

uint64_t MonotonicNanoseconds()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

} // namespace

void ViewportMapManager::RequestMap(int32_t viewportMapId)
{
    ZUN_ASSERT_MSG(viewportMapId != INVALID_ID, "viewportMapID != -1");
    const uint64_t now = MonotonicNanoseconds();
    if (viewportMapId == NO_MAP_ID) {
        return;
    }
    if (viewportMapId < NO_MAP_ID) {
        // The cache finds or makes the sky box and stamps it itself.
        (void)m_pSkyBoxes->Get(-viewportMapId - 3);
        return;
    }
    for (Entry& entry : m_entries) {
        if (entry.id == viewportMapId) {
            entry.lastUseMs = now / 1000000;
            return;
        }
    }
    const vmk::shared_ptr<TextureData> data = m_pTextureManager->GetTextureData(TEXTURE_KIND_2D, viewportMapId, m_quality);
    if (data == nullptr) {
        return;
    }
    auto texture = vmk::make_shared<render::Texture2D>("ViewportMapManager");
    if (!render::CreateHALTexture2D(*texture, data->width, data->height, data->rgbData.data(), data->dataMipLevels,
                                    data->byteLength, true, true, true, m_quality)) {
        return;
    }
    if (m_entries.size() == m_entries.capacity()) {
        m_entries.reserve(m_entries.empty() ? 1 : m_entries.size() * 2);
    }
    m_entries.push_back(Entry{viewportMapId, std::move(texture), MonotonicNanoseconds() / 1000000});
}

const ViewportMapManager::Entry* ViewportMapManager::Find(int32_t viewportMapId) const
{
    for (const Entry& entry : m_entries) {
        if (entry.id == viewportMapId) {
            return &entry;
        }
    }
    return nullptr;
}

void ViewportMapEffect::Apply(DrawCallState& drawCallState, RenderContext& renderContext, ShaderProgram& program)
{
    (void)renderContext;
    const ViewportMapManager::Entry* pEntry = m_viewportMapId >= 0 ? m_manager.Find(m_viewportMapId) : nullptr;
    if (pEntry == nullptr || pEntry->texture == nullptr) {
        return;
    }
    RenderPipelineState::TextureBinding binding;
    binding.m_pTexture = pEntry->texture.get();
    binding.m_TextureUnit = TEXTURE_UNIT;
    binding.m_SamplerLocation = program.GetUniformLocation("uViewportMap");
    binding.m_Flags = 1;
    drawCallState.GetRenderPipelineState().m_TextureBindings.push_back(binding);
    const auto& desc = pEntry->texture->GetDesc();
    program.SetVector2("uViewportMapTextureSize", static_cast<float>(desc.m_Width), static_cast<float>(desc.m_Height));
}

} // namespace zun::graphics
