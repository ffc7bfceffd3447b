#include "libs/graphics/kestrel7/materials/shaders/generators/ModelGeometryPixelGenerator.h"

#include "libs/graphics/kestrel7/materials/shaders/ShaderSnippets.h"
#include "libs/graphics/kestrel7/materials/shaders/ViewTransformsBlock.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/ModelGeometryShaderText.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderStateValues.h"
#include "libs/tidemark/etrendercore/ShaderSourceProvider.h"

#include <utility>

namespace zun::graphics {

using D = EffectDefine;

namespace {

// The optional defines by bit number: the debug views and
// GAMMA_CORRECT_INPUTS (0-18), lighting, shadows, atmosphere, material and
// stipple defines.
EffectDefines ModelGeometryPixelOptionalDefines()
{
    constexpr std::pair<uint32_t, uint32_t> RANGES[] = {
        {0, 18},  {20, 27}, {29, 35}, {37, 37}, {41, 42}, {45, 53}, {55, 55}, {57, 62}, {64, 65},
        {73, 74}, {77, 78}, {81, 81}, {93, 93}, {95, 95}, {97, 97}, {102, 103},
    };
    EffectDefines defines;
    for (const auto& [first, last] : RANGES) {
        for (uint32_t bit = first; bit <= last; ++bit) {
            defines.Set(bit);
        }
    }
    return defines;
}

} // namespace

ModelGeometryPixelGenerator::ModelGeometryPixelGenerator()
    : ShaderGenerator({D::SUNLIGHT_DIRECT_LIGHTING, D::VIEW_TRANSFORMS}, ModelGeometryPixelOptionalDefines())
{
}

std::string ModelGeometryPixelGenerator::Generate(const EffectManager&, const EffectDefines& defines) const
{
    ShaderSourceStream text = BeginSource(SHADER_STAGE_PIXEL, PIXEL_PRECISIONS, defines);
    text << "uniform highp float uTextureAnimationTime;\n" << WriteViewTransformsBlock();

    if (defines.Test(D::SUNLIGHT_DIRECT_LIGHTING) || defines.Test(D::LIGHT_SCATTERING)) {
        text << WriteSunlightBlock();
        text.WriteLibrarySource(64);
        text.WriteLibrarySource(109);
    }
    if (defines.Test(D::POINT_LIGHTING)) {
        text << WritePointLightDataDeclarations();
    }
    const bool sunlightShadows = defines.Test(D::SUNLIGHT_SHADOWS);
    const bool deferredShadows = defines.Test(D::DEFERRED_SHADOWS);
    if (sunlightShadows) {
        if (deferredShadows) {
            text << "uniform sampler2D uShadowBuffer;\n";
        } else {
            text << "UNIFORM_BUFFER_BEGIN(SunlightViewTransform)\n   uniform highp mat4 uSunlightViewMatrix;\n"
                    "UNIFORM_BUFFER_END\n";
            text << WriteSunlightShadowsBlock();
        }
    }
    if (defines.Test(D::POINT_LIGHT_SHADOWS)) {
        text << WritePointLightShadowMappingBlock();
    }
    text << "uniform float uAlphaTestThreshold;\n";
    if (defines.Test(D::TEXTURE_ATLAS)) {
        text << WriteModelGeometryAtlasUniforms();
    }
    if (defines.Test(D::VIEWPORTMAP)) {
        text << "uniform sampler2D uViewportMap;\n" << "uniform vec2 uViewportMapTextureSize;\n";
    }
    text << "uniform samplerCube uGlobalEnvironmentMap;\nuniform vec4 uGlobalEnvironmentMappingParams;\n";

    if (defines.Test(D::IRRADIANCE_LIGHTING)) {
        text << WriteIrradianceBlock();
    }
    if (defines.Test(D::SSAO)) {
        text << WriteSSAOMapDeclaration();
    }
    if (defines.Test(D::REFRACTION)) {
        text.WriteLibrarySource(77);
        text.WriteLibrarySource(76);
    }

    if (defines.Test(D::DEBUG_GEOMETRY_INSTANCE_COLOUR)) {
        text << "uniform vec4 uDebugInstanceColour;\n";
    }
    if (defines.Test(D::CLIP_PLANE)) {
        text.WriteLibrarySource(52);
    }
    if (defines.Test(D::DEBUG_TEXEL_DENSITY)) {
        text << "uniform vec4 uDebugTexelDensity;\n";
    }
    if (defines.Test(D::DEBUG_EMISSIVE_SCALE)) {
        text << "uniform float uDebugEmissiveScale;\n" << "uniform float uDebugEmissiveMaskMultiplier;\n";
    }
    if (defines.Test(D::TINT)) {
        text << "uniform vec4 uTint;\n";
    }
    if (defines.Test(D::CAUSTICS)) {
        text << "uniform sampler2D uCausticsMap;\nuniform highp float uCausticsPlaneHeight;\n"
                "uniform highp mat4 uCausticsViewProjMatrix;\nuniform vec2 uCausticsOverWaterFade;\n";
    }

    if (!defines.Test(D::PUSH_TO_FARPLANE)) {
        if (defines.Test(D::STIPPLE_CLIP_PLANE_FADE)) {
            text << "#define STIPPLE_TRANSPARENCY_CLIP_NEAR\n" << "#define STIPPLE_TRANSPARENCY_CLIP_FAR\n";
        }
        if (defines.Test(D::STIPPLE_TRANSPARENCY_CUTOUT)) {
            text << WriteStippleCutoutUniforms();
        }
    }

    text << "in highp vec3 vWorldPosition;\n";
    text << "in highp vec3 vNormal;\n";
    if (defines.Test(D::NORMAL_MAP)) {
        text << "in vec4 vTangent;\n";
    }
    if (defines.Test(D::POINT_LIGHTING) && defines.Test(D::POINT_LIGHTING_VERTEX_DATA)) {
        text << "in vec3 vTilePosition;\n";
    }
    if (defines.Test(D::VERTEX_COLOUR)) {
        text << "in mediump vec4 vVertexAlbedo;\n";
    }
    if (defines.Test(D::TEXTURE_ATLAS)) {
        text << "in vec2 vTextureUV;\n";
    }
    text << "flat in vec3 vMaterialSettingsSlotXY_BatchFlags;\n";

    if (defines.Test(D::LIGHT_SCATTERING) || defines.Test(D::FOG_DISTANCE)) {
        text.WriteLibrarySource(62);
    }
    text << tidemark::ShaderlibShims::ReportTextureCubeUnsupported(
        RenderDevice::Instance().SupportsSRGBTextures());

    if (defines.Test(D::TEXTURE_ATLAS)) {
        text << WriteTextureAtlasLookup(2);
    }
    if (sunlightShadows && !deferredShadows) {
        text << WriteSunlightShadowFunctions();
    }
    if (defines.Test(D::POINT_LIGHT_SHADOWS)) {
        text << WritePointLightShadowFunctions();
    }

    if (defines.Test(D::LIGHT_SCATTERING)) {
        text.WriteLibrarySource(63);
        text.WriteLibrarySource(61);
    } else if (defines.Test(D::FOG_DISTANCE)) {
        text.WriteLibrarySource(61);
    }

    if (defines.Test(D::IRRADIANCE_LIGHTING)) {
        text << WriteSHLightingFunction();
    }
    if (defines.Test(D::POINT_LIGHTING)) {
        text << WritePointLightIndicesDefines();
    }
    if (defines.Test(D::HDR_SCALE)) {
        text << WriteHDRScaleFunction();
    }

    if (defines.Test(D::KS7_MATERIAL)) {
        if (defines.Test(D::TEXTURE_ATLAS)) {
            text.WriteLibrarySource(87);
        }
        text.WriteLibrarySource(39);
    } else {
        if (defines.Test(D::TEXTURE_ATLAS)) {
            text.WriteLibrarySource(86);
        }
        text.WriteLibrarySource(32);
    }
    return text.GetText();
}

} // namespace zun::graphics
