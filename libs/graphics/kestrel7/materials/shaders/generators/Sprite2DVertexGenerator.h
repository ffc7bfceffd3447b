#pragma once
// The vertex stage of 2D sprites in screen space (ShaderType::SPRITE_2D),
// optionally textured from a sub-rectangle of an atlas (DIFFUSE_MAP) and
// coloured per vertex (VERTEX_COLOUR). The body is library source 21.

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"

namespace zun::graphics {

class Sprite2DVertexGenerator final : public ShaderGenerator {
public:
    Sprite2DVertexGenerator();

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;
};

} // namespace zun::graphics
