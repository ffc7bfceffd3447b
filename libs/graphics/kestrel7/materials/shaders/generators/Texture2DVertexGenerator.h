#pragma once
// The vertex stage of a 2D quad that copies one texture
// (ShaderType::TEXTURE_2D); a fixed text after the preamble.

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"

namespace zun::graphics {

class Texture2DVertexGenerator final : public ShaderGenerator {
public:
    Texture2DVertexGenerator();

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;
};

} // namespace zun::graphics
