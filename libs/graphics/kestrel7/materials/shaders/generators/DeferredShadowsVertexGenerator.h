#pragma once
// The vertex stage of the full-screen sunlight shadow pass
// (ShaderType::DEFERRED_SHADOWS): library source 10 after the preamble.

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"

namespace zun::graphics {

class DeferredShadowsVertexGenerator final : public ShaderGenerator {
public:
    DeferredShadowsVertexGenerator();

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;
};

} // namespace zun::graphics
