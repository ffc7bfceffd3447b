#pragma once
// The vertex stage of the blend of two cube maps (ShaderType::CUBE_MAP_BLEND):
// one fixed text, every line padded to a fixed width. The quad's aPos is the
// clip position; aTexCoord becomes the direction through that point of the
// cube face uCubemapFace (0 +X, 1 -X, 2 +Y, 3 -Y, 4 +Z, 5 -Z), with the
// faces' texture axes flipped as cube maps lay them out.

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"

namespace zun::graphics {

class CubeMapBlendVertexGenerator final : public ShaderGenerator {
public:
    CubeMapBlendVertexGenerator();

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;
};

} // namespace zun::graphics
