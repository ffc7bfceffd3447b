#pragma once
// The vertex stage of the shadow cascade index pass
// (ShaderType::SHADOW_CASCADE_INDEX): the cascade-index functions and library
// source 49 after the preamble.

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"

namespace zun::graphics {

class ShadowCascadeIndexVertexGenerator final : public ShaderGenerator {
public:
    ShadowCascadeIndexVertexGenerator();

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;
};

} // namespace zun::graphics
