#pragma once
// The vertex stage of particle shadows (ShaderType::PARTICLE_SHADOW).

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"

namespace zun {
struct RenderDeviceCaps;
}

namespace zun::graphics {

class ParticleShadowVertexGenerator final : public ShaderGenerator {
public:
    // For the render device.
    ParticleShadowVertexGenerator();
    // For a device with `caps` (the stage does not depend on them).
    explicit ParticleShadowVertexGenerator(const RenderDeviceCaps& caps);

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;
};

} // namespace zun::graphics
