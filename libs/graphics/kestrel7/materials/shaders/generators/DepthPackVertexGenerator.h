#pragma once
// The vertex stage of the full-screen depth packing pass
// (ShaderType::DEPTH_PACK); a fixed text after the preamble.

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"

namespace zun::graphics {

class DepthPackVertexGenerator final : public ShaderGenerator {
public:
    DepthPackVertexGenerator();

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;
};

} // namespace zun::graphics
