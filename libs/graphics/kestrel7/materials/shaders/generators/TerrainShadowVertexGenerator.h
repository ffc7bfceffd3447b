#pragma once
// The vertex stage of the terrain sunlight shadow pass
// (ShaderType::TERRAIN_SHADOW): uModelMatrix holds the light's whole
// projection. Devices that cannot clamp depth clamp at the near plane here.

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"

namespace zun {
struct RenderDeviceCaps;
}

namespace zun::graphics {

class TerrainShadowVertexGenerator final : public ShaderGenerator {
public:
    // For the render device.
    TerrainShadowVertexGenerator();
    // For a device with `caps`.
    explicit TerrainShadowVertexGenerator(const RenderDeviceCaps& caps);

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;

private:
    // The device clamps depth to the near plane itself.
    bool m_depthClamp = false;
};

} // namespace zun::graphics
