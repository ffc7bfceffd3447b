#pragma once
// The pixel stage of 2D sprites (ShaderType::SPRITE_2D). The body is library
// source 20; GUI_MIPMAP (mipmapped atlas reads) reaches it only through the
// effect defines.

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"

namespace zun::graphics {

class Sprite2DPixelGenerator final : public ShaderGenerator {
public:
    Sprite2DPixelGenerator();

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;
};

} // namespace zun::graphics
