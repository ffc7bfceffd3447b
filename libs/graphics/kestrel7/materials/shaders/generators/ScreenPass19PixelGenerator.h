#pragma once
// The pixel stage of full-screen pass 19 (ShaderType::SCREEN_PASS_19):
// library source 47 at high float and sampler precision.
//
// MSAA is optional only on devices that read multisample textures.

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderSnippets.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/GeneratorDeviceSupport.h"

namespace zun {
struct RenderDeviceCaps;
}

namespace zun::graphics {

class ScreenPass19PixelGenerator final : public ShaderGenerator {
public:
    // For the render device.
    ScreenPass19PixelGenerator();
    // For a device with `caps` (its texts need not compile here).
    explicit ScreenPass19PixelGenerator(const RenderDeviceCaps& caps);

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;

private:
    ShaderSnippetCaps m_caps;
};

} // namespace zun::graphics
