#pragma once
// The pixel stage of the model-geometry highlight
// (ShaderType::MODEL_GEOMETRY_HIGHLIGHT): the tint, stippled out near and
// far, alpha-tested with ALPHA_ENABLED. Body: library source 34.
//
// It declares the texture coordinate with TEXTURE_ATLAS alone while the
// vertex stage writes it only with ALPHA_ENABLED: the body reads it only
// with alpha enabled, so the program links either way.

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"

namespace zun::graphics {

class ModelGeometryHighlightPixelGenerator final : public ShaderGenerator {
public:
    ModelGeometryHighlightPixelGenerator();

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;
};

} // namespace zun::graphics
