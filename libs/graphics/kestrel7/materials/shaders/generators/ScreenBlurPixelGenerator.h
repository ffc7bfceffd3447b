#pragma once
// The pixel stage of the full-screen blur (ShaderType::SCREEN_BLUR):
// library source 23, horizontal or, with BLUR_VERTICAL, vertical.
//
// MSAA is optional only on devices that read multisample textures.

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderSnippets.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/GeneratorDeviceSupport.h"

namespace zun {
struct RenderDeviceCaps;
}

namespace zun::graphics {

class ScreenBlurPixelGenerator final : public ShaderGenerator {
public:
    // For the render device.
    ScreenBlurPixelGenerator();
    // For a device with `caps` (its texts need not compile here).
    explicit ScreenBlurPixelGenerator(const RenderDeviceCaps& caps);

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;

private:
    ShaderSnippetCaps m_caps;
};

} // namespace zun::graphics
