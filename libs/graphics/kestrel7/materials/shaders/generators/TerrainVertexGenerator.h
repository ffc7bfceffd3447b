#pragma once
// The vertex stage of lit terrain patches (ShaderType::TERRAIN): up to three
// atlas materials per vertex, their slots, scales and weights, the vertex
// colour, and the world normal and ambient light the pixel stage lights
// with. The body is library source 94; the pixel stage is the terrain pixel
// generator.

#include "libs/graphics/kestrel7/materials/shaders/ShaderGenerator.h"

namespace zun::graphics {

class TerrainVertexGenerator final : public ShaderGenerator {
public:
    TerrainVertexGenerator();

    std::string Generate(const EffectManager& effectManager, const EffectDefines& defines) const override;
};

} // namespace zun::graphics
