#include "libs/graphics/kestrel7/materials/shaders/ShaderSnippets.h"

#include "libs/graphics/kestrel7/materials/shaders/ShaderSourceStream.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderStateValues.h"
#include "libs/hal/render/ShaderUtils.h"
#include "libs/vmk/Assert.h"

#include <iomanip>

namespace zun::graphics {

namespace {

// The largest offset every GLSL ES 3 device takes in offset lookups.
constexpr int32_t ES3_MIN_MAX_TEXEL_OFFSET = 7;

} // namespace

ShaderSnippetCaps ShaderSnippetCaps::FromDevice(const RenderDeviceCaps& caps)
{
    ShaderSnippetCaps snippetCaps;
    snippetCaps.m_hardwarePCF = caps.m_HardwarePCF;
    snippetCaps.m_depthTextures = caps.m_DepthTextures;
    snippetCaps.m_offsetLookups = caps.m_TextureOffsetLevel >= 2;
    snippetCaps.m_maxTexelOffset = snippetCaps.m_offsetLookups ? ES3_MIN_MAX_TEXEL_OFFSET : 0;
    snippetCaps.m_srgbTextures = caps.m_SRGBTextures;
    snippetCaps.m_standardDerivatives = caps.m_StandardDerivatives;
    snippetCaps.m_textureLod = caps.m_ShaderTextureLOD;
    // The texture-LOD extension brings the gradient lookups with it.
    snippetCaps.m_textureGradients = caps.m_ShaderTextureLOD;
    snippetCaps.m_textureMipLimit = caps.m_GLES3;
    return snippetCaps;
}

ShaderSnippetCaps ShaderSnippetCaps::FromDevice()
{
    return FromDevice(RenderDevice::Instance().GetDeviceCaps());
}

std::string WriteSunlightBlock()
{
    return "\nUNIFORM_BUFFER_BEGIN(Sunlight)\n"
           "   uniform highp vec3 uInvSunDirection;\n"
           "   uniform mediump vec3 uAmbientColour;\n"
           "   uniform mediump vec3 uSunColour;\n"
           "   uniform mediump float uDummy;\n"
           "UNIFORM_BUFFER_END\n";
}

std::string WriteIrradianceBlock()
{
    return "\n#define IRRADIANCE_COEFFICIENT_TERMS 7"
           "\n#define IRRADIANCE_LINEAR_RED_COEF_INDEX 0"
           "\n#define IRRADIANCE_LINEAR_GREEN_COEF_INDEX 1"
           "\n#define IRRADIANCE_LINEAR_BLUE_COEF_INDEX 2"
           "\n#define IRRADIANCE_QUADRATIC_RED_COEF_INDEX 3"
           "\n#define IRRADIANCE_QUADRATIC_GREEN_COEF_INDEX 4"
           "\n#define IRRADIANCE_QUADRATIC_BLUE_COEF_INDEX 5"
           "\n#define IRRADIANCE_QUADRATIC_RGB_COEF_INDEX 6"
           "\n\nuniform mediump vec4 uIrradianceSHCoefs[IRRADIANCE_COEFFICIENT_TERMS];\n";
}

std::string WriteSHLightingFunction()
{
    return "\nvec3 EvaluateSHLighting2ndOrder(vec3 normal, mediump vec4 irradianceSHCoefs[IRRADIANCE_COEFFICIENT_TERMS])\n"
           "{\n"
           "    vec4 normal1 = vec4(normal.x, normal.y, normal.z, 1.0);\n"
           "    vec3 x1, x2, x3;\n"
           "    x1.r = dot(irradianceSHCoefs[IRRADIANCE_LINEAR_RED_COEF_INDEX], normal1);\n"
           "    x1.g = dot(irradianceSHCoefs[IRRADIANCE_LINEAR_GREEN_COEF_INDEX], normal1);\n"
           "    x1.b = dot(irradianceSHCoefs[IRRADIANCE_LINEAR_BLUE_COEF_INDEX], normal1);\n"
           "    vec4 vB = normal1.xyzz * normal1.yzzx;\n"
           "    x2.r = dot(irradianceSHCoefs[IRRADIANCE_QUADRATIC_RED_COEF_INDEX], vB);\n"
           "    x2.g = dot(irradianceSHCoefs[IRRADIANCE_QUADRATIC_GREEN_COEF_INDEX], vB);\n"
           "    x2.b = dot(irradianceSHCoefs[IRRADIANCE_QUADRATIC_BLUE_COEF_INDEX], vB);\n"
           "    float vC = normal.x * normal.x - normal.y * normal.y;\n"
           "    x3 = irradianceSHCoefs[IRRADIANCE_QUADRATIC_RGB_COEF_INDEX].rgb * vC;\n"
           "    return x1 + x2 + x3;\n"
           "}\n";
}

std::string WriteHDRScaleFunction()
{
    return "\nvec4 HDRScale(vec4 inputColour, float hdrScaleRatio)\n{\n"
           "    return vec4(inputColour.rgb * (1.0 + (hdrScaleRatio * 31.0)), inputColour.a);\n}\n";
}

std::string WriteSSAOMapDeclaration()
{
    return "\nuniform sampler2D uSSAOMap;\n";
}

std::string WritePointLightDataDeclarations()
{
    return "\n   uniform highp vec4 uPointLightData[32];\n"
           "uniform sampler2D uPointLightIndicesMap;\n"
           "#if !defined(POINT_LIGHTING_VERTEX_DATA)\n"
           "uniform float uPointLightIndicesLevel;\n"
           "uniform highp vec4 uPointLightIndicesClampLimits;\n"
           "#endif\n";
}

std::string WritePointLightIndicesDefines(const ShaderSnippetCaps& caps)
{
    ShaderSourceStream text(SHADER_STAGE_PIXEL);
    text << ShaderUtils::GetInOutUndefines();
    if (caps.m_maxTexelOffset > 3) {
        text << "\n#define POINT_LIGHT_INDICES_USE_TEXEL_OFFSETS\n";
    }
    text << "\n#define POINT_LIGHT_INDICES_IS_OGLES_BACKEND\n";
    // Tiles of 512 units in map squares of 32768.
    text << "\n#define POINT_LIGHT_INDICES_INV_TILE_FINESIZE " << 1.0f / 512.0f;
    text << "\n#define POINT_LIGHT_INDICES_MAPSQUARE_FINESIZE " << 32768 << ".0";
    text << "\n#define POINT_LIGHT_INDICES_INV_MAPSQUARE_FINESIZE " << 1.0f / 32768.0f << "\n";
    text.GetStream() << "\n#define POINT_LIGHT_INDICES_ATTENUATION_FALLOFF_MAX " << std::fixed << 10.0f
                     << std::defaultfloat << "\n";
    text.WriteLibrarySource(74);
    text << ShaderUtils::GetInOutDefines();
    return text.GetText();
}

std::string WriteTextureAtlasLookup(int32_t lookupMode, const ShaderSnippetCaps& caps)
{
    ShaderSourceStream text(SHADER_STAGE_PIXEL);
    if (caps.m_srgbTextures) {
        text << "#define SRGB_TEXTURES\n";
    }
    if (caps.m_standardDerivatives) {
        text << "#define STANDARD_DERIVATIVES\n";
    }
    if (caps.m_textureLod) {
        text << "#define TEXTURE_LOD\n";
        if (caps.m_textureGradients) {
            text << "#define TEXTURE_GRAD\n";
        }
    }
    if (caps.m_textureMipLimit) {
        text << "#define TEXTURE_MIP_LIMIT\n";
    }
    switch (lookupMode) {
    case 0:
        text << "#define LOOKUP_MODE_CLAMP\n";
        break;
    case 1:
        text << "#define LOOKUP_MODE_REPEAT\n";
        break;
    case 2:
        text << "#define LOOKUP_MODE_DYNAMIC\n";
        break;
    default:
        ZUN_FAIL("We have an unknown texture atlas loopup mode!");
    }
    if (caps.m_maxTexelOffset > 1) {
        text << "\n#define TEXTURE_SETTINGS_USE_TEXEL_OFFSETS\n";
    }
    text.WriteLibrarySource(83);
    text << ShaderUtils::GetInOutDefines();
    return text.GetText();
}

std::string WriteStippleCutoutUniforms()
{
    return "   uniform highp vec4 uStippleCutoutPosDepthVisibility;\n"
           "   uniform highp vec4 uStippleCutoutStartRangeAndMinAlpha;\n";
}

} // namespace zun::graphics
