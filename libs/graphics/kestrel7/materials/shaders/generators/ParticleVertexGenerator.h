#pragma once
// The vertex stage of lit particles (ShaderType::PARTICLE): camera-facing,
// rotated quads around each particle's centre.

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"

namespace zun {
struct RenderDeviceCaps;
}

namespace zun::graphics {

class ParticleVertexGenerator final : public ShaderGenerator {
public:
    // For the render device.
    ParticleVertexGenerator();
    // For a device with `caps` (the stage does not depend on them).
    explicit ParticleVertexGenerator(const RenderDeviceCaps& caps);

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;
};

} // namespace zun::graphics
