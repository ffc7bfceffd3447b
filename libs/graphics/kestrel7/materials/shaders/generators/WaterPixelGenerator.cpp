#include "libs/graphics/kestrel7/materials/shaders/generators/WaterPixelGenerator.h"

#include "libs/graphics/kestrel7/materials/shaders/ShaderSnippets.h"
#include "libs/graphics/kestrel7/materials/shaders/ViewTransformsBlock.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderStateValues.h"
#include "libs/hal/render/ShaderUtils.h"
#include "libs/tidemark/etrendercore/ShaderSourceProvider.h"
#include "libs/vmk/Assert.h"

namespace zun::graphics {

namespace {

using enum EffectDefine;

} // namespace

WaterPixelGenerator::WaterPixelGenerator()
    : WaterPixelGenerator(RenderDevice::Instance().GetDeviceCaps())
{
}

WaterPixelGenerator::WaterPixelGenerator(const RenderDeviceCaps& caps)
    : ShaderGenerator({VIEW_TRANSFORMS},
                      GeneratorDeviceSupport::FromDevice(caps).Supported({DEBUG_WIREFRAME, DEBUG_ALBEDO, DEBUG_NORMALS, DEBUG_SUNLIGHT_SHADOW_CASCADE, SPECULAR_LIGHTING, SUNLIGHT_DIRECT_LIGHTING, SUNLIGHT_SHADOWS, SHADOWS_QUALITY_LOW, SHADOWS_QUALITY_MED, SHADOWS_QUALITY_HIGH, SHADOWS_QUALITY_ULTRA, TRANSLUCENT_SHADOWS, CAUSTICS, CAUSTICS_COMPUTE, CAUSTICS_STENCIL, LIGHT_SCATTERING, GLOBAL_ENVIRONMENTMAPPING, FOG_DISTANCE, COMPRESSED_NORMALS, ETC_CHANNEL_SWIZZLE, CLIP_PLANE_CLAMP, MSAA, WATER_NORMAL_MAPS, WATER_DIFFUSE_MAPS, WATER_FOAM_MAP, WATER_EXTINCTION, VIEWPORTLOOKUPSCALE, REFLECTION, REFRACTION}))
    , m_caps(ShaderSnippetCaps::FromDevice(caps))
{
}

std::string WaterPixelGenerator::Generate(const EffectManager&, const EffectDefines& defines) const
{
    const bool scattering = defines.Test(SUNLIGHT_DIRECT_LIGHTING) && defines.Test(LIGHT_SCATTERING);
    const bool reflectionMaps = defines.Test(REFLECTION) || defines.Test(REFRACTION);
    ShaderSourceStream text = BeginSource(SHADER_STAGE_PIXEL, PIXEL_PRECISIONS, defines);
    text << WriteViewTransformsBlock() << WriteSunlightBlock();
    if (defines.Test(REFLECTION)) {
        text << "uniform sampler2D uReflectionMap;\n";
    }
    if (defines.Test(REFRACTION)) {
        text.WriteLibrarySource(77);
    }
    if (defines.Test(CLIP_PLANE)) {
        text.WriteLibrarySource(52);
    }
    if (defines.Test(GLOBAL_ENVIRONMENTMAPPING)) {
        text << "uniform samplerCube uGlobalEnvironmentMap;\n";
    }
    if (defines.Test(WATER_NORMAL_MAPS)) {
        text << "uniform sampler2D uWaterTextureFlow1;\n" << "uniform sampler2D uWaterTextureFlow2;\n";
    }
    if (defines.Test(WATER_DIFFUSE_MAPS)) {
        text << "uniform sampler2D uWaterTextureDiffuse1;\n" << "uniform sampler2D uWaterTextureDiffuse2;\n";
    }
    if (defines.Test(WATER_FOAM_MAP)) {
        text << "uniform sampler2D uWaterTextureFoam;\n";
    }
    if (defines.Test(CAUSTICS_COMPUTE)) {
        text << "layout(binding = 0, r32ui) restrict uniform highp uimage2D uCausticsIntegerMap;\n";
    }
    if (defines.Test(CAUSTICS_STENCIL)) {
        text << "uniform highp usampler2D uCausticsMap;\n";
    }
    if (defines.Test(CAUSTICS_COMPUTE) || defines.Test(CAUSTICS_STENCIL)) {
        text << "uniform highp vec2 uCausticsMapSize;\nuniform highp vec2 uCausticsComputeResolution;\n"
                "uniform highp float uCausticsScale;\nuniform highp float uCausticsRefractionScale;\n"
                "uniform highp vec4 uCausticsFade;\n";
    }
    if (defines.Test(WATER_EXTINCTION)) {
        text << "uniform vec3 uWaterExtinctionColour;\n" << "uniform highp float uWaterExtinctionStrength;\n";
    }
    text << "uniform vec4 uWaterNormalBRDFParams;\n" << "uniform vec3 uWaterSpecularColour;\n";
    if (defines.Test(SUNLIGHT_SHADOWS)) {
        text << WriteSunlightShadowsBlock(m_caps);
    }
    text << "uniform float uWaterFoamScale;\n";
    text << (reflectionMaps ? "uniform float uWaterNormalMapStrengthRef;\n" : "uniform float uWaterNormalMapStrengthEnv;\n");
    if (reflectionMaps || defines.Test(GLOBAL_ENVIRONMENTMAPPING)) {
        text << "uniform float uWaterReflectionMapContribution;\n" << "uniform float uWaterReflectionStrength;\n";
    }
    text << "uniform float uWaterDepthFoam;\n" << "uniform vec4 uWaterDepthFoamRGBA;\n";
    if (defines.Test(FOG_DEPTH)) {
        text << "uniform vec3 uDepthFogRGB;\nuniform float uDepthFogStartY;\nuniform float uDepthFogEndY;\n";
    }
    text << "in highp vec3 vPosition;\nin vec4 vVertexAlbedo;\nin highp vec4 vVertexUV;\n";
    if (scattering || defines.Test(FOG_DISTANCE)) {
        text.WriteLibrarySource(62);
    }
    text << "in vec4 vColour;\n" << "in highp vec3 vFlow_Depth;\n" << "in vec4 vNormal_ViewSpaceDepth;\n";
    const char* pCubeSnippet = tidemark::ShaderlibShims::ReportTextureCubeUnsupported(m_caps.m_srgbTextures);
    ZUN_ASSERT_MSG(pCubeSnippet != nullptr, "The shader library has no cube-texture snippet");
    text << pCubeSnippet;
    if (defines.Test(SUNLIGHT_SHADOWS)) {
        text << "UNIFORM_BUFFER_BEGIN(SunlightViewTransform)\n   uniform highp mat4 uSunlightViewMatrix;\nUNIFORM_BUFFER_END\n";
        text << WriteSunlightShadowFunctions(m_caps);
        // The shadow functions leave the in/out mapping of GLSL ES 1.00
        // undone; later declarations need it back.
        text << ShaderUtils::GetInOutDefines();
    }
    if (scattering || defines.Test(FOG_DISTANCE)) {
        text.WriteLibrarySource(61);
    }
    text.WriteLibrarySource(105);
    return text.GetText();
}

} // namespace zun::graphics
