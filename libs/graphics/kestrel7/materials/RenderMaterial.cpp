#include "libs/graphics/kestrel7/materials/RenderMaterial.h"

namespace zun::graphics {

RenderMaterial::~RenderMaterial() = default;

void RenderMaterial::ResetShaders()
{
    for (ShaderSlot& slot : m_shaderSlots) {
        slot.Reset();
    }
}

} // namespace zun::graphics
