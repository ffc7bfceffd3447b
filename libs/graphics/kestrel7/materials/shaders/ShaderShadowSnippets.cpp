// The shadow snippets: sunlight and point-light shadow declarations, the
// cascade-index functions and the shadow-map filtering library with its
// Poisson disks.

#include "libs/graphics/kestrel7/materials/shaders/ShaderSnippets.h"

#include "libs/graphics/kestrel7/materials/shaders/ShaderSourceStream.h"
#include "libs/hal/render/RenderStateValues.h"
#include "libs/hal/render/ShaderUtils.h"
#include "libs/vmk/Assert.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace zun::graphics {

namespace {

constexpr int32_t SHADOW_CASCADE_COUNT = 4;
constexpr int32_t SHADOW_CASTING_POINT_LIGHTS = 4;
constexpr int32_t POINT_LIGHT_SHADOW_FACES = 6;
// The disk both shadow-function writers filter with.
constexpr int32_t SHADOW_DISK_TYPE = 4;

constexpr float POISSON_DISK_8[8][2] = {
    {0.0f, 0.0f},           {0.527837f, -0.085868f}, {-0.040088f, 0.536087f}, {-0.670445f, -0.179949f},
    {-0.419418f, -0.616039f}, {0.440453f, -0.639399f}, {-0.757088f, 0.349334f}, {0.574619f, 0.685879f},
};
constexpr float POISSON_DISK_12[12][2] = {
    {-0.326212f, -0.405805f}, {-0.840144f, -0.07358f}, {-0.695914f, 0.457137f}, {-0.203345f, 0.620716f},
    {0.96234f, -0.194983f},   {0.473434f, -0.480026f}, {0.519456f, 0.767022f},  {0.185461f, -0.893124f},
    {0.507431f, 0.064425f},   {0.89642f, 0.412458f},   {-0.32194f, -0.932615f}, {-0.791559f, -0.597705f},
};
constexpr float POISSON_DISK_16[16][2] = {
    {-0.942016f, -0.399062f}, {0.945586f, -0.768907f}, {-0.0941841f, -0.929389f}, {0.344959f, 0.293878f},
    {-0.915886f, 0.457714f},  {-0.815442f, -0.879125f}, {-0.382775f, 0.276768f}, {0.974844f, 0.756484f},
    {0.443233f, -0.975116f},  {0.53743f, -0.473734f},  {-0.264969f, -0.41893f},  {0.791975f, 0.190902f},
    {-0.241888f, 0.997065f},  {-0.8141f, 0.914376f},   {0.199841f, 0.786414f},   {0.143832f, -0.141008f},
};
constexpr float POISSON_DISK_24[24][2] = {
    {-0.978698f, -0.0884121f}, {-0.841121f, 0.521165f},  {-0.71746f, -0.50322f},   {-0.702933f, 0.903134f},
    {-0.663198f, 0.15482f},    {-0.495102f, -0.232887f}, {-0.364238f, -0.961791f}, {-0.345866f, -0.564379f},
    {-0.325663f, 0.64037f},    {-0.182714f, 0.321329f},  {-0.142613f, -0.0227363f}, {-0.0564287f, -0.36729f},
    {-0.0185858f, 0.918882f},  {0.0381787f, -0.728996f}, {0.16599f, 0.093112f},    {0.253639f, 0.719535f},
    {0.369549f, -0.655019f},   {0.423627f, 0.429975f},   {0.530747f, -0.364971f},  {0.566027f, -0.940489f},
    {0.639332f, 0.0284127f},   {0.652089f, 0.669668f},   {0.773797f, 0.345012f},   {0.968871f, 0.840449f},
};
constexpr float POISSON_DISK_32[32][2] = {
    {-0.975402f, -0.0711386f}, {-0.920347f, -0.41142f},  {-0.883908f, 0.217872f},  {-0.884518f, 0.568041f},
    {-0.811945f, 0.90521f},    {-0.792474f, -0.779962f}, {-0.614856f, 0.386578f},  {-0.580859f, -0.208777f},
    {-0.53795f, 0.716666f},    {-0.515427f, 0.0899991f}, {-0.454634f, -0.707938f}, {-0.420942f, 0.991272f},
    {-0.261147f, 0.588488f},   {-0.211219f, 0.114841f},  {-0.146336f, -0.259194f}, {-0.139439f, -0.888668f},
    {0.0116886f, 0.326395f},   {0.0380566f, 0.625477f},  {0.0625935f, -0.50853f},  {0.125584f, 0.0469069f},
    {0.169469f, -0.997253f},   {0.320597f, 0.291055f},   {0.359172f, -0.633717f},  {0.435713f, -0.250832f},
    {0.507797f, -0.916562f},   {0.545763f, 0.730216f},   {0.56859f, 0.11655f},     {0.743156f, -0.505173f},
    {0.736442f, -0.189734f},   {0.843562f, 0.357036f},   {0.865413f, 0.763726f},   {0.872005f, -0.927f},
};

// Writes the tap lines of the filters. The depth taps take one of four
// forms by the device: a comparison or a plain fetch, through an offset
// lookup where the offset fits or through the clamped tap functions.
class ShadowTapWriter {
public:
    ShadowTapWriter(ShaderSourceStream& text, const ShaderSnippetCaps& caps)
        : m_text(text)
        , m_caps(caps)
    {
    }

    void DepthTap(int32_t x, int32_t y, float fx, float fy)
    {
        const int32_t reach = std::max({1, std::abs(x), std::abs(y)});
        const bool offsetLookup = m_caps.m_offsetLookups && m_caps.m_maxTexelOffset >= reach;
        m_text << "   shadowTotal += ";
        if (m_caps.UsesPCF() && offsetLookup) {
            m_text << "vec4(textureLodOffset(shadowDepthMap, texCoords.xyz, 0.0, ivec2(" << x << ", " << y
                   << "))).r;\n";
        } else if (m_caps.UsesPCF()) {
            m_text << "ShadowDepthMapOffsetTapPCF(shadowDepthMap, texCoords, vec2(" << x + fx << ", " << y + fy
                   << "), texelSize, uvExtents);\n";
        } else if (offsetLookup) {
            m_text << "step(texCoords.z, UnpackRGBAToFloat(textureLodOffset(shadowDepthMap, texCoords.xy, 0.0, ivec2("
                   << x << ", " << y << "))));\n";
        } else {
            m_text << "step(texCoords.z, ShadowDepthMapOffsetTap(shadowDepthMap, texCoords, vec2(" << x + fx << ", "
                   << y + fy << "), texelSize, uvExtents));\n";
        }
    }

    // A disk sample: a fractional offset, always through the tap functions.
    void DiskTap(float x, float y)
    {
        if (m_caps.UsesPCF()) {
            m_text << "   shadowTotal += ShadowDepthMapOffsetTapPCF(shadowDepthMap, texCoords, vec2(" << x << ", " << y
                   << "), texelSize, uvExtents);\n";
        } else {
            m_text << "   shadowTotal += step(texCoords.z, ShadowDepthMapOffsetTap(shadowDepthMap, texCoords, vec2(" << x
                   << ", " << y << "), texelSize, uvExtents));\n";
        }
    }

    void TranslucencyTap(int32_t x, int32_t y, float fx, float fy)
    {
        m_text << "   minTranslucency = min(ShadowTranslucencyMapOffsetTap(shadowTranslucencyMap, vec2(texCoords.x, "
                  "texCoords.y), vec2("
               << x + fx << ", " << y + fy << "), texelSize), minTranslucency);\n";
    }

private:
    ShaderSourceStream& m_text;
    const ShaderSnippetCaps& m_caps;
};

bool IsBoxCorner(int32_t x, int32_t y)
{
    return (x == -2 || x == 1) && (y == -2 || y == 1);
}

void WriteClamp(ShaderSourceStream& text, const char* pBorder)
{
    text << "   texCoords.xy = clamp(texCoords.xy, uvExtents.xy + texelSize * " << pBorder
         << ", uvExtents.zw - texelSize * " << pBorder << ");\n";
}

void WriteHalfTexelShift(ShaderSourceStream& text, const ShaderSnippetCaps& caps)
{
    if (caps.m_maxTexelOffset > 1) {
        text << "   texCoords.xy += texelSize * 0.5;\n";
    }
}

// The tap functions (1 to 7 of the library).
void WriteShadowTapFunctions(ShaderSourceStream& text, const ShaderSnippetCaps& caps)
{
    const char* pFetch = caps.m_depthTextures ? "texture2DLodCompat(shadowDepthMap, texCoords, 0.0).r"
                                              : "UnpackRGBAToFloat(texture2DLodCompat(shadowDepthMap, texCoords, 0.0))";
    text << "\nfloat ShadowDepthMapTap(sampler2D shadowDepthMap, vec2 texCoords)\n{\n   return " << pFetch << ";\n}\n";
    if (caps.UsesPCF()) {
        text << "\nfloat ShadowDepthMapTapPCF(sampler2DShadow shadowDepthMap, vec4 texCoords)\n{\n"
                "   return shadow2DLodCompat(shadowDepthMap, texCoords.xyz, 0.0);\n}\n";
    }
    text << "\nfloat ShadowDepthMapOffsetTap(sampler2D shadowDepthMap, vec4 texCoords, vec2 texelOffset, vec2 texelSize)\n"
            "{\n   return ShadowDepthMapTap(shadowDepthMap, texCoords.xy + texelOffset * texelSize);\n}\n";
    if (caps.UsesPCF()) {
        text << "\nfloat ShadowDepthMapOffsetTapPCF(sampler2DShadow shadowDepthMap, vec4 texCoords, vec2 texelOffset, "
                "vec2 texelSize)\n{\n"
                "   return shadow2DLodCompat(shadowDepthMap, vec3(texCoords.xy + texelOffset * texelSize, texCoords.z), "
                "0.0);\n}\n";
    }
    const char* pClampedMove = "   vec2 uv = texCoords.xy + texelOffset * texelSize;\n"
                               "   vec2 halfTexel = texelSize * 0.5;\n"
                               "   uv = clamp(uv, uvExtents.xy + halfTexel, uvExtents.zw - halfTexel);\n";
    text << "\nfloat ShadowDepthMapOffsetTap(sampler2D shadowDepthMap, vec4 texCoords, vec2 texelOffset, vec2 texelSize, "
            "vec4 uvExtents)\n{\n"
         << pClampedMove << "   return ShadowDepthMapTap(shadowDepthMap, uv);\n}\n";
    if (caps.UsesPCF()) {
        text << "\nfloat ShadowDepthMapOffsetTapPCF(sampler2DShadow shadowDepthMap, vec4 texCoords, vec2 texelOffset, "
                "vec2 texelSize, vec4 uvExtents)\n{\n"
             << pClampedMove << "   return shadow2DLodCompat(shadowDepthMap, vec3(uv, texCoords.z), 0.0);\n}\n";
    }
    text << "\nfloat ShadowTranslucencyMapOffsetTap(sampler2D shadowTranslucencyMap, vec2 texCoords, vec2 texelOffset, "
            "vec2 texelSize)\n{\n"
            "   return texture2DLodCompat(shadowTranslucencyMap, texCoords + texelOffset * texelSize, 0.0).r;\n}\n";
    text << "\nfloat ShadowDepthMapFilter1x1(SHADOW_SAMPLER shadowDepthMap, vec4 texCoords)\n{\n";
    if (caps.UsesPCF()) {
        text << "   return ShadowDepthMapTapPCF(shadowDepthMap, texCoords);\n}\n";
    } else {
        text << "   return step(texCoords.z, ShadowDepthMapTap(shadowDepthMap, texCoords.xy));\n}\n";
    }
}

const char* const DEPTH_FILTER_ARGUMENTS = "(SHADOW_SAMPLER shadowDepthMap, vec4 texCoords, vec2 texelSize, vec4 uvExtents)";
const char* const TRANSLUCENCY_FILTER_ARGUMENTS =
    "(sampler2D shadowTranslucencyMap, vec4 texCoords, vec2 texelSize, vec4 uvExtents)";

// The box filters (8 to 11) and their translucency forms (14).
void WriteShadowBoxFilters(ShaderSourceStream& text, const ShaderSnippetCaps& caps)
{
    ShadowTapWriter taps(text, caps);
    text << "\nfloat ShadowDepthMapFilter2x2Box" << DEPTH_FILTER_ARGUMENTS << "\n{\n";
    WriteHalfTexelShift(text, caps);
    WriteClamp(text, "1.5");
    text << "   float shadowTotal = 0.0;\n";
    for (const auto& [x, y] : {std::pair{-1, -1}, std::pair{0, -1}, std::pair{-1, 0}, std::pair{0, 0}}) {
        taps.DepthTap(x, y, 0.0f, 0.0f);
    }
    text << "   return shadowTotal * 0.25;\n}\n";

    text << "\nfloat ShadowDepthMapFilter4x4BoxApprox" << DEPTH_FILTER_ARGUMENTS << "\n{\n";
    WriteHalfTexelShift(text, caps);
    WriteClamp(text, "2.5");
    text << "   float shadowTotal = 0.0;\n";
    for (const auto& [x, y] : {std::pair{-2, -2}, std::pair{-2, 1}, std::pair{1, -2}, std::pair{1, 1}}) {
        taps.DepthTap(x, y, 0.5f, 0.5f);
    }
    text << "   if (shadowTotal == 0.0 || shadowTotal >= 3.9)\n   {\n      return shadowTotal * 0.25;\n   }\n";
    for (int32_t y = -2; y <= 1; ++y) {
        for (int32_t x = -2; x <= 1; ++x) {
            if (!IsBoxCorner(x, y)) {
                taps.DepthTap(x, y, 0.5f, 0.5f);
            }
        }
    }
    text << "   return shadowTotal * 0.0625;\n}\n";

    text << "\nfloat ShadowDepthMapFilter4x4Box" << DEPTH_FILTER_ARGUMENTS << "\n{\n";
    WriteClamp(text, "5.0");
    text << "   float shadowTotal = 0.0;\n";
    for (int32_t y = -2; y <= 1; ++y) {
        for (int32_t x = -2; x <= 1; ++x) {
            taps.DepthTap(x, y, 0.0f, 0.0f);
        }
    }
    text << "   return shadowTotal * 0.0625;\n}\n";

    text << "\nfloat ShadowDepthMapFilter8x8Box" << DEPTH_FILTER_ARGUMENTS << "\n{\n";
    WriteClamp(text, "5.0");
    text << "   float shadowTotal = 0.0;\n";
    for (int32_t y = -4; y <= 3; ++y) {
        for (int32_t x = -4; x <= 3; ++x) {
            taps.DepthTap(x, y, 0.0f, 0.0f);
        }
    }
    text << "   return smoothstep(2.0, 58.0, shadowTotal);\n}\n";
}

void WriteTranslucencyFilters(ShaderSourceStream& text, const ShaderSnippetCaps& caps)
{
    ShadowTapWriter taps(text, caps);
    text << "\nfloat ShadowTranslucencyMapFilter2x2Box" << TRANSLUCENCY_FILTER_ARGUMENTS << "\n{\n";
    WriteHalfTexelShift(text, caps);
    WriteClamp(text, "1.5");
    text << "   float minTranslucency = 1.0;\n";
    for (const auto& [x, y] : {std::pair{-1, -1}, std::pair{0, -1}, std::pair{-1, 0}, std::pair{0, 0}}) {
        taps.TranslucencyTap(x, y, 0.0f, 0.0f);
    }
    text << "   return minTranslucency;\n}\n";

    text << "\nfloat ShadowTranslucencyMapFilter4x4BoxApprox" << TRANSLUCENCY_FILTER_ARGUMENTS << "\n{\n";
    WriteHalfTexelShift(text, caps);
    WriteClamp(text, "2.5");
    text << "   float minTranslucency = 1.0;\n";
    for (const auto& [x, y] : {std::pair{-2, -2}, std::pair{-2, 1}, std::pair{1, -2}, std::pair{1, 1}}) {
        taps.TranslucencyTap(x, y, 0.5f, 0.5f);
    }
    text << "   if (minTranslucency < 1.0)\n   {\n      return minTranslucency;\n   }\n";
    for (int32_t y = -2; y <= 1; ++y) {
        for (int32_t x = -2; x <= 1; ++x) {
            if (!IsBoxCorner(x, y)) {
                taps.TranslucencyTap(x, y, 0.5f, 0.5f);
            }
        }
    }
    text << "   return minTranslucency;\n}\n";

    text << "\nfloat ShadowTranslucencyMapFilter4x4Box" << TRANSLUCENCY_FILTER_ARGUMENTS << "\n{\n";
    WriteClamp(text, "5.0");
    text << "   float minTranslucency = 1.0;\n";
    for (int32_t y = -2; y <= 1; ++y) {
        for (int32_t x = -2; x <= 1; ++x) {
            taps.TranslucencyTap(x, y, 0.0f, 0.0f);
        }
    }
    text << "   return minTranslucency;\n}\n";
}

} // namespace

PoissonDisk GetPoissonDisk(int32_t diskType)
{
    switch (diskType) {
    case 4:
        return {8, POISSON_DISK_8};
    case 5:
        return {12, POISSON_DISK_12};
    case 6:
        return {16, POISSON_DISK_16};
    case 7:
        return {24, POISSON_DISK_24};
    case 8:
        return {32, POISSON_DISK_32};
    default:
        ZUN_FAIL("Unsupported poisson disk filter");
    }
    return {};
}

std::string WriteShadowMapFiltering(int32_t diskType, const ShaderSnippetCaps& caps)
{
    const PoissonDisk disk = GetPoissonDisk(diskType);
    ShaderSourceStream text(SHADER_STAGE_PIXEL);
    text << "\n#ifndef SHADOW_MAP_FILTERING_INC\n#define SHADOW_MAP_FILTERING_INC\n#if defined(SHADER_TYPE_PIXEL)\n";
    WriteShadowTapFunctions(text, caps);
    WriteShadowBoxFilters(text, caps);

    ShadowTapWriter taps(text, caps);
    text << "\nfloat ShadowDepthMapDiskFilter" << DEPTH_FILTER_ARGUMENTS << "\n{\n   float shadowTotal = 0.0;\n";
    for (uint32_t sample = 0; sample < disk.m_sampleCount; ++sample) {
        taps.DiskTap(disk.m_pSamples[sample][0], disk.m_pSamples[sample][1]);
    }
    text << "    return shadowTotal * " << 1.0f / static_cast<float>(disk.m_sampleCount) << ";\n}\n";

    text << "\nfloat ShadowDepthMapFilterExp(SHADOW_SAMPLER shadowDepthMap, vec4 texCoords, vec2 texelSize)\n{\n"
            "   float occluder = ShadowDepthMapFilter1x1(shadowDepthMap, texCoords);\n"
            "   float receiver = texCoords.z;\n"
            "   return exp(100.0 * (occluder - receiver));\n}\n";
    WriteTranslucencyFilters(text, caps);
    text << "\n#endif\n#endif\n";
    return text.GetText();
}

std::string WriteShadowCascadeIndexFunctions()
{
    ShaderSourceStream text(SHADER_STAGE_PIXEL);
    text << "\nint UnpackShadowCascadeIndex(const float cascadeIndex)\n{\n"
            "   return int((1.0 - cascadeIndex) * float("
         << SHADOW_CASCADE_COUNT << ") + 0.0625);\n}\n";
    text << "\n#define GetConstantCascadeIndex(index) GetConstantIndex" << SHADOW_CASCADE_COUNT
         << "(index)\n#define GetCascadeArrayElementByNonConst(index, vectorArray) GetVec4ArrayElementByNonConstHighP"
         << SHADOW_CASCADE_COUNT << "(index, vectorArray)\n";
    return text.GetText();
}

std::string WriteSunlightShadowsBlock(const ShaderSnippetCaps& caps)
{
    ShaderSourceStream text(SHADER_STAGE_PIXEL);
    text << (caps.UsesPCF() ? "\n#ifndef SHADOW_SAMPLER\n#define SHADOW_SAMPLER sampler2DShadow\n#endif\n"
                            : "\n#ifndef SHADOW_SAMPLER\n#define SHADOW_SAMPLER sampler2D\n#endif\n");
    text << "\nUNIFORM_BUFFER_BEGIN(SunlightShadows)\n"
            "   uniform highp vec4 uCascadeFrustumViewDepths;\n"
            "   uniform vec4 uMappingParams;\n"
            "   uniform highp vec4 uSunlightFadeAttenParams;\n";
    for (const char* pArray : {"highp vec4 uSunlightProjTexMatScale", "highp vec4 uSunlightProjTexMatOffset",
                               "highp mat4 uSunlightViewProjTexMatrix", "highp vec4 uCascadeWorldBoundingSpheres",
                               "highp vec4 uCascadeMinAtlasExtents", "highp vec4 uCascadeMaxAtlasExtents"}) {
        text << "   uniform " << pArray << "[" << SHADOW_CASCADE_COUNT << "];\n";
    }
    text << "   uniform vec4 uCascadeSplitSelectionFlags;\n"
            "   uniform vec3 uSunlightShadowsDummy;\n"
            "   uniform highp float uLowShadowQualityDepth;\n"
            "UNIFORM_BUFFER_END\n";
    text << "\nuniform float uObjectShadowAtten;\n\nuniform SHADOW_SAMPLER uSunlightShadowMap;\n"
            "uniform sampler2D uSunlightShadowTranslucencyMap;\n"
            "uniform SAMPLER_2D_AUTO_MULTISAMPLE uSunlightShadowCascadeSelection;\n";
    return text.GetText();
}

std::string WriteSunlightShadowFunctions(const ShaderSnippetCaps& caps)
{
    ShaderSourceStream text(SHADER_STAGE_PIXEL);
    text << "#define MAX_ATLAS_CASCADES " << SHADOW_CASCADE_COUNT << "\n";
    text << ShaderUtils::GetInOutUndefines();
    text << WriteShadowMapFiltering(SHADOW_DISK_TYPE, caps);
    text << WriteShadowCascadeIndexFunctions();
    text.WriteLibrarySource(54);
    return text.GetText();
}

std::string WritePointLightShadowMappingBlock(const ShaderSnippetCaps& caps)
{
    ZUN_ASSERT_MSG(caps.m_hardwarePCF && caps.m_depthTextures,
                   "RenderDevice::Instance().GetDeviceCaps().m_HardwarePCF && "
                   "RenderDevice::Instance().GetDeviceCaps().m_DepthTextures");
    ShaderSourceStream text(SHADER_STAGE_PIXEL);
    text << "\n#ifndef SHADOW_SAMPLER\n#define SHADOW_SAMPLER sampler2DShadow\n#endif\n";
    text << "\nstruct PointLightSMConsts\n{\n"
            "   highp vec4 EnabledFadeViewParams;\n"
            "   highp vec4 FilterBiasParams;\n"
            "   highp vec2 AtlasFaceUVScale;\n"
            "   highp vec2 AtlasFaceUVTexelSize;\n"
            "   highp vec4 AtlasFaceUVExtents["
         << POINT_LIGHT_SHADOW_FACES << "];\n};\n";
    text << "\nUNIFORM_BUFFER_BEGIN(PointLightShadows)\n   uniform PointLightSMConsts uPointLightSMConsts["
         << SHADOW_CASTING_POINT_LIGHTS << "];\nUNIFORM_BUFFER_END\n";
    text << "\nuniform SHADOW_SAMPLER uPointLightShadowMap;\n\n";
    return text.GetText();
}

std::string WritePointLightShadowFunctions(const ShaderSnippetCaps& caps)
{
    ShaderSourceStream text(SHADER_STAGE_PIXEL);
    text << "#define MAX_SHADOW_CASTING_POINT_LIGHTS " << SHADOW_CASTING_POINT_LIGHTS << "\n";
    text << ShaderUtils::GetInOutUndefines();
    text << WriteShadowMapFiltering(SHADOW_DISK_TYPE, caps);
    // The further point-light snippet of this point is empty on this
    // backend.
    text.WriteLibrarySource(75);
    return text.GetText();
}

} // namespace zun::graphics
