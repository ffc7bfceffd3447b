#include "libs/graphics/kestrel7/materials/shaders/generators/ModelGeometryGenerators.h"

#include "libs/graphics/kestrel7/materials/shaders/ShaderGeneratorRegistry.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/ModelGeometryDepthPixelGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/ModelGeometryDepthVertexGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/ModelGeometryHighlightPixelGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/ModelGeometryHighlightVertexGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/ModelGeometryPixelGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/ModelGeometryShadowPixelGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/ModelGeometryShadowVertexGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/ModelGeometryVertexGenerator.h"

#include <memory>

namespace zun::graphics {

void RegisterModelGeometryGenerators(ShaderGeneratorRegistry& registry)
{
    registry.Register(ShaderType::MODEL_GEOMETRY, std::make_unique<ModelGeometryVertexGenerator>(),
                      std::make_unique<ModelGeometryPixelGenerator>());
    registry.Register(ShaderType::MODEL_GEOMETRY_HIGHLIGHT, std::make_unique<ModelGeometryHighlightVertexGenerator>(),
                      std::make_unique<ModelGeometryHighlightPixelGenerator>());
    registry.Register(ShaderType::MODEL_GEOMETRY_DEPTH, std::make_unique<ModelGeometryDepthVertexGenerator>(),
                      std::make_unique<ModelGeometryDepthPixelGenerator>());
    for (ShaderType type : {ShaderType::MODEL_GEOMETRY_SHADOW, ShaderType::MODEL_GEOMETRY_POINT_LIGHT_SHADOW}) {
        registry.Register(type, std::make_unique<ModelGeometryShadowVertexGenerator>(type),
                          std::make_unique<ModelGeometryShadowPixelGenerator>(type));
    }
}

} // namespace zun::graphics
