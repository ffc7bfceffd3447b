#pragma once
// Start-up registration of the generator pairs of the coloured geometry,
// water, 2D, sky box, full-screen, environment probe, cube-map blend,
// shadow cascade index, deferred shadow and depth packing types (8, 10,
// 13 to 24), in type order. The lit terrain's vertex generator
// (TerrainVertexGenerator) belongs to this family but is registered with the
// terrain pixel generator (RegisterEngineShaderGenerators pairs them).

namespace zun::graphics {

class ShaderGeneratorRegistry;

void RegisterUtilityShaderGenerators(ShaderGeneratorRegistry& registry);

} // namespace zun::graphics
