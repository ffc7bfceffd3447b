#pragma once
// The pixel stage of the terrain depth pass (ShaderType::TERRAIN_DEPTH):
// an empty body for a depth-only pass, otherwise the view-space normals
// (from the atlas's normal maps when it has them) with stipple fading.

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderSnippets.h"

namespace zun {
struct RenderDeviceCaps;
}

namespace zun::graphics {

class TerrainDepthPixelGenerator final : public ShaderGenerator {
public:
    // For the render device.
    TerrainDepthPixelGenerator();
    // For a device with `caps`.
    explicit TerrainDepthPixelGenerator(const RenderDeviceCaps& caps);

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;

private:
    ShaderSnippetCaps m_caps;
};

} // namespace zun::graphics
