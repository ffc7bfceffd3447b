#pragma once
// The pixel stage of lit model geometry (ShaderType::MODEL_GEOMETRY): the
// declarations of every lighting, shadow, atlas, debug and atmosphere
// feature its defines ask for, the shared snippets that use them, and the
// body: library source 32 for classic materials, 39 with KS7_MATERIAL
// (after the material's texel functions, 86 or 87, with TEXTURE_ATLAS).
//
// POINT_LIGHT_SHADOWS needs a device with comparison samplers; the shader
// cache refuses it elsewhere before asking for the text.

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"

namespace zun::graphics {

class ModelGeometryPixelGenerator final : public ShaderGenerator {
public:
    ModelGeometryPixelGenerator();

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;
};

} // namespace zun::graphics
