#pragma once
// Registers the generator pairs of billboards, terrain and particles: the
// billboard, lit terrain, terrain depth, terrain shadow, particle and
// particle shadow types. The lit terrain's vertex stage is written by the
// terrain vertex generator, which the caller passes in.

#include <memory>

namespace zun::graphics {

class ShaderGenerator;
class ShaderGeneratorRegistry;

void RegisterBillboardTerrainParticleGenerators(ShaderGeneratorRegistry& registry,
                                                std::unique_ptr<ShaderGenerator> pTerrainVertex);

} // namespace zun::graphics
