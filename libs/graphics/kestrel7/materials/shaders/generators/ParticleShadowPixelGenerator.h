#pragma once
// The pixel stage of particle shadows (ShaderType::PARTICLE_SHADOW): with
// depth textures the particle writes how much light it lets through
// (the alpha it lacks), otherwise the packed depth like other shadow
// casters.

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderSnippets.h"

namespace zun {
struct RenderDeviceCaps;
}

namespace zun::graphics {

class ParticleShadowPixelGenerator final : public ShaderGenerator {
public:
    // For the render device.
    ParticleShadowPixelGenerator();
    // For a device with `caps`.
    explicit ParticleShadowPixelGenerator(const RenderDeviceCaps& caps);

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;

private:
    ShaderSnippetCaps m_caps;
};

} // namespace zun::graphics
