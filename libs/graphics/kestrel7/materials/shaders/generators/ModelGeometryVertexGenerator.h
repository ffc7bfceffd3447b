#pragma once
// The vertex stage of lit model geometry (ShaderType::MODEL_GEOMETRY): the
// geometry batch's vertex inputs, the view transforms, bones and label
// deltas with ANIMATION_VERTEX, sunlight for per-vertex lighting and
// scattering, fog, and the varyings of the lit pixel stage. Body: library
// source 33.

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"

namespace zun::graphics {

class ModelGeometryVertexGenerator final : public ShaderGenerator {
public:
    ModelGeometryVertexGenerator();

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;
};

} // namespace zun::graphics
