#pragma once
// The pixel stage of the environment probe (ShaderType::ENVIRONMENT_PROBE):
// the global environment map in the reflected direction (x and y negated
// before the lookup), or, with IRRADIANCE, only the irradiance of the normal
// with alpha 1.

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"

namespace zun::graphics {

class EnvironmentProbePixelGenerator final : public ShaderGenerator {
public:
    EnvironmentProbePixelGenerator();

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;
};

} // namespace zun::graphics
