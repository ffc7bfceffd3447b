#pragma once
// The pixel stage of water patches (ShaderType::WATER): sunlight and its
// shadows, flow normal maps, reflection (environment map, planar reflection
// map), refraction with extinction, specular light, caustics and foam. The
// body is library source 105.
//
// CAUSTICS_COMPUTE, CAUSTICS_STENCIL and MSAA are optional only on devices
// that compile them (see GeneratorDeviceSupport).

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderSnippets.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/GeneratorDeviceSupport.h"

namespace zun {
struct RenderDeviceCaps;
}

namespace zun::graphics {

class WaterPixelGenerator final : public ShaderGenerator {
public:
    // For the render device.
    WaterPixelGenerator();
    // For a device with `caps` (its texts need not compile here).
    explicit WaterPixelGenerator(const RenderDeviceCaps& caps);

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;

private:
    ShaderSnippetCaps m_caps;
};

} // namespace zun::graphics
