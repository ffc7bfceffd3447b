#pragma once
// The vertex stage of the terrain depth pass (ShaderType::TERRAIN_DEPTH).

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"

namespace zun {
struct RenderDeviceCaps;
}

namespace zun::graphics {

class TerrainDepthVertexGenerator final : public ShaderGenerator {
public:
    // For the render device.
    TerrainDepthVertexGenerator();
    // For a device with `caps` (the stage does not depend on them).
    explicit TerrainDepthVertexGenerator(const RenderDeviceCaps& caps);

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;
};

} // namespace zun::graphics
