#pragma once
// The pixel stage of the model-geometry shadow passes (sunlight: type 3,
// point light: type 4). It tests alpha when the request enables alpha (or
// refraction) and has something to take alpha from: the atlas texel or the
// vertex colour. Type 3 packs depth into colour on a device without depth
// textures; type 4 writes the squared distance to the light, scaled by
// the light's third near/far parameter, as depth.

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderType.h"

namespace zun::graphics {

class ModelGeometryShadowPixelGenerator final : public ShaderGenerator {
public:
    // `type`: MODEL_GEOMETRY_SHADOW or MODEL_GEOMETRY_POINT_LIGHT_SHADOW.
    explicit ModelGeometryShadowPixelGenerator(ShaderType type);

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;

private:
    bool m_pointLight;
};

} // namespace zun::graphics
