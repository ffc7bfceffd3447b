#pragma once
// The vertex stage of the full-screen passes (ShaderType::SCREEN_BLUR,
// SCREEN_PASS_18 and SCREEN_PASS_19, one instance each): library source 48
// after the preamble.

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"

namespace zun::graphics {

class ScreenPassVertexGenerator final : public ShaderGenerator {
public:
    ScreenPassVertexGenerator();

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;
};

} // namespace zun::graphics
