#pragma once
// The vertex stage of water patches (ShaderType::WATER): the water surface
// with its waves, flow, colour and depth. The body and the water attributes
// are library source 106.
//
// CAUSTICS_COMPUTE and CAUSTICS_STENCIL are optional only on devices that
// compile them (see GeneratorDeviceSupport).

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderSnippets.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/GeneratorDeviceSupport.h"

namespace zun {
struct RenderDeviceCaps;
}

namespace zun::graphics {

class WaterVertexGenerator final : public ShaderGenerator {
public:
    // For the render device.
    WaterVertexGenerator();
    // For a device with `caps` (its texts need not compile here).
    explicit WaterVertexGenerator(const RenderDeviceCaps& caps);

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;

private:
    ShaderSnippetCaps m_caps;
};

} // namespace zun::graphics
