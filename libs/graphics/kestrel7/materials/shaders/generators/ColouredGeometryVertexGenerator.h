#pragma once
// The vertex stage of unlit geometry coloured per vertex
// (ShaderType::COLOURED_GEOMETRY): a self-contained text after the preamble,
// with no effect defines and no mandatory fragments.

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"

namespace zun::graphics {

class ColouredGeometryVertexGenerator final : public ShaderGenerator {
public:
    ColouredGeometryVertexGenerator();

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;
};

} // namespace zun::graphics
