#pragma once
// The pixel stage of the terrain sunlight shadow pass
// (ShaderType::TERRAIN_SHADOW): depth only, packed into colour on devices
// without depth textures.

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderSnippets.h"

namespace zun {
struct RenderDeviceCaps;
}

namespace zun::graphics {

class TerrainShadowPixelGenerator final : public ShaderGenerator {
public:
    // For the render device.
    TerrainShadowPixelGenerator();
    // For a device with `caps`.
    explicit TerrainShadowPixelGenerator(const RenderDeviceCaps& caps);

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;

private:
    ShaderSnippetCaps m_caps;
};

} // namespace zun::graphics
