#include "libs/graphics/kestrel7/materials/shaders/ShaderSlot.h"

#include "libs/graphics/kestrel7/materials/shaders/ShaderCache.h"
#include "libs/graphics/kestrel7/renderer/SceneViewData.h"
#include "libs/vmk/Assert.h"

namespace zun::graphics {

void ShaderSlot::Fetch(const EffectManager& effectManager, ShaderCache& cache, ShaderType type,
                       const VertexDeclaration& declaration, int32_t tag, uint8_t compileFlags)
{
    m_shader = cache.GetShader(type, effectManager, m_effectiveDefines, declaration, compileFlags, tag);
    m_fetchedDefines = m_effectiveDefines;
    ZUN_ASSERT(m_shader != nullptr);
}

const std::shared_ptr<Shader>& ShaderSlot::GetShader(const ShaderSlot& slot, const SceneViewData& view)
{
    if ((view.compileFlags & VIEW_COMPILE_WAIT_FOR_PROGRAMS) != 0 && slot.m_shader != nullptr) {
        slot.m_shader->WaitForCompile();
    }
    return slot.m_shader;
}

void ShaderSlot::Reset()
{
    m_requestedDefines = EffectDefines();
    m_effectiveDefines = EffectDefines();
    m_fetchedDefines = EffectDefines();
    m_shader = nullptr;
}

} // namespace zun::graphics
