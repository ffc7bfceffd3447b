#pragma once
// The vertex stage of particle shadows (ShaderType::PARTICLE_SHADOW).

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderSnippets.h"

namespace zun {
struct RenderDeviceCaps;
}

namespace zun::graphics {

class ParticleShadowVertexGenerator final : public ShaderGenerator {
public:
    // For the render device.
    ParticleShadowVertexGenerator();
    // For a device with `caps` (texts only need not compile there).
    explicit ParticleShadowVertexGenerator(const RenderDeviceCaps& caps);

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;

private:
    ShaderSnippetCaps m_caps;
};

} // namespace zun::graphics
