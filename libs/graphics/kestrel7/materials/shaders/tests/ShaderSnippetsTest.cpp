// The shared shader snippets as text: the fixed blocks to the character,
// and the capability-driven ones on a render device posing as devices with
// and without comparison samplers and offset lookups.

#include "libs/graphics/kestrel7/materials/shaders/ShaderSnippets.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderSourceStream.h"
#include "libs/graphics/kestrel7/materials/shaders/ViewTransformsBlock.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderStateValues.h"
#include "libs/tidemark/etrendercore/ShaderSourceProvider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace zun;
using namespace zun::graphics;

size_t CountOf(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

bool Has(const std::string& text, const std::string& what)
{
    return text.find(what) != std::string::npos;
}

// A device without contexts whose capabilities the test sets: GLSL 1.10
// (the in/out mapping of GLSL ES 1.00) unless changed.
class SnippetDeviceTest : public ::testing::Test {
protected:
    SnippetDeviceTest()
    {
        Caps().m_GLSLVerMajor = 1;
        Caps().m_GLSLVerMinor = 10;
    }
    RenderDeviceCaps& Caps() { return m_device.EditDeviceCaps(); }

    RenderDevice m_device;
};

ShaderSnippetCaps PlainCaps()
{
    return ShaderSnippetCaps{};
}

ShaderSnippetCaps PCFCaps()
{
    ShaderSnippetCaps caps;
    caps.m_hardwarePCF = true;
    caps.m_depthTextures = true;
    return caps;
}

TEST(ShaderSnippetsTest, FixedBlocksAreExact)
{
    const struct {
        std::string m_text;
        size_t m_length;
        std::string m_expected;
    } CASES[] = {
        {WriteViewTransformsBlock(), 249,
         "\nUNIFORM_BUFFER_BEGIN(ViewTransforms)\n   uniform highp vec3 uCameraPosition;\n"
         "   uniform highp mat4 uViewMatrix;\n   uniform highp mat4 uProjectionMatrix;\n"
         "   uniform highp mat4 uViewProjMatrix;\n   uniform highp vec4 uZBufferParams;\nUNIFORM_BUFFER_END\n"},
        {WriteSunlightBlock(), 200,
         "\nUNIFORM_BUFFER_BEGIN(Sunlight)\n   uniform highp vec3 uInvSunDirection;\n"
         "   uniform mediump vec3 uAmbientColour;\n   uniform mediump vec3 uSunColour;\n"
         "   uniform mediump float uDummy;\nUNIFORM_BUFFER_END\n"},
        {WriteIrradianceBlock(), 431,
         "\n#define IRRADIANCE_COEFFICIENT_TERMS 7\n#define IRRADIANCE_LINEAR_RED_COEF_INDEX 0\n"
         "#define IRRADIANCE_LINEAR_GREEN_COEF_INDEX 1\n#define IRRADIANCE_LINEAR_BLUE_COEF_INDEX 2\n"
         "#define IRRADIANCE_QUADRATIC_RED_COEF_INDEX 3\n#define IRRADIANCE_QUADRATIC_GREEN_COEF_INDEX 4\n"
         "#define IRRADIANCE_QUADRATIC_BLUE_COEF_INDEX 5\n#define IRRADIANCE_QUADRATIC_RGB_COEF_INDEX 6\n"
         "\nuniform mediump vec4 uIrradianceSHCoefs[IRRADIANCE_COEFFICIENT_TERMS];\n"},
        {WriteStippleCutoutUniforms(), 115,
         "   uniform highp vec4 uStippleCutoutPosDepthVisibility;\n"
         "   uniform highp vec4 uStippleCutoutStartRangeAndMinAlpha;\n"},
        {WriteHDRScaleFunction(), 140,
         "\nvec4 HDRScale(vec4 inputColour, float hdrScaleRatio)\n{\n"
         "    return vec4(inputColour.rgb * (1.0 + (hdrScaleRatio * 31.0)), inputColour.a);\n}\n"},
        {WriteSSAOMapDeclaration(), 29, "\nuniform sampler2D uSSAOMap;\n"},
        {WritePointLightDataDeclarations(), 222,
         "\n   uniform highp vec4 uPointLightData[32];\nuniform sampler2D uPointLightIndicesMap;\n"
         "#if !defined(POINT_LIGHTING_VERTEX_DATA)\nuniform float uPointLightIndicesLevel;\n"
         "uniform highp vec4 uPointLightIndicesClampLimits;\n#endif\n"},
        {WriteShadowCascadeIndexFunctions(), 0,
         "\nint UnpackShadowCascadeIndex(const float cascadeIndex)\n{\n"
         "   return int((1.0 - cascadeIndex) * float(4) + 0.0625);\n}\n"
         "\n#define GetConstantCascadeIndex(index) GetConstantIndex4(index)\n"
         "#define GetCascadeArrayElementByNonConst(index, vectorArray) GetVec4ArrayElementByNonConstHighP4(index, "
         "vectorArray)\n"},
    };
    for (const auto& entry : CASES) {
        EXPECT_EQ(entry.m_text, entry.m_expected);
        if (entry.m_length != 0) {
            EXPECT_EQ(entry.m_text.size(), entry.m_length) << entry.m_expected;
        }
    }
    const std::string sh = WriteSHLightingFunction();
    EXPECT_TRUE(Has(sh, "vec3 EvaluateSHLighting2ndOrder(vec3 normal, mediump vec4 "
                        "irradianceSHCoefs[IRRADIANCE_COEFFICIENT_TERMS])"));
    EXPECT_TRUE(Has(sh, "normal1.xyzz * normal1.yzzx"));
}

TEST_F(SnippetDeviceTest, MandatoryFragmentsComeInTheirOrderBetweenBanners)
{
    ShaderSourceStream stream(SHADER_STAGE_VERTEX);
    stream.WriteMandatoryFragments();
    const std::string text = stream.GetText();
    const std::string opening = "\n/***************************************************/\n"
                                "/********** Mandatory Shader Fragments *************/\n"
                                "/***************************************************/\n"
                                "\n#define GRAPHICS_QUALITY_LOW 0\n#define GRAPHICS_QUALITY_MEDIUM 1\n"
                                "#define GRAPHICS_QUALITY_HIGH 2\n#define GRAPHICS_QUALITY_ULTRA 3\n"
                                "\n#define MATERIAL_SETTINGS_SLOT_PIXEL_RESOLUTION_X 3.0\n"
                                "#define MATERIAL_SETTINGS_SLOT_PIXEL_RESOLUTION_Y 4.0\n"
                                "#define MATERIAL_SETTINGS_SLOTS_DIMENSION_COUNT_X 42.0\n"
                                "#define MATERIAL_SETTINGS_SLOTS_DIMENSION_COUNT_Y 32.0\n"
                                "#define MATERIAL_SETTINGS_TEXTURE_RESOLUTION 128.0\n";
    ASSERT_EQ(text.substr(0, opening.size()), opening);
    std::string expected = opening;
    for (int32_t number : {28, 7, 41, 103, 71, 88}) {
        expected += tidemark::ShaderSourceProvider::Instance().GetSource(number);
    }
    expected += "\n/***************************************************/\n\n";
    EXPECT_EQ(text, expected);
}

TEST_F(SnippetDeviceTest, PointLightIndicesDefinesFollowTheOffsetLimit)
{
    const std::string plain = WritePointLightIndicesDefines(PlainCaps());
    const std::string expectedStart = "\n#ifdef in\n#undef in\n#endif\n#ifdef out\n#undef out\n#endif\n"
                                      "\n#define POINT_LIGHT_INDICES_IS_OGLES_BACKEND\n"
                                      "\n#define POINT_LIGHT_INDICES_INV_TILE_FINESIZE 0.00195312"
                                      "\n#define POINT_LIGHT_INDICES_MAPSQUARE_FINESIZE 32768.0"
                                      "\n#define POINT_LIGHT_INDICES_INV_MAPSQUARE_FINESIZE 3.05176e-05\n"
                                      "\n#define POINT_LIGHT_INDICES_ATTENUATION_FALLOFF_MAX 10.000000\n";
    EXPECT_EQ(plain.substr(0, expectedStart.size()), expectedStart);
    EXPECT_TRUE(Has(plain, tidemark::ShaderSourceProvider::Instance().GetSource(74)));
    const std::string redefines = "\n#define in varying\n#define out varying\n";
    EXPECT_EQ(plain.substr(plain.size() - redefines.size()), redefines);

    ShaderSnippetCaps offsets;
    offsets.m_offsetLookups = true;
    offsets.m_maxTexelOffset = 3;
    EXPECT_FALSE(Has(WritePointLightIndicesDefines(offsets), "POINT_LIGHT_INDICES_USE_TEXEL_OFFSETS"));
    offsets.m_maxTexelOffset = 4;
    EXPECT_TRUE(Has(WritePointLightIndicesDefines(offsets), "\n#define POINT_LIGHT_INDICES_USE_TEXEL_OFFSETS\n"));
}

TEST_F(SnippetDeviceTest, WithoutPCFShadowsCompareFetchedDepthsWithStep)
{
    const std::string block = WriteSunlightShadowsBlock(PlainCaps());
    EXPECT_EQ(block.substr(0, 64), "\n#ifndef SHADOW_SAMPLER\n#define SHADOW_SAMPLER sampler2D\n#endif\n");
    EXPECT_TRUE(Has(block, "   uniform highp mat4 uSunlightViewProjTexMatrix[4];\n"));
    EXPECT_TRUE(Has(block, "   uniform highp float uLowShadowQualityDepth;\nUNIFORM_BUFFER_END\n"));
    EXPECT_TRUE(Has(block, "uniform SAMPLER_2D_AUTO_MULTISAMPLE uSunlightShadowCascadeSelection;\n"));

    const std::string functions = WriteSunlightShadowFunctions(PlainCaps());
    EXPECT_EQ(functions.substr(0, 29), "#define MAX_ATLAS_CASCADES 4\n");
    EXPECT_FALSE(Has(functions, "PCF"));
    EXPECT_FALSE(Has(functions, "textureLodOffset"));
    const size_t taps = CountOf(functions, "   shadowTotal += ");
    // 2x2, the approximate 4x4 (4 corners and 12 more), 4x4, 8x8 and the
    // 8-sample disk.
    EXPECT_EQ(taps, 4u + 16u + 16u + 64u + 8u);
    EXPECT_EQ(CountOf(functions, "   shadowTotal += step(texCoords.z, ShadowDepthMapOffsetTap(shadowDepthMap, texCoords, "
                                 "vec2("),
              taps);
    EXPECT_TRUE(Has(functions, "   return UnpackRGBAToFloat(texture2DLodCompat(shadowDepthMap, texCoords, 0.0));\n"));
    EXPECT_TRUE(Has(functions, tidemark::ShaderSourceProvider::Instance().GetSource(54)));
    EXPECT_TRUE(Has(functions, WriteShadowCascadeIndexFunctions()));
}

TEST_F(SnippetDeviceTest, WithPCFShadowsUseComparisonSamplers)
{
    const std::string block = WriteSunlightShadowsBlock(PCFCaps());
    EXPECT_TRUE(Has(block, "#define SHADOW_SAMPLER sampler2DShadow\n"));
    const std::string filtering = WriteShadowMapFiltering(4, PCFCaps());
    for (const char* function : {"float ShadowDepthMapTapPCF(sampler2DShadow shadowDepthMap, vec4 texCoords)",
                                 "float ShadowDepthMapOffsetTapPCF(sampler2DShadow shadowDepthMap, vec4 texCoords, "
                                 "vec2 texelOffset, vec2 texelSize)",
                                 "float ShadowDepthMapOffsetTapPCF(sampler2DShadow shadowDepthMap, vec4 texCoords, "
                                 "vec2 texelOffset, vec2 texelSize, vec4 uvExtents)"}) {
        EXPECT_TRUE(Has(filtering, function)) << function;
    }
    EXPECT_TRUE(Has(filtering, "   return texture2DLodCompat(shadowDepthMap, texCoords, 0.0).r;\n"));
    EXPECT_TRUE(Has(filtering, "   shadowTotal += ShadowDepthMapOffsetTapPCF(shadowDepthMap, texCoords, vec2(-1.5, -1.5), "
                               "texelSize, uvExtents);\n"));
    EXPECT_FALSE(Has(filtering, "step(texCoords.z, ShadowDepthMapOffsetTap("));

    const std::string pointBlock = WritePointLightShadowMappingBlock(PCFCaps());
    EXPECT_TRUE(Has(pointBlock, "   highp vec4 AtlasFaceUVExtents[6];\n"));
    EXPECT_TRUE(Has(pointBlock, "UNIFORM_BUFFER_BEGIN(PointLightShadows)\n   uniform PointLightSMConsts "
                                "uPointLightSMConsts[4];\nUNIFORM_BUFFER_END\n"));
    EXPECT_EQ(pointBlock.substr(pointBlock.size() - 47), "\nuniform SHADOW_SAMPLER uPointLightShadowMap;\n\n");
    const std::string pointFunctions = WritePointLightShadowFunctions(PCFCaps());
    EXPECT_EQ(pointFunctions.substr(0, 42), "#define MAX_SHADOW_CASTING_POINT_LIGHTS 4\n");
    EXPECT_TRUE(Has(pointFunctions, tidemark::ShaderSourceProvider::Instance().GetSource(75)));
}

TEST_F(SnippetDeviceTest, OffsetLookupsReachOnlyTheOffsetsTheDeviceTakes)
{
    ShaderSnippetCaps caps = PCFCaps();
    caps.m_offsetLookups = true;
    caps.m_maxTexelOffset = 1;
    const std::string filtering = WriteShadowMapFiltering(4, caps);
    const size_t box = filtering.find("float ShadowDepthMapFilter2x2Box");
    const size_t approx = filtering.find("float ShadowDepthMapFilter4x4BoxApprox");
    ASSERT_NE(box, std::string::npos);
    const std::string box2x2 = filtering.substr(box, approx - box);
    EXPECT_FALSE(Has(box2x2, "texCoords.xy += texelSize * 0.5;")) << "no half-texel shift at a limit of 1";
    EXPECT_EQ(CountOf(box2x2, "   shadowTotal += vec4(textureLodOffset(shadowDepthMap, texCoords.xyz, 0.0, ivec2("), 4u);
    // Offsets of 2 are past the limit: the clamped tap instead.
    EXPECT_TRUE(Has(filtering, "   shadowTotal += ShadowDepthMapOffsetTapPCF(shadowDepthMap, texCoords, vec2(-2, -2), "
                               "texelSize, uvExtents);\n"));

    caps.m_hardwarePCF = false;
    caps.m_maxTexelOffset = 7;
    const std::string unpacked = WriteShadowMapFiltering(4, caps);
    EXPECT_TRUE(Has(unpacked, "   texCoords.xy += texelSize * 0.5;\n"));
    EXPECT_TRUE(Has(unpacked, "   shadowTotal += step(texCoords.z, UnpackRGBAToFloat(textureLodOffset(shadowDepthMap, "
                              "texCoords.xy, 0.0, ivec2(-4, -4))));\n"));
}

TEST_F(SnippetDeviceTest, TheDiskFilterTapsEachSampleAndAverages)
{
    const std::string filtering = WriteShadowMapFiltering(4, PlainCaps());
    const size_t disk = filtering.find("float ShadowDepthMapDiskFilter(SHADOW_SAMPLER shadowDepthMap, vec4 texCoords, "
                                       "vec2 texelSize, vec4 uvExtents)");
    ASSERT_NE(disk, std::string::npos);
    const std::string body = filtering.substr(disk, filtering.find("}\n", disk) - disk);
    EXPECT_EQ(CountOf(body, "   shadowTotal += "), 8u);
    EXPECT_TRUE(Has(body, "ShadowDepthMapOffsetTap(shadowDepthMap, texCoords, vec2(0, 0), texelSize, uvExtents)"));
    EXPECT_TRUE(Has(body, "vec2(0.574619, 0.685879)"));
    EXPECT_TRUE(Has(body, "    return shadowTotal * 0.125;\n"));
    EXPECT_EQ(CountOf(filtering, "#ifndef SHADOW_MAP_FILTERING_INC\n#define SHADOW_MAP_FILTERING_INC\n"
                                 "#if defined(SHADER_TYPE_PIXEL)\n"),
              1u);
    EXPECT_EQ(filtering.substr(filtering.size() - 15), "\n#endif\n#endif\n");
}

TEST(ShaderSnippetsTest, PoissonDisksHoldTheirSamplesInTheUnitDisc)
{
    const struct {
        int32_t m_type;
        uint32_t m_count;
        float m_firstX;
        float m_lastY;
    } DISKS[] = {{4, 8, 0.0f, 0.685879f},
                 {5, 12, -0.326212f, -0.597705f},
                 {6, 16, -0.942016f, -0.141008f},
                 {7, 24, -0.978698f, 0.840449f},
                 {8, 32, -0.975402f, -0.927f}};
    for (const auto& entry : DISKS) {
        const PoissonDisk disk = GetPoissonDisk(entry.m_type);
        ASSERT_EQ(disk.m_sampleCount, entry.m_count) << entry.m_type;
        EXPECT_EQ(disk.m_pSamples[0][0], entry.m_firstX);
        EXPECT_EQ(disk.m_pSamples[disk.m_sampleCount - 1][1], entry.m_lastY);
        for (uint32_t sample = 0; sample < disk.m_sampleCount; ++sample) {
            EXPECT_LE(std::hypot(disk.m_pSamples[sample][0], disk.m_pSamples[sample][1]), 1.3f);
        }
    }
}

TEST_F(SnippetDeviceTest, AtlasLookupWritesTheDevicesDefinesAndItsMode)
{
    ShaderSnippetCaps caps;
    const std::string source83 = tidemark::ShaderSourceProvider::Instance().GetSource(83);
    EXPECT_EQ(WriteTextureAtlasLookup(0, caps), "#define LOOKUP_MODE_CLAMP\n" + source83 +
                                                    "\n#define in varying\n#define out varying\n");
    EXPECT_TRUE(Has(WriteTextureAtlasLookup(1, caps), "#define LOOKUP_MODE_REPEAT\n"));
    EXPECT_TRUE(Has(WriteTextureAtlasLookup(2, caps), "#define LOOKUP_MODE_DYNAMIC\n"));
    caps.m_srgbTextures = true;
    caps.m_standardDerivatives = true;
    caps.m_textureLod = true;
    caps.m_textureGradients = true;
    caps.m_textureMipLimit = true;
    caps.m_offsetLookups = true;
    caps.m_maxTexelOffset = 7;
    const std::string all = WriteTextureAtlasLookup(2, caps);
    EXPECT_EQ(all.substr(0, all.find(source83)),
              "#define SRGB_TEXTURES\n#define STANDARD_DERIVATIVES\n#define TEXTURE_LOD\n#define TEXTURE_GRAD\n"
              "#define TEXTURE_MIP_LIMIT\n#define LOOKUP_MODE_DYNAMIC\n\n#define TEXTURE_SETTINGS_USE_TEXEL_OFFSETS\n");
    caps.m_textureLod = false;
    EXPECT_FALSE(Has(WriteTextureAtlasLookup(0, caps), "TEXTURE_GRAD")) << "gradients need texture LOD";
}

TEST_F(SnippetDeviceTest, CapabilitiesComeFromTheDevice)
{
    Caps().m_HardwarePCF = true;
    Caps().m_DepthTextures = false;
    Caps().m_TextureOffsetLevel = 2;
    Caps().m_ShaderTextureLOD = true;
    const ShaderSnippetCaps caps = ShaderSnippetCaps::FromDevice();
    EXPECT_FALSE(caps.UsesPCF()) << "comparison samplers need depth textures too";
    EXPECT_TRUE(caps.m_offsetLookups);
    EXPECT_EQ(caps.m_maxTexelOffset, 7);
    EXPECT_TRUE(caps.m_textureLod && caps.m_textureGradients);
    EXPECT_TRUE(Has(WriteSunlightShadowsBlock(), "#define SHADOW_SAMPLER sampler2D\n"));
}

using ShaderSnippetsDeathTest = SnippetDeviceTest;

TEST_F(ShaderSnippetsDeathTest, GeneratorsAskOnlyForWhatExists)
{
    EXPECT_DEATH(GetPoissonDisk(3), "Unsupported poisson disk filter");
    EXPECT_DEATH(GetPoissonDisk(9), "Unsupported poisson disk filter");
    EXPECT_DEATH(WriteTextureAtlasLookup(3, PlainCaps()), "We have an unknown texture atlas loopup mode!");
    EXPECT_DEATH(WritePointLightShadowMappingBlock(PlainCaps()), "m_HardwarePCF && .*m_DepthTextures");
}

} // namespace
