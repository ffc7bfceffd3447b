#pragma once
// The pixel stage of lit particles (ShaderType::PARTICLE): an atlas texel
// times the particle colour, lit by the sun with its shadows, fogged and
// faded against the scene's depth for soft particles.

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderSnippets.h"

namespace zun {
struct RenderDeviceCaps;
}

namespace zun::graphics {

class ParticlePixelGenerator final : public ShaderGenerator {
public:
    // For the render device.
    ParticlePixelGenerator();
    // For a device with `caps`.
    explicit ParticlePixelGenerator(const RenderDeviceCaps& caps);

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;

private:
    ShaderSnippetCaps m_caps;
};

} // namespace zun::graphics
