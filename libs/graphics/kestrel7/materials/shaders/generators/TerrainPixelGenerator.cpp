#include "libs/graphics/kestrel7/materials/shaders/generators/TerrainPixelGenerator.h"

#include "libs/graphics/kestrel7/materials/shaders/ViewTransformsBlock.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/SceneGeneratorTexts.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderStateValues.h"

namespace zun::graphics {

namespace {

using enum EffectDefine;

// By bit: the debug views, lighting terms, shadows, caustics, scattering,
// viewport map, point-light specular, fog, the material kinds, the atlas,
// clip planes, SSAO, stipple fading and the terrain specular view.
constexpr uint32_t TERRAIN_PIXEL_OPTIONAL_BITS[] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  10, 11, 12, 15, 16, 17, 18, 20, 21, 22, 23, 24, 25, 27, 29, 30, 31,
    32, 33, 34, 35, 37, 42, 46, 48, 50, 52, 53, 55, 57, 58, 59, 60, 63, 64, 65, 78, 79, 93, 97, 102, 105};

EffectDefines TerrainPixelOptionalDefines(const ShaderSnippetCaps& caps)
{
    EffectDefines defines;
    for (uint32_t bit : TERRAIN_PIXEL_OPTIONAL_BITS) {
        defines.Set(bit);
    }
    // The point-light shadow block samples with comparison samplers only.
    if (!caps.UsesPCF()) {
        defines.Reset(POINT_LIGHT_SHADOWS);
    }
    return defines;
}

} // namespace

TerrainPixelGenerator::TerrainPixelGenerator()
    : TerrainPixelGenerator(RenderDevice::Instance().GetDeviceCaps())
{
}

TerrainPixelGenerator::TerrainPixelGenerator(const RenderDeviceCaps& caps)
    : ShaderGenerator({SUNLIGHT_DIRECT_LIGHTING, VERTEX_COLOUR}, TerrainPixelOptionalDefines(ShaderSnippetCaps::FromDevice(caps)))
    , m_caps(ShaderSnippetCaps::FromDevice(caps))
{
}

std::string TerrainPixelGenerator::Generate(const EffectManager&, const EffectDefines& defines) const
{
    const bool sunlight = defines.Test(SUNLIGHT_DIRECT_LIGHTING);
    const bool irradiance = defines.Test(IRRADIANCE_LIGHTING);
    const bool atlas = defines.Test(TEXTURE_ATLAS);
    const bool scattered = sunlight && defines.Test(LIGHT_SCATTERING);
    const bool sunlightShadows = defines.Test(SUNLIGHT_SHADOWS);
    const bool deferredShadows = defines.Test(DEFERRED_SHADOWS);
    // Refused at set-up without comparison samplers; never written there.
    const bool pointLightShadows = defines.Test(POINT_LIGHT_SHADOWS) && m_caps.UsesPCF();

    ShaderSourceStream text = BeginSource(SHADER_STAGE_PIXEL, PIXEL_PRECISIONS, defines);
    text << WriteViewTransformsBlock();
    // Terrain fades only towards the far plane.
    if (defines.Test(STIPPLE_CLIP_PLANE_FADE)) {
        text << scene_texts::STIPPLE_CLIP_FAR;
    }
    if (irradiance || sunlight) {
        text << WriteSunlightBlock();
        text.WriteLibrarySource(64);
        text.WriteLibrarySource(109);
    }
    if (irradiance) {
        text << WriteIrradianceBlock();
    }
    if (sunlightShadows) {
        if (deferredShadows) {
            text << "uniform sampler2D uShadowBuffer;\n";
        } else {
            text << "UNIFORM_BUFFER_BEGIN(SunlightViewTransform)\n   uniform highp mat4 uSunlightViewMatrix;\n"
                    "UNIFORM_BUFFER_END\n";
            text << WriteSunlightShadowsBlock(m_caps);
        }
    }
    if (pointLightShadows) {
        text << WritePointLightShadowMappingBlock(m_caps);
    }
    if (defines.Test(POINT_LIGHTING)) {
        text << WritePointLightDataDeclarations();
    }
    if (atlas) {
        text << scene_texts::TERRAIN_ATLAS_UNIFORMS;
    }
    // The animation time drives only the viewport map here.
    if (defines.Test(VIEWPORTMAP)) {
        text << scene_texts::VIEWPORT_MAP_UNIFORMS;
    }
    if (defines.Test(SSAO)) {
        text << WriteSSAOMapDeclaration();
    }
    if (defines.Test(CLIP_PLANE)) {
        text.WriteLibrarySource(52);
    }
    if (defines.Test(DEBUG_TEXEL_DENSITY)) {
        text << "uniform vec4 uDebugTexelDensity;\n";
    }
    if (defines.Test(DEBUG_TERRAIN_SPECULAR_MAX)) {
        text << "uniform vec4 uDebugTerrainSpecular;\n";
    }
    if (defines.Test(CAUSTICS)) {
        text << "uniform sampler2D uCausticsMap;\nuniform highp float uCausticsPlaneHeight;\n"
                "uniform highp mat4 uCausticsViewProjMatrix;\nuniform vec2 uCausticsOverWaterFade;\n";
    }

    text << "in highp vec4 vWorldPos_ViewSpaceDepth;\n";
    text << "in vec4 vVertexAlbedo;\n";
    if (sunlight || defines.Test(NORMAL_MAP) || defines.Test(DEBUG_NORMALS)) {
        text << "in vec3 vWorldNormal;\n";
    }
    if (irradiance && !defines.Test(NORMAL_MAP)) {
        text << "in vec3 vAmbientColour;\n";
    }
    if (atlas) {
        text << scene_texts::TERRAIN_ATLAS_VARYINGS_IN;
    }
    text << "flat in vec4 vMaterialProperties;\n";

    if (atlas) {
        text << WriteTextureAtlasLookup(scene_texts::TERRAIN_LOOKUP_MODE, m_caps);
    }
    if (sunlightShadows && !deferredShadows) {
        text << WriteSunlightShadowFunctions(m_caps);
    }
    if (pointLightShadows) {
        text << WritePointLightShadowFunctions(m_caps);
    }
    if (scattered) {
        text.WriteLibrarySource(63);
    }
    if (scattered || defines.Test(FOG_DISTANCE)) {
        text << scene_texts::TERRAIN_PIXEL_ATMOSPHERE;
        text.WriteLibrarySource(61);
    }
    if (defines.Test(POINT_LIGHTING)) {
        text << WritePointLightIndicesDefines(m_caps);
    }
    if (defines.Test(HDR_SCALE)) {
        text << WriteHDRScaleFunction();
    }
    if (irradiance) {
        text << WriteSHLightingFunction();
    }
    if (atlas && !defines.Test(VIEWPORTMAP)) {
        text << scene_texts::STILL_MATERIAL_TEXTURES;
    }
    if (defines.Test(KS7_MATERIAL)) {
        if (atlas) {
            text.WriteLibrarySource(87);
        }
        text.WriteLibrarySource(98);
    } else {
        if (atlas) {
            text.WriteLibrarySource(86);
        }
        text.WriteLibrarySource(93);
    }
    return text.GetText();
}

} // namespace zun::graphics
