#pragma once
// The pixel stage of the model-geometry depth pass
// (ShaderType::MODEL_GEOMETRY_DEPTH). A pure depth pass
// (DEPTH_ONLY_GEOMETRY_PASS without ALPHA_ENABLED or either stipple define)
// is an empty main after the mandatory fragments; otherwise the stage
// alpha-tests and stipples, with library source 36 (38 for KS7 materials)
// as its body.

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"

namespace zun::graphics {

class ModelGeometryDepthPixelGenerator final : public ShaderGenerator {
public:
    ModelGeometryDepthPixelGenerator();

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;
};

} // namespace zun::graphics
