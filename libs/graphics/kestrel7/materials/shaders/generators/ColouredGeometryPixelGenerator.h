#pragma once
// The pixel stage of unlit geometry coloured per vertex
// (ShaderType::COLOURED_GEOMETRY): the vertex colour, after the preamble
// alone.

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"

namespace zun::graphics {

class ColouredGeometryPixelGenerator final : public ShaderGenerator {
public:
    ColouredGeometryPixelGenerator();

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;
};

} // namespace zun::graphics
