#include "libs/graphics/kestrel7/materials/shaders/generators/BillboardTerrainParticleGenerators.h"

#include "libs/graphics/kestrel7/materials/shaders/ShaderGeneratorRegistry.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/BillboardPixelGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/BillboardVertexGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/ParticlePixelGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/ParticleShadowPixelGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/ParticleShadowVertexGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/ParticleVertexGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/TerrainDepthPixelGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/TerrainDepthVertexGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/TerrainPixelGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/TerrainShadowPixelGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/TerrainShadowVertexGenerator.h"

#include <utility>

namespace zun::graphics {

void RegisterBillboardTerrainParticleGenerators(ShaderGeneratorRegistry& registry,
                                                std::unique_ptr<ShaderGenerator> pTerrainVertex)
{
    registry.Register(ShaderType::BILLBOARD, std::make_unique<BillboardVertexGenerator>(),
                      std::make_unique<BillboardPixelGenerator>());
    registry.Register(ShaderType::TERRAIN, std::move(pTerrainVertex), std::make_unique<TerrainPixelGenerator>());
    registry.Register(ShaderType::TERRAIN_DEPTH, std::make_unique<TerrainDepthVertexGenerator>(),
                      std::make_unique<TerrainDepthPixelGenerator>());
    registry.Register(ShaderType::TERRAIN_SHADOW, std::make_unique<TerrainShadowVertexGenerator>(),
                      std::make_unique<TerrainShadowPixelGenerator>());
    registry.Register(ShaderType::PARTICLE, std::make_unique<ParticleVertexGenerator>(),
                      std::make_unique<ParticlePixelGenerator>());
    registry.Register(ShaderType::PARTICLE_SHADOW, std::make_unique<ParticleShadowVertexGenerator>(),
                      std::make_unique<ParticleShadowPixelGenerator>());
}

} // namespace zun::graphics
