// The GLSL preamble for each device profile, the listing of failed texts,
// and the uniform state cache's comparisons.

#include "libs/hal/render/OGL/RenderTypesInc_OGL.h"
#include "libs/hal/render/RenderDeviceCaps.h"
#include "libs/hal/render/ShaderProgram.h"
#include "libs/hal/render/ShaderProgramStateCache.h"
#include "libs/hal/render/ShaderUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace zun;

// The forced OpenGL ES 2.0 profile: GLSL 1.10 and no optional feature.
RenderDeviceCaps PlainCaps()
{
    RenderDeviceCaps caps;
    caps.m_GLSLVerMajor = 1;
    caps.m_GLSLVerMinor = 10;
    return caps;
}

constexpr ShaderPrecisions MEDIUM{1, 1, 1, 1, 1};

std::string Preamble(const RenderDeviceCaps& caps, uint32_t type, int32_t major = 1, int32_t minor = 10,
                     const ShaderPrecisions& precisions = MEDIUM)
{
    return ShaderUtils::BuildShaderPreamble(caps, major, minor, type, precisions).c_str();
}

// Whether every piece occurs in `text`, each after the one before.
::testing::AssertionResult InOrder(const std::string& text, const std::vector<std::string>& pieces)
{
    size_t at = 0;
    for (const std::string& piece : pieces) {
        const size_t found = text.find(piece, at);
        if (found == std::string::npos) {
            return ::testing::AssertionFailure() << "missing or out of order: \"" << piece << "\"";
        }
        at = found + piece.size();
    }
    return ::testing::AssertionSuccess();
}

TEST(ShaderPreambleTest, ThePlainProfileFragmentPreambleHasItsPiecesInOrder)
{
    const std::string fragment = Preamble(PlainCaps(), GL_FRAGMENT_SHADER);
    EXPECT_TRUE(InOrder(fragment, {
                                      "\n/***************************************************/\n"
                                      "/***************** GLSL Header *********************/\n",
                                      "#ifdef GL_EXT_gpu_shader4\n\t#extension GL_EXT_gpu_shader4 : enable\n#endif\n",
                                      "#ifdef GL_ARB_gpu_shader5\n",
                                      "#ifdef GL_ARB_derivative_control\n",
                                      "\n#define KVR_MOBILE 1\n",
                                      "\n#define OGLES2_BACKEND\n",
                                      "\n#define shadow2DCompat texture\n",
                                      "#define in varying\n#define out varying\n\n#if !defined(flat)\n",
                                      "#define GRAPHICS_QUALITY_ULTRA 3\n",
                                      "\n    precision mediump float;\n",
                                      "\nprecision mediump int;\n",
                                      "\nprecision mediump sampler2D;\n",
                                      "\n#define SHADER_TYPE_PIXEL\n",
                                      "\n#define shadow2DLodCompat(shadowMap, texCoord, lod) "
                                      "shadow2DCompat(shadowMap, texCoord)\n",
                                      "\n#define texture2DLodCompat(sampler, texCoord, lod) "
                                      "texture2D(sampler, texCoord, lod)\n",
                                      "\n#define textureCubeLodCompat(sampler, texCoord, lod) "
                                      "textureCube(sampler, texCoord, lod)\n",
                                      "\nvec4 textureGatherCompat(sampler2D sampler, vec2 texCoord, vec2 viewportScale)",
                                      "\n#define UNIFORM_BUFFER_BEGIN(name) \n#define UNIFORM_BUFFER_END\n",
                                      "return mat3(inputMatrix[0][0], inputMatrix[0][1]",
                                      "\nbool isNaN(float val)\n",
                                      "#ifndef GL_ARB_derivative_control\n    #define dFdxFine dFdx\n",
                                      "\n#define GetConstantIndex4(index) (index)\n",
                                      "\n#define GetConstantIndex32(index) (index)\n",
                                      "\nfloat GetVec4ElementByNonConst(int index, const vec4 vector)\n",
                                      "highp float GetVec4ElementByNonConstHighP(",
                                      "\n/***************************************************/\n\n",
                                  }));
    EXPECT_TRUE(fragment.ends_with("}\n\n/***************************************************/\n\n"));
    for (const char* absent : {"#version", "#extension GL_OES", "#extension GL_EXT_frag_depth", "MSAA_AVAILABLE",
                               "TEXTURE_OFFSET_AVAILABLE", "#undef texture2D", "out vec4 gl_FragColor", "sampler3D",
                               "sampler2DShadow", "sampler2DArray", "layout (std140)"}) {
        EXPECT_EQ(fragment.find(absent), std::string::npos) << absent;
    }

    // The vertex preamble is the same without the pixel-only part.
    const std::string vertex = Preamble(PlainCaps(), GL_VERTEX_SHADER);
    const size_t pixelStart = fragment.find("\n#define SHADER_TYPE_PIXEL\n");
    const size_t pixelEnd = fragment.find("\n#define UNIFORM_BUFFER_BEGIN");
    EXPECT_EQ(vertex, fragment.substr(0, pixelStart) + fragment.substr(pixelEnd));
}

TEST(ShaderPreambleTest, GLSL300RenamesTextureFunctionsAndDeclaresTheFragmentOutput)
{
    const std::string fragment = Preamble(PlainCaps(), GL_FRAGMENT_SHADER, 3, 0);
    EXPECT_TRUE(InOrder(fragment, {"\n#undef textureCube\n#define textureCube texture\n",
                                   "\n#undef texture2D\n#define texture2D texture\n",
                                   "\n#undef texture2DGrad\n#define texture2DGrad textureGrad\n",
                                   "\nout vec4 gl_FragColor;\n", "\nmat3 Mat4ToMat3(const mat4 inputMatrix)\n{\n"
                                                                  "    return mat3(inputMatrix);\n}\n"}));
    EXPECT_EQ(fragment.find("#define in varying"), std::string::npos);
    EXPECT_EQ(fragment.find("#if !defined(flat)"), std::string::npos);
    // 1.20 still maps in and out, 1.30 renames.
    EXPECT_NE(Preamble(PlainCaps(), GL_VERTEX_SHADER, 1, 20).find("#define in varying"), std::string::npos);
    EXPECT_NE(Preamble(PlainCaps(), GL_VERTEX_SHADER, 1, 30).find("#define texture2D texture"), std::string::npos);
}

struct CapabilityText {
    const char* m_name;
    std::function<void(RenderDeviceCaps&)> m_enable;
    // Text that the capability adds to both stages, and to the pixel stage
    // only; empty for none.
    std::string m_bothStages;
    std::string m_pixelOnly;
};

TEST(ShaderPreambleTest, EachCapabilityAddsItsTextToTheStagesThatUseIt)
{
    const std::vector<CapabilityText> cases = {
        {"texture gather", [](RenderDeviceCaps& c) { c.m_TextureGather = true; },
         "\n#ifdef GL_ARB_texture_gather\n    #extension GL_ARB_texture_gather : enable\n#endif\n", ""},
        {"standard derivatives", [](RenderDeviceCaps& c) { c.m_StandardDerivatives = true; },
         "\n#extension GL_OES_standard_derivatives : enable\n", ""},
        {"fragment depth", [](RenderDeviceCaps& c) { c.m_FragDepth = true; },
         "\n#extension GL_EXT_frag_depth : enable\n#define gl_FragDepth gl_FragDepthEXT\n", ""},
        {"texture LOD", [](RenderDeviceCaps& c) { c.m_ShaderTextureLOD = true; },
         "    #define texture2DGrad texture2DGradEXT\n#endif\n",
         "\n#define texture2DLodCompat texture2DLod\n\n#define textureCubeLodCompat textureCubeLod\n"},
        {"3D textures", [](RenderDeviceCaps& c) { c.m_3DTextures = true; },
         "\n#extension GL_OES_texture_3D : enable\n", "\nprecision mediump sampler3D;\n"},
        {"multisample textures", [](RenderDeviceCaps& c) { c.m_MultisampleTextures = true; },
         "\n#define MSAA_AVAILABLE\n", "\nprecision mediump sampler2DMS;\n"},
        {"multisample texture arrays",
         [](RenderDeviceCaps& c) {
             c.m_MultisampleTextures = true;
             c.m_MultisampleTextureArrays = true;
         },
         "", "\nprecision mediump sampler2DMSArray;\n"},
        {"2D arrays", [](RenderDeviceCaps& c) { c.m_2DArrayTextures = true; },
         "\nprecision mediump sampler2D;\n\nprecision mediump sampler2DArray;\n", ""},
        {"hardware PCF", [](RenderDeviceCaps& c) {
             c.m_HardwarePCF = true;
             c.m_DepthTextures = true;
         },
         "", "\nprecision mediump sampler2DShadow;\n"},
        {"texture offsets", [](RenderDeviceCaps& c) { c.m_TextureOffsetLevel = 2; },
         "\n#define TEXTURE_OFFSET_AVAILABLE\n", ""},
    };
    for (const CapabilityText& item : cases) {
        SCOPED_TRACE(item.m_name);
        RenderDeviceCaps caps = PlainCaps();
        item.m_enable(caps);
        const std::string vertex = Preamble(caps, GL_VERTEX_SHADER);
        const std::string fragment = Preamble(caps, GL_FRAGMENT_SHADER);
        if (!item.m_bothStages.empty()) {
            EXPECT_NE(vertex.find(item.m_bothStages), std::string::npos);
            EXPECT_NE(fragment.find(item.m_bothStages), std::string::npos);
        }
        if (!item.m_pixelOnly.empty()) {
            EXPECT_EQ(vertex.find(item.m_pixelOnly), std::string::npos);
            EXPECT_NE(fragment.find(item.m_pixelOnly), std::string::npos);
        }
    }

    // Uniform blocks need the capability and GLSL above 1.39.
    RenderDeviceCaps caps = PlainCaps();
    caps.m_UniformBuffers = true;
    EXPECT_EQ(Preamble(caps, GL_VERTEX_SHADER).find("layout (std140)"), std::string::npos);
    EXPECT_NE(Preamble(caps, GL_VERTEX_SHADER, 1, 40).find(
                  "\n#define UNIFORM_BUFFER_BEGIN(name) layout (std140) uniform name { \n#define UNIFORM_BUFFER_END }; \n"),
              std::string::npos);
    // The LOD shadow lookup needs GLSL above 1.19 as well.
    caps = PlainCaps();
    caps.m_ShaderTextureLOD = true;
    EXPECT_NE(Preamble(caps, GL_FRAGMENT_SHADER, 1, 20).find("\n#define shadow2DLodCompat texture2DLod\n"),
              std::string::npos);
    EXPECT_NE(Preamble(caps, GL_FRAGMENT_SHADER).find("#define shadow2DLodCompat(shadowMap"), std::string::npos);
}

TEST(ShaderPreambleTest, PrecisionLinesFollowTheirLevel)
{
    const ShaderPrecisions mixed{2, 0, 7, 1, 1};
    const std::string vertex = Preamble(PlainCaps(), GL_VERTEX_SHADER, 1, 10, mixed);
    EXPECT_TRUE(InOrder(vertex, {"\n    precision highp float;\n", "\nprecision lowp int;\n",
                                 "\nprecision mediump sampler2D;\n"}));
}

TEST(ShaderUtilsTest, IndexMacrosAndListings)
{
    EXPECT_EQ(std::string(ShaderUtils::GetArrayIndexMacros(4).c_str()),
              "\n#define GetConstantIndex4(index) (index)\n"
              "#define GetVec4ArrayElementByNonConst4(index, vectorArray) (vectorArray[index])\n"
              "#define GetVec4ArrayElementByNonConstHighP4(index, vectorArray) (vectorArray[index])\n");
    EXPECT_EQ(std::string(ShaderUtils::NumberLines("a\n\nb").c_str()), "Line 1: a\nLine 2: \nLine 3: b\n");
    EXPECT_EQ(std::string(ShaderUtils::NumberLines("a\n").c_str()), "Line 1: a\n");
    EXPECT_EQ(std::string(ShaderUtils::NumberLines("").c_str()), "");
}

float FillPattern()
{
    float value;
    memset(&value, ShaderProgramStateCache::FILL_BYTE, sizeof(value));
    return value;
}

TEST(ShaderProgramStateCacheTest, OnlyChangedValuesReportAChange)
{
    ShaderProgramStateCache cache;
    cache.Init(uint8_t(0));
    const float v[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    const float w[4] = {1.0f, 2.0f, 3.0f, 5.0f};
    EXPECT_TRUE(cache.SetVector4(3, v));
    EXPECT_FALSE(cache.SetVector4(3, v));
    EXPECT_TRUE(cache.SetVector4(3, w)) << "one changed component";
    EXPECT_FALSE(cache.SetVector4(3, w));
    EXPECT_TRUE(cache.SetVector4(3, v));

    // A value whose bytes are the fill pattern looks unchanged on a new
    // block.
    const float fill = FillPattern();
    EXPECT_FALSE(cache.SetScalar(9, &fill));
    const int32_t unit = 2;
    EXPECT_TRUE(cache.SetScalar(9, &unit));

    // Three values count; the fourth word keeps the pattern.
    alignas(16) const float three[4] = {7.0f, 8.0f, 9.0f, 10.0f};
    EXPECT_TRUE(cache.SetVector3(12, three));
    const float asFour[4] = {7.0f, 8.0f, 9.0f, fill};
    EXPECT_FALSE(cache.SetVector4(12, asFour));
    EXPECT_DEATH(cache.SetVector3(12, three + 1), "Non-scalar shader input data should be aligned 16.");
}

TEST(ShaderProgramStateCacheTest, FloatRunsUseOneBlockPerSixteenValues)
{
    ShaderProgramStateCache cache;
    cache.Init(uint8_t(0));
    const float fill = FillPattern();
    // Two values compare and store exactly two words.
    const float pair[2] = {1.0f, 2.0f};
    EXPECT_TRUE(cache.SetFloats(1, 2, pair, 0));
    EXPECT_FALSE(cache.SetFloats(1, 2, pair, 0));
    const float pairThenFill[4] = {1.0f, 2.0f, fill, fill};
    EXPECT_FALSE(cache.SetVector4(1, pairThenFill));

    // Three 4 x 4 matrices at location 5 take the blocks of keys 5, 6, 7.
    float matrices[48];
    for (int i = 0; i < 48; ++i) {
        matrices[i] = static_cast<float>(i);
    }
    EXPECT_TRUE(cache.SetFloats(5, 48, matrices, 0));
    EXPECT_EQ(cache.GetBlockCount(), 4u);
    EXPECT_FALSE(cache.SetFloats(6, 16, matrices + 16, 0));
    EXPECT_FALSE(cache.SetFloats(7, 16, matrices + 32, 0));
    matrices[47] = -1.0f;
    EXPECT_TRUE(cache.SetFloats(5, 48, matrices, 0)) << "a change in the last value of the run";

    // Twenty floats at 5 cover the blocks of keys 5 and 6, not 7.
    cache.Invalidate(5, 20);
    EXPECT_TRUE(cache.SetFloats(5, 16, matrices, 0));
    EXPECT_TRUE(cache.SetFloats(6, 16, matrices + 16, 0));
    EXPECT_FALSE(cache.SetFloats(7, 16, matrices + 32, 0));
    EXPECT_DEATH(cache.SetFloats(5, 1, matrices, 0), "floatCount > 1");

    cache.Clear();
    EXPECT_EQ(cache.GetBlockCount(), 0u);
}

TEST(ShaderProgramStateCacheTest, OnlyAThreadSafeCacheServesOtherThreads)
{
    ShaderProgramStateCache shared;
    shared.Init(SHADER_THREAD_SAFE_CACHE);
    const float v[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    bool changed = false;
    std::thread worker([&] { changed = shared.SetVector4(0, v); });
    worker.join();
    EXPECT_TRUE(changed);
    EXPECT_FALSE(shared.SetVector4(0, v));

    ShaderProgramStateCache mainOnly;
    mainOnly.Init(uint8_t(0));
    EXPECT_DEATH(
        {
            std::thread other([&] { mainOnly.SetVector4(0, v); });
            other.join();
        },
        "m_isThreadSafe \\|\\| IsOwnerThread\\(\\)");
}

} // namespace
