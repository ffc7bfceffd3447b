#pragma once
// The pixel stage of billboards (ShaderType::BILLBOARD): an atlas texel
// times the vertex albedo, alpha-tested, with fog and light scattering.

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderSnippets.h"

namespace zun {
struct RenderDeviceCaps;
}

namespace zun::graphics {

class BillboardPixelGenerator final : public ShaderGenerator {
public:
    // For the render device.
    BillboardPixelGenerator();
    // For a device with `caps`.
    explicit BillboardPixelGenerator(const RenderDeviceCaps& caps);

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;

private:
    ShaderSnippetCaps m_caps;
};

} // namespace zun::graphics
