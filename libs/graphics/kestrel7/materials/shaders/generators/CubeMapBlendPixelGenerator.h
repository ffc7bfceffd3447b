#pragma once
// The pixel stage of the blend of two cube maps (ShaderType::CUBE_MAP_BLEND):
// both maps sampled at the face direction and mixed by uLerpValue, alpha 1.
// On a device with sRGB textures the samples are read in linear colour and
// the mix is encoded back to sRGB. One fixed text per case, every line
// padded to a fixed width.

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderSnippets.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/GeneratorDeviceSupport.h"

namespace zun {
struct RenderDeviceCaps;
}

namespace zun::graphics {

class CubeMapBlendPixelGenerator final : public ShaderGenerator {
public:
    // For the render device.
    CubeMapBlendPixelGenerator();
    // For a device with `caps` (its texts need not compile here).
    explicit CubeMapBlendPixelGenerator(const RenderDeviceCaps& caps);

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;

private:
    ShaderSnippetCaps m_caps;
};

} // namespace zun::graphics
