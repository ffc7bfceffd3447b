#pragma once
// The pixel stage of 2D primitives coloured per vertex
// (ShaderType::COLOUR_2D): the vertex colour, after the preamble alone. Its
// body reads vColour, so VERTEX_COLOUR is required: without it the text would
// not compile.

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"

namespace zun::graphics {

class Colour2DPixelGenerator final : public ShaderGenerator {
public:
    Colour2DPixelGenerator();

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;
};

} // namespace zun::graphics
