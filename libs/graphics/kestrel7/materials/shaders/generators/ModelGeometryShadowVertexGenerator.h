#pragma once
// The vertex stage of the model-geometry shadow passes: the sunlight
// shadow map (ShaderType::MODEL_GEOMETRY_SHADOW) and the point-light
// shadow cube (ShaderType::MODEL_GEOMETRY_POINT_LIGHT_SHADOW), one pattern
// for both. The stage has no mandatory fragments and writes its own body
// around library source 69. Depth is mapped from 0..1 to -1..1 and, on a
// device without depth clamping, held at the near plane.

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderType.h"

namespace zun::graphics {

class ModelGeometryShadowVertexGenerator final : public ShaderGenerator {
public:
    // `type`: MODEL_GEOMETRY_SHADOW or MODEL_GEOMETRY_POINT_LIGHT_SHADOW.
    explicit ModelGeometryShadowVertexGenerator(ShaderType type);

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;

private:
    bool m_pointLight;
};

} // namespace zun::graphics
