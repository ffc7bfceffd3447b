#pragma once
// The vertex stage of the environment probe (ShaderType::ENVIRONMENT_PROBE):
// a model shaded only by the global environment map or the irradiance; it
// passes the direction back to the camera and the normal.

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"

namespace zun::graphics {

class EnvironmentProbeVertexGenerator final : public ShaderGenerator {
public:
    EnvironmentProbeVertexGenerator();

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;
};

} // namespace zun::graphics
