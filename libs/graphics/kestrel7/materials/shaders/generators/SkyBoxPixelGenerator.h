#pragma once
// The pixel stage of the sky box (ShaderType::SKY_BOX): one or two cube maps
// (blended with SKYBOX_TRANSITION) scaled by the exposure, under fog and
// sunlight scattering. The body is library source 92.
//
// The fog and scattering sources this stage appends were written for stages
// that see the scene's geometry: they read the camera position and the
// atmosphere varyings of a vertex stage. The sky has neither, so with fog or
// scattering this stage declares the camera position and keeps the
// atmosphere terms as plain variables, which the body fills per pixel.

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderSnippets.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/GeneratorDeviceSupport.h"

namespace zun {
struct RenderDeviceCaps;
}

namespace zun::graphics {

class SkyBoxPixelGenerator final : public ShaderGenerator {
public:
    // For the render device.
    SkyBoxPixelGenerator();
    // For a device with `caps` (its texts need not compile here).
    explicit SkyBoxPixelGenerator(const RenderDeviceCaps& caps);

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;

private:
    ShaderSnippetCaps m_caps;
};

} // namespace zun::graphics
