#pragma once
// The vertex stage of the model-geometry highlight
// (ShaderType::MODEL_GEOMETRY_HIGHLIGHT): the geometry pushed out along its
// normals by "uHighlightScale". Body: library source 35.

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"

namespace zun::graphics {

class ModelGeometryHighlightVertexGenerator final : public ShaderGenerator {
public:
    ModelGeometryHighlightVertexGenerator();

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;
};

} // namespace zun::graphics
