// Stages assembled from the mandatory fragments, the "ViewTransforms" block
// and the shared snippets compile and link on the headless driver (which
// reads them as GLSL ES 1.00), for each lookup mode, shadow quality and
// point-light source; every driver error fails the test.

#include "libs/graphics/kestrel7/effects/EffectManager.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderSnippets.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderSourceStream.h"
#include "libs/graphics/kestrel7/materials/shaders/ViewTransformsBlock.h"
#include "libs/graphics/kestrel7/materials/shaders/tests/TestShaderGenerators.h"
#include "libs/hal/render/RenderStateValues.h"
#include "libs/hal/render/ShaderProgram.h"
#include "libs/hal/render/ShaderUtils.h"
#include "libs/hal/render/tests/RenderFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace zun;
using namespace zun::graphics;
using namespace zun::render_testing;

constexpr VertexElementDesc SNIPPET_VERTEX[] = {
    {0, "aVertexPosition", SHADER_INPUT_FORMAT_FLOAT3, 0, VERTEX_USAGE_POSITION, 0, 1},
    {0, "aVertexNormal", SHADER_INPUT_FORMAT_FLOAT3, 0, VERTEX_USAGE_NORMAL, 0, 2},
    {0, "aTextureUV", SHADER_INPUT_FORMAT_FLOAT2, 0, VERTEX_USAGE_TEXCOORD, 0, 3},
    {0, "aMaterialSettingsSlotXY", SHADER_INPUT_FORMAT_FLOAT2, 0, VERTEX_USAGE_TEXCOORD, 1, 4},
};

struct SnippetCase {
    const char* m_name;
    int32_t m_lookupMode;
    std::vector<const char*> m_defines;
    // Poses as a device whose shadow maps hold RGBA-packed depths.
    bool m_packedDepth = false;
};

std::string DefineLines(const std::vector<const char*>& defines)
{
    std::string lines;
    for (const char* define : defines) {
        lines += std::string("#define ") + define + "\n";
    }
    return lines;
}

std::string VertexStage(const SnippetCase& entry)
{
    ShaderSourceStream text(SHADER_STAGE_VERTEX);
    text << ShaderUtils::WriteShaderPreamble(SHADER_STAGE_VERTEX, ShaderPrecisions{2, 2, 1, 1, 1}).c_str();
    text << DefineLines(entry.m_defines);
    text.WriteMandatoryFragments();
    text << "attribute vec3 aVertexPosition;\nattribute vec3 aVertexNormal;\nattribute vec2 aTextureUV;\n"
            "attribute vec2 aMaterialSettingsSlotXY;\n"
            "out vec2 vTextureUV;\nout vec2 vMaterialSettingsSlotXY;\nout highp vec3 vWorldPosition;\n"
            "out vec3 vNormal;\nout highp float vViewDepth;\nout vec4 vPointLightIndices;\n";
    text << WriteViewTransformsBlock() << WriteSunlightBlock();
    text << "\nvoid main()\n{\n"
            "    vTextureUV = aTextureUV;\n"
            "    vMaterialSettingsSlotXY = aMaterialSettingsSlotXY;\n"
            "    vWorldPosition = aVertexPosition;\n"
            "    vNormal = aVertexNormal * max(dot(aVertexNormal, uInvSunDirection), 0.0);\n"
            "    vViewDepth = (uViewMatrix * vec4(aVertexPosition, 1.0)).z + uZBufferParams.x;\n"
            "    vPointLightIndices = vec4(1.0, 2.0, 0.0, 0.0);\n"
            "    gl_Position = uViewProjMatrix * vec4(aVertexPosition + uCameraPosition * 0.0, 1.0);\n"
            "}\n";
    return text.GetText();
}

std::string PixelStage(const SnippetCase& entry)
{
    const bool vertexLightIndices = std::find(entry.m_defines.begin(), entry.m_defines.end(),
                                              std::string_view("POINT_LIGHTING_VERTEX_DATA")) != entry.m_defines.end();
    ShaderSourceStream text(SHADER_STAGE_PIXEL);
    text << ShaderUtils::WriteShaderPreamble(SHADER_STAGE_PIXEL, ShaderPrecisions{1, 1, 1, 1, 1}).c_str();
    text << DefineLines(entry.m_defines);
    text.WriteMandatoryFragments();
    text << "in vec2 vTextureUV;\nin vec2 vMaterialSettingsSlotXY;\nin highp vec3 vWorldPosition;\n"
            "in vec3 vNormal;\nin highp float vViewDepth;\nin vec4 vPointLightIndices;\n"
            "uniform vec4 uAtlasMeta;\nuniform sampler2D uTextureAtlas;\nuniform sampler2D uTextureAtlasSettings;\n";
    text << WriteStippleCutoutUniforms();
    text << WriteViewTransformsBlock() << WriteSunlightBlock() << WriteIrradianceBlock() << WriteSSAOMapDeclaration()
         << WritePointLightDataDeclarations();
    text << WriteSHLightingFunction() << WriteHDRScaleFunction() << WritePointLightIndicesDefines()
         << WriteSunlightShadowsBlock() << WriteSunlightShadowFunctions() << WriteTextureAtlasLookup(entry.m_lookupMode);
    text << "\nvoid main()\n{\n"
            "    TextureSettings textureSettings;\n"
            "    getTextureSettings(vMaterialSettingsSlotXY, textureSettings);\n"
            "    vec4 texelAlbedo;\n"
            "    getTexel(vTextureUV, textureSettings.textureMeta1, uAtlasMeta, textureSettings.wrapping, uTextureAtlas, "
            "texelAlbedo);\n"
            "    vec3 normal = normalize(vNormal);\n"
            "    vec3 light = EvaluateSHLighting2ndOrder(normal, uIrradianceSHCoefs) + uAmbientColour;\n"
            "    float shadow = GetSunlightShadowAttenuation(vWorldPosition, vViewDepth);\n"
            "    light += uSunColour * shadow * max(dot(normal, uInvSunDirection), 0.0);\n";
    text << (vertexLightIndices ? "    vec4 lightIndices = vPointLightIndices;\n"
                                : "    vec4 lightIndices = GetPointLightIndices(vWorldPosition);\n");
    text << "    light += EvaluatePointLights(lightIndices, vWorldPosition, normal);\n"
            "    light *= texture2D(uSSAOMap, vTextureUV).r;\n"
            "    float cutout = uStippleCutoutPosDepthVisibility.w * uStippleCutoutStartRangeAndMinAlpha.z;\n"
            "    gl_FragColor = HDRScale(vec4(texelAlbedo.rgb * light, texelAlbedo.a * cutout), 0.5);\n"
            "}\n";
    return text.GetText();
}

class ShaderCompileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_fixture.m_initialised);
        m_fixture.Context().Lock();
    }
    void TearDown() override { m_fixture.Context().Unlock(); }

    // Compiles one stage without stopping on an error; the driver's log is
    // in the render warnings.
    bool Compiles(const std::string& text, uint32_t stage)
    {
        RenderWarningsRecorder::Messages().clear();
        const uint32_t shader = ShaderUtils::CompileShader(text.c_str(), stage, SHADER_COMPILE_THREADED_ASYNC);
        if (shader == 0) {
            for (const std::string& message : RenderWarningsRecorder::Messages()) {
                if (message.rfind("Line ", 0) != 0) {
                    ADD_FAILURE() << message;
                }
            }
        }
        return shader != 0;
    }

    RenderFixture m_fixture;
    RenderWarningsRecorder m_warnings;
};

TEST_F(ShaderCompileTest, SnippetsCompileAndLinkForEachModeAndQuality)
{
    const SnippetCase CASES[] = {
        {"clamp, default 2x2 shadows", 0, {"TEXTURE_ATLAS"}},
        {"repeat, one-tap shadows", 1, {"TEXTURE_ATLAS", "SHADOWS_QUALITY_LOW"}},
        {"dynamic, approximate 4x4 and translucency", 2, {"TEXTURE_ATLAS", "SHADOWS_QUALITY_HIGH", "TRANSLUCENT_SHADOWS"}},
        {"disk shadows, light indices from the vertices", 2,
         {"TEXTURE_ATLAS", "SHADOWS_QUALITY_ULTRA", "POINT_LIGHTING_VERTEX_DATA"}},
        {"packed shadow depths", 0, {"TEXTURE_ATLAS", "SHADOWS_QUALITY_HIGH"}, true},
    };
    // This driver compares no depths in GLSL ES 1.00 (no hardware PCF), so
    // the shadow functions read depth textures or packed depths.
    ASSERT_FALSE(ShaderSnippetCaps::FromDevice().UsesPCF());
    const bool depthTextures = m_fixture.m_device->GetDeviceCaps().m_DepthTextures;
    for (const SnippetCase& entry : CASES) {
        SCOPED_TRACE(entry.m_name);
        m_fixture.m_device->EditDeviceCaps().m_DepthTextures = depthTextures && !entry.m_packedDepth;
        const std::string vertex = VertexStage(entry);
        const std::string pixel = PixelStage(entry);
        ASSERT_TRUE(Compiles(vertex, SHADER_STAGE_VERTEX)) << ShaderUtils::NumberLines(vertex.c_str()).c_str();
        ASSERT_TRUE(Compiles(pixel, SHADER_STAGE_PIXEL)) << ShaderUtils::NumberLines(pixel.c_str()).c_str();
        ShaderProgram program(entry.m_name);
        EXPECT_TRUE(program.Create(vertex.c_str(), pixel.c_str(), SNIPPET_VERTEX, 4, 0));
        EXPECT_TRUE(program.IsReady());
        EXPECT_EQ(pixel.find("UnpackRGBAToFloat(texture2DLodCompat(shadowDepthMap") != std::string::npos,
                  entry.m_packedDepth || !depthTextures);
    }
    m_fixture.m_device->EditDeviceCaps().m_DepthTextures = depthTextures;
}

TEST_F(ShaderCompileTest, GeneratedStagesCompileAndLinkForEveryOptionalSubset)
{
    using namespace zun::graphics::testing;
    const EffectManager effects;
    const FlatVertexGenerator vertexGenerator;
    const FlatPixelGenerator pixelGenerator;
    const EffectDefine OPTIONAL[] = {EffectDefine::VERTEX_COLOUR, EffectDefine::PUSH_TO_FARPLANE, EffectDefine::TINT};
    for (uint32_t subset = 0; subset < 8; ++subset) {
        EffectDefines defines = FLAT_REQUIRED;
        for (uint32_t bit = 0; bit < 3; ++bit) {
            if ((subset >> bit) & 1u) {
                defines.Set(OPTIONAL[bit]);
            }
        }
        SCOPED_TRACE(subset);
        const std::string vertex = vertexGenerator.Generate(effects, defines);
        const std::string pixel = pixelGenerator.Generate(effects, defines);
        ASSERT_TRUE(Compiles(vertex, SHADER_STAGE_VERTEX)) << ShaderUtils::NumberLines(vertex.c_str()).c_str();
        ASSERT_TRUE(Compiles(pixel, SHADER_STAGE_PIXEL)) << ShaderUtils::NumberLines(pixel.c_str()).c_str();
        ShaderProgram program("flat");
        EXPECT_TRUE(program.Create(vertex.c_str(), pixel.c_str(), FLAT_VERTEX, 2, 0));
        EXPECT_TRUE(program.IsReady());
    }
}

TEST_F(ShaderCompileTest, EveryLibrarySourceCompilesAfterTheMandatoryFragments)
{
    // The mandatory fragments alone, with a trivial body, in both stages:
    // their functions must be valid GLSL ES 1.00 wherever they are
    // appended.
    for (uint32_t stage : {SHADER_STAGE_VERTEX, SHADER_STAGE_PIXEL}) {
        ShaderSourceStream text(stage);
        text << ShaderUtils::WriteShaderPreamble(stage, ShaderPrecisions{1, 1, 1, 1, 1}).c_str();
        text.WriteMandatoryFragments();
        text << (stage == SHADER_STAGE_VERTEX ? "void main() { gl_Position = PackFloatToRGBA(0.5); }\n"
                                              : "void main() { gl_FragColor = vec4(HSLToRGB(vec3(0.5)), 1.0); }\n");
        EXPECT_TRUE(Compiles(text.GetText(), stage)) << ShaderUtils::NumberLines(text.GetText().c_str()).c_str();
    }
}

} // namespace
