#pragma once
// The pixel stage of the full-screen depth packing pass
// (ShaderType::DEPTH_PACK): two neighbouring depths, half a texel apart,
// each packed into two 8-bit channels of one colour texel.
//
// MSAA is optional only on devices that read multisample textures.

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderSnippets.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/GeneratorDeviceSupport.h"

namespace zun {
struct RenderDeviceCaps;
}

namespace zun::graphics {

class DepthPackPixelGenerator final : public ShaderGenerator {
public:
    // For the render device.
    DepthPackPixelGenerator();
    // For a device with `caps` (its texts need not compile here).
    explicit DepthPackPixelGenerator(const RenderDeviceCaps& caps);

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;

private:
    ShaderSnippetCaps m_caps;
};

} // namespace zun::graphics
