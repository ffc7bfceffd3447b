#pragma once
// The pixel stage of lit terrain (ShaderType::TERRAIN): up to three atlas
// materials blended per vertex, sunlight, shadows, point lights,
// irradiance and fog. The vertex stage is written with the terrain vertex
// generator.
//
// The point-light shadow block needs comparison samplers: on a device
// without hardware PCF and depth textures, POINT_LIGHT_SHADOWS is left out
// of the optional defines, so a request with it is refused.

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderSnippets.h"

namespace zun {
struct RenderDeviceCaps;
}

namespace zun::graphics {

class TerrainPixelGenerator final : public ShaderGenerator {
public:
    // For the render device.
    TerrainPixelGenerator();
    // For a device with `caps`.
    explicit TerrainPixelGenerator(const RenderDeviceCaps& caps);

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;

private:
    ShaderSnippetCaps m_caps;
};

} // namespace zun::graphics
