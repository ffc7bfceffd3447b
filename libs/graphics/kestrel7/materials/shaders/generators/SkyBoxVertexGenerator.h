#pragma once
// The vertex stage of the sky box (ShaderType::SKY_BOX): a screen quad on
// the far plane carrying the view-space normal of its corner and, with
// sunlight scattering, the view vector and its length. A self-contained text
// after the preamble.

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"

namespace zun::graphics {

class SkyBoxVertexGenerator final : public ShaderGenerator {
public:
    SkyBoxVertexGenerator();

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;
};

} // namespace zun::graphics
