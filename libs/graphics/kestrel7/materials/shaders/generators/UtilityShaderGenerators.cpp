#include "libs/graphics/kestrel7/materials/shaders/generators/UtilityShaderGenerators.h"

#include "libs/graphics/kestrel7/materials/shaders/ShaderGeneratorRegistry.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/Colour2DPixelGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/Colour2DVertexGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/ColouredGeometryPixelGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/ColouredGeometryVertexGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/CubeMapBlendPixelGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/CubeMapBlendVertexGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/DeferredShadowsPixelGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/DeferredShadowsVertexGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/DepthPackPixelGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/DepthPackVertexGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/EnvironmentProbePixelGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/EnvironmentProbeVertexGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/ScreenBlurPixelGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/ScreenPass18PixelGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/ScreenPass19PixelGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/ScreenPassVertexGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/ShadowCascadeIndexPixelGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/ShadowCascadeIndexVertexGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/SkyBoxPixelGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/SkyBoxVertexGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/Sprite2DPixelGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/Sprite2DVertexGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/Texture2DPixelGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/Texture2DVertexGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/WaterPixelGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/WaterVertexGenerator.h"

#include <memory>

namespace zun::graphics {

void RegisterUtilityShaderGenerators(ShaderGeneratorRegistry& registry)
{
    registry.Register(ShaderType::COLOURED_GEOMETRY, std::make_unique<ColouredGeometryVertexGenerator>(),
                      std::make_unique<ColouredGeometryPixelGenerator>());
    registry.Register(ShaderType::WATER, std::make_unique<WaterVertexGenerator>(),
                      std::make_unique<WaterPixelGenerator>());
    registry.Register(ShaderType::SPRITE_2D, std::make_unique<Sprite2DVertexGenerator>(),
                      std::make_unique<Sprite2DPixelGenerator>());
    registry.Register(ShaderType::COLOUR_2D, std::make_unique<Colour2DVertexGenerator>(),
                      std::make_unique<Colour2DPixelGenerator>());
    registry.Register(ShaderType::SKY_BOX, std::make_unique<SkyBoxVertexGenerator>(),
                      std::make_unique<SkyBoxPixelGenerator>());
    registry.Register(ShaderType::TEXTURE_2D, std::make_unique<Texture2DVertexGenerator>(),
                      std::make_unique<Texture2DPixelGenerator>());
    // The three full-screen passes share one vertex generator class.
    registry.Register(ShaderType::SCREEN_BLUR, std::make_unique<ScreenPassVertexGenerator>(),
                      std::make_unique<ScreenBlurPixelGenerator>());
    registry.Register(ShaderType::SCREEN_PASS_18, std::make_unique<ScreenPassVertexGenerator>(),
                      std::make_unique<ScreenPass18PixelGenerator>());
    registry.Register(ShaderType::SCREEN_PASS_19, std::make_unique<ScreenPassVertexGenerator>(),
                      std::make_unique<ScreenPass19PixelGenerator>());
    registry.Register(ShaderType::ENVIRONMENT_PROBE, std::make_unique<EnvironmentProbeVertexGenerator>(),
                      std::make_unique<EnvironmentProbePixelGenerator>());
    registry.Register(ShaderType::CUBE_MAP_BLEND, std::make_unique<CubeMapBlendVertexGenerator>(),
                      std::make_unique<CubeMapBlendPixelGenerator>());
    registry.Register(ShaderType::SHADOW_CASCADE_INDEX, std::make_unique<ShadowCascadeIndexVertexGenerator>(),
                      std::make_unique<ShadowCascadeIndexPixelGenerator>());
    registry.Register(ShaderType::DEFERRED_SHADOWS, std::make_unique<DeferredShadowsVertexGenerator>(),
                      std::make_unique<DeferredShadowsPixelGenerator>());
    registry.Register(ShaderType::DEPTH_PACK, std::make_unique<DepthPackVertexGenerator>(),
                      std::make_unique<DepthPackPixelGenerator>());
}

} // namespace zun::graphics
