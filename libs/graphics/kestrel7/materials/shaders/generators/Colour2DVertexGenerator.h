#pragma once
// The vertex stage of 2D primitives coloured per vertex
// (ShaderType::COLOUR_2D): a self-contained text after the preamble. The 2D
// position is placed at z = 1 with w = 1 before projection.

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"

namespace zun::graphics {

class Colour2DVertexGenerator final : public ShaderGenerator {
public:
    Colour2DVertexGenerator();

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;
};

} // namespace zun::graphics
