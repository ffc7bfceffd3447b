#include "libs/graphics/kestrel7/materials/shaders/generators/EngineShaderGenerators.h"

#include "libs/graphics/kestrel7/materials/shaders/ShaderGeneratorRegistry.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/BillboardTerrainParticleGenerators.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/ModelGeometryGenerators.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/TerrainVertexGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/UtilityShaderGenerators.h"

#include <memory>

namespace zun::graphics {

void RegisterEngineShaderGenerators(ShaderGeneratorRegistry& registry)
{
    // The registry is indexed by type, so each family fills its own entries;
    // a type registered twice stops the program.
    RegisterModelGeometryGenerators(registry);
    RegisterBillboardTerrainParticleGenerators(registry, std::make_unique<TerrainVertexGenerator>());
    RegisterUtilityShaderGenerators(registry);
}

} // namespace zun::graphics
