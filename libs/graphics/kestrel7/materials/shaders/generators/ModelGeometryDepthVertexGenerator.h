#pragma once
// The vertex stage of the model-geometry depth pass
// (ShaderType::MODEL_GEOMETRY_DEPTH): positions, normals and, where the
// pixel stage tests alpha or reads normal maps, the texture inputs. Body:
// library source 37.

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"

namespace zun::graphics {

class ModelGeometryDepthVertexGenerator final : public ShaderGenerator {
public:
    ModelGeometryDepthVertexGenerator();

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;
};

} // namespace zun::graphics
