#pragma once
// The pixel stage of a 2D quad that copies one texture
// (ShaderType::TEXTURE_2D); a fixed text after the preamble.

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"

namespace zun::graphics {

class Texture2DPixelGenerator final : public ShaderGenerator {
public:
    Texture2DPixelGenerator();

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;
};

} // namespace zun::graphics
