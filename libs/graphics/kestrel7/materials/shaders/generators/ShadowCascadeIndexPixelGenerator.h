#pragma once
// The pixel stage of the shadow cascade index pass
// (ShaderType::SHADOW_CASCADE_INDEX): the packed cascade index in red; a
// fixed text after the preamble, every line padded to a fixed width.

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"

namespace zun::graphics {

class ShadowCascadeIndexPixelGenerator final : public ShaderGenerator {
public:
    ShadowCascadeIndexPixelGenerator();

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;
};

} // namespace zun::graphics
