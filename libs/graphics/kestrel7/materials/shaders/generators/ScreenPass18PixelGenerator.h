#pragma once
// The pixel stage of full-screen pass 18 (ShaderType::SCREEN_PASS_18):
// library source 24 at high float and sampler precision.
//
// MSAA is optional only on devices that read multisample textures.

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderSnippets.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/GeneratorDeviceSupport.h"

namespace zun {
struct RenderDeviceCaps;
}

namespace zun::graphics {

class ScreenPass18PixelGenerator final : public ShaderGenerator {
public:
    // For the render device.
    ScreenPass18PixelGenerator();
    // For a device with `caps` (its texts need not compile here).
    explicit ScreenPass18PixelGenerator(const RenderDeviceCaps& caps);

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;

private:
    ShaderSnippetCaps m_caps;
};

} // namespace zun::graphics
