// Generated texts of the coloured geometry, 2D, environment probe, terrain
// vertex, water, sky box and full-screen generators: the whole texts of the
// fixed types, the sections their defines switch, and the defines a device
// that cannot compile them leaves out.

#include "libs/graphics/kestrel7/effects/EffectManager.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderGeneratorRegistry.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderSnippets.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/Colour2DPixelGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/Colour2DVertexGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/ColouredGeometryPixelGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/ColouredGeometryVertexGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/CubeMapBlendPixelGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/CubeMapBlendVertexGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/EnvironmentProbePixelGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/ScreenBlurPixelGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/ShadowCascadeIndexPixelGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/SkyBoxPixelGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/SkyBoxVertexGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/Sprite2DPixelGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/Sprite2DVertexGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/TerrainVertexGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/UtilityShaderGenerators.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/WaterPixelGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/WaterVertexGenerator.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderStateValues.h"
#include "libs/hal/render/ShaderUtils.h"
#include "libs/tidemark/etrendercore/ShaderSourceProvider.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using namespace zun;
using namespace zun::graphics;
using enum zun::graphics::EffectDefine;

// The "ViewTransforms" block as the generators write it (249 characters).
constexpr std::string_view VIEW_TRANSFORMS_TEXT = "\nUNIFORM_BUFFER_BEGIN(ViewTransforms)\n"
                                                  "   uniform highp vec3 uCameraPosition;\n"
                                                  "   uniform highp mat4 uViewMatrix;\n"
                                                  "   uniform highp mat4 uProjectionMatrix;\n"
                                                  "   uniform highp mat4 uViewProjMatrix;\n"
                                                  "   uniform highp vec4 uZBufferParams;\n"
                                                  "UNIFORM_BUFFER_END\n";

class UtilityGeneratorTextTest : public ::testing::Test {
protected:
    UtilityGeneratorTextTest()
    {
        m_device.EditDeviceCaps().m_GLSLVerMajor = 1;
        m_device.EditDeviceCaps().m_GLSLVerMinor = 10;
    }

    static std::string Preamble(uint32_t stage, const ShaderPrecisions& precisions)
    {
        return ShaderUtils::WriteShaderPreamble(stage, precisions).c_str();
    }

    static bool Has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

    // Where `part` starts in `text`; fails the test when it is missing.
    static size_t At(const std::string& text, std::string_view part)
    {
        const size_t position = text.find(part);
        EXPECT_NE(position, std::string::npos) << "missing: " << part;
        return position;
    }

    static std::string Library(int32_t number) { return tidemark::ShaderSourceProvider::Instance().GetSource(number); }

    RenderDevice m_device;
    EffectManager m_effects;
};

TEST_F(UtilityGeneratorTextTest, ColouredGeometryIsTheWholeFixedTextAfterThePreamble)
{
    ASSERT_EQ(VIEW_TRANSFORMS_TEXT.size(), 249u);
    const EffectDefines request{VIEW_TRANSFORMS, VERTEX_COLOUR};
    const std::string vertex = ColouredGeometryVertexGenerator().Generate(m_effects, request);
    const std::string expectedVertex =
        Preamble(SHADER_STAGE_VERTEX, ShaderPrecisions{2, 2, 1, 1, 1}) +
        "attribute vec3 aVertexPosition;\nattribute vec4 aVertexColour;\nuniform mat4 uModelMatrix;\n" +
        std::string(VIEW_TRANSFORMS_TEXT) +
        "out vec4 vVertexAlbedo;\n\nvoid main()\n{\nvec4 position = uModelMatrix * vec4(aVertexPosition, 1.0);\n"
        "position = uViewProjMatrix * position;\nvVertexAlbedo = aVertexColour;\ngl_Position = position;\n}\n";
    EXPECT_EQ(vertex, expectedVertex);

    const std::string pixel = ColouredGeometryPixelGenerator().Generate(m_effects, request);
    EXPECT_EQ(pixel, Preamble(SHADER_STAGE_PIXEL, ShaderPrecisions{1, 1, 1, 1, 1}) +
                         "in vec4 vVertexAlbedo;\nvoid main()\n{\n   gl_FragColor = vVertexAlbedo;\n}\n");
    // No effect defines and no mandatory fragments.
    EXPECT_FALSE(Has(vertex, "#define VERTEX_COLOUR"));
    EXPECT_FALSE(Has(vertex, "Mandatory Shader Fragments"));
}

TEST_F(UtilityGeneratorTextTest, Colour2DIsTheWholeFixedTextAndNeedsTheVertexColour)
{
    const EffectDefines request{VERTEX_TRANSFORMS2D, VERTEX_COLOUR};
    EXPECT_EQ(Colour2DVertexGenerator().Generate(m_effects, request),
              Preamble(SHADER_STAGE_VERTEX, ShaderPrecisions{2, 2, 1, 1, 1}) +
                  "attribute vec2 aVertexPosition2D;\nattribute vec4 aVertexColour;\nuniform mat4 uProjectionMatrix;\n"
                  "out vec4 vColour;\nvoid main()\n{\n   vColour = aVertexColour;\n"
                  "   gl_Position = uProjectionMatrix * vec4(aVertexPosition2D, 1.0, 1.0);\n}\n");
    EXPECT_EQ(Colour2DPixelGenerator().Generate(m_effects, request),
              Preamble(SHADER_STAGE_PIXEL, ShaderPrecisions{1, 1, 1, 1, 1}) +
                  "in vec4 vColour;\nvoid main()\n{\ngl_FragColor = vColour;\n}\n");

    // The pixel body reads vColour: a request without VERTEX_COLOUR would be
    // invalid GLSL, so the type refuses it.
    ShaderGeneratorRegistry registry;
    RegisterUtilityShaderGenerators(registry);
    EXPECT_TRUE(registry.GetRequiredDefines(ShaderType::COLOUR_2D).Test(VERTEX_COLOUR));
    EXPECT_FALSE(registry.Accepts(ShaderType::COLOUR_2D, {VERTEX_TRANSFORMS2D}));
    EXPECT_TRUE(registry.Accepts(ShaderType::COLOUR_2D, request));
}

TEST_F(UtilityGeneratorTextTest, SpriteDeclaresTextureAndColourOnlyWithTheirDefines)
{
    const Sprite2DVertexGenerator vertexGenerator;
    const Sprite2DPixelGenerator pixelGenerator;
    const EffectDefines bare{VERTEX_TRANSFORMS2D};
    const std::string vertex = vertexGenerator.Generate(m_effects, bare);
    const std::string pixel = pixelGenerator.Generate(m_effects, bare);
    for (const std::string* pText : {&vertex, &pixel}) {
        // The bodies name them only under their defines.
        EXPECT_FALSE(Has(*pText, "highp vec2 vTextureUV2D;"));
        EXPECT_FALSE(Has(*pText, "highp vec4 vTextureUVAtlasMin_Extents;"));
        EXPECT_FALSE(Has(*pText, "vec4 vColour;"));
        EXPECT_FALSE(Has(*pText, "uniform sampler2D uDiffuseMap;"));
    }
    EXPECT_NE(vertex.find(Library(21)), std::string::npos);
    EXPECT_NE(pixel.find(Library(20)), std::string::npos);

    const EffectDefines full{VERTEX_TRANSFORMS2D, DIFFUSE_MAP, VERTEX_COLOUR, GUI_MIPMAP};
    const std::string fullVertex = vertexGenerator.Generate(m_effects, full);
    const std::string fullPixel = pixelGenerator.Generate(m_effects, full);
    EXPECT_LT(At(fullVertex, "uniform mat4 uProjectionMatrix;\nflat out vec4 vColour;\n"
                             "out highp vec2 vTextureUV2D;\nflat out highp vec4 vTextureUVAtlasMin_Extents;\n"),
              At(fullVertex, Library(21)));
    EXPECT_LT(At(fullPixel, "flat in vec4 vColour;\nin highp vec2 vTextureUV2D;\n"
                            "flat in highp vec4 vTextureUVAtlasMin_Extents;\nuniform sampler2D uDiffuseMap;\n"),
              At(fullPixel, Library(20)));
    // GUI_MIPMAP reaches the body only as an effect define of the pixel stage.
    EXPECT_TRUE(Has(fullPixel, "#define GUI_MIPMAP"));
    EXPECT_FALSE(Has(fullVertex, "#define GUI_MIPMAP"));
}

TEST_F(UtilityGeneratorTextTest, EnvironmentProbeNegatesXAndYAndWithIrradianceOutputsOnlyIt)
{
    const EnvironmentProbePixelGenerator generator;
    const std::string plain = generator.Generate(m_effects, {VIEW_TRANSFORMS});
    const size_t reflectAt = At(plain, "    vec3 envMapDirection = reflect(vInvViewDirection, vNormal);\n");
    const size_t negateAt = At(plain, "    envMapDirection.x = -envMapDirection.x;\n"
                                      "    envMapDirection.y = -envMapDirection.y;\n");
    EXPECT_LT(reflectAt, negateAt);
    EXPECT_LT(negateAt, At(plain, "textureCube(uGlobalEnvironmentMap, envMapDirection)"));
    EXPECT_TRUE(Has(plain, "    gl_FragColor = fragColour;\n}\n"));
    EXPECT_FALSE(Has(plain, "uIrradianceSHCoefs"));

    const std::string irradiance = generator.Generate(m_effects, {VIEW_TRANSFORMS, IRRADIANCE});
    EXPECT_TRUE(Has(irradiance, "fragColour.rgb = textureCube(uGlobalEnvironmentMap, envMapDirection).rgb;\n"));
    EXPECT_TRUE(Has(irradiance, " vec3 diffuseIrradiance = EvaluateSHLighting2ndOrder(vNormal, uIrradianceSHCoefs);\n"
                                " gl_FragColor = vec4(diffuseIrradiance, 1.0);\n}\n"));
    EXPECT_FALSE(Has(irradiance, "gl_FragColor = fragColour;"));
    EXPECT_LT(At(irradiance, WriteIrradianceBlock()), At(irradiance, "in vec3 vInvViewDirection;"));
    EXPECT_LT(At(irradiance, "in vec3 vNormal;\n"), At(irradiance, WriteSHLightingFunction()));
}

TEST_F(UtilityGeneratorTextTest, TerrainVertexWithIrradianceAloneStillWritesTheSunlightBlock)
{
    const TerrainVertexGenerator generator;
    const std::string irradiance = generator.Generate(m_effects, {VIEW_TRANSFORMS, VERTEX_COLOUR, IRRADIANCE_LIGHTING});
    const size_t sunlightAt = At(irradiance, WriteSunlightBlock());
    const size_t scatteringUniformsAt = At(irradiance, Library(64));
    EXPECT_LT(sunlightAt, scatteringUniformsAt);
    EXPECT_LT(scatteringUniformsAt, At(irradiance, WriteIrradianceBlock()));
    EXPECT_TRUE(Has(irradiance, "out vec3 vAmbientColour;\n"));
    EXPECT_FALSE(Has(irradiance, "out vec3 vWorldNormal;"));
    EXPECT_FALSE(Has(irradiance, Library(63)));

    const std::string normalMapped =
        generator.Generate(m_effects, {VIEW_TRANSFORMS, VERTEX_COLOUR, IRRADIANCE_LIGHTING, NORMAL_MAP});
    EXPECT_FALSE(Has(normalMapped, "vAmbientColour;"));
    EXPECT_TRUE(Has(normalMapped, "out vec3 vWorldNormal;\n"));

    const std::string bare = generator.Generate(m_effects, {VIEW_TRANSFORMS, VERTEX_COLOUR});
    EXPECT_FALSE(Has(bare, WriteSunlightBlock()));
    EXPECT_TRUE(Has(bare, "uniform float uFade;\nout highp vec4 vWorldPos_ViewSpaceDepth;\nout vec4 vVertexAlbedo;\n"
                          "flat out vec4 vMaterialProperties;\n"));
    const std::string atlas = generator.Generate(m_effects, {VIEW_TRANSFORMS, VERTEX_COLOUR, TEXTURE_ATLAS});
    EXPECT_TRUE(Has(atlas, "uniform mediump vec4 uAtlasMeta;\nuniform float uFade;\n"));
    EXPECT_TRUE(Has(atlas, "flat out highp vec4 vMaterialSettingsSlots1D;\nflat out highp vec4 vTextureScale;\n"
                           "out vec4 vTextureWeight;\nflat out vec4 vMaterialProperties;\n"));
}

TEST_F(UtilityGeneratorTextTest, WaterPixelWithoutReflectionsDeclaresTheEnvironmentStrengthOnly)
{
    const WaterPixelGenerator generator(m_device.GetDeviceCaps());
    const std::string plain = generator.Generate(m_effects, {VIEW_TRANSFORMS});
    EXPECT_TRUE(Has(plain, "uniform float uWaterFoamScale;\nuniform float uWaterNormalMapStrengthEnv;\n"
                           "uniform float uWaterDepthFoam;\n"));
    // The body names the others only under their defines.
    EXPECT_FALSE(Has(plain, "uniform float uWaterNormalMapStrengthRef;"));
    EXPECT_FALSE(Has(plain, "uniform float uWaterReflectionMapContribution;"));
    EXPECT_FALSE(Has(plain, "uniform float uWaterReflectionStrength;"));
    // ViewTransforms and Sunlight always open the declarations.
    EXPECT_TRUE(Has(plain, "*/\n\n" + std::string(VIEW_TRANSFORMS_TEXT) + WriteSunlightBlock()));

    const std::string environment = generator.Generate(m_effects, {VIEW_TRANSFORMS, GLOBAL_ENVIRONMENTMAPPING});
    EXPECT_TRUE(Has(environment, "uniform float uWaterNormalMapStrengthEnv;\nuniform float uWaterReflectionMapContribution;\n"
                                 "uniform float uWaterReflectionStrength;\n"));
    const std::string reflection = generator.Generate(m_effects, {VIEW_TRANSFORMS, REFLECTION});
    EXPECT_TRUE(Has(reflection, "uniform sampler2D uReflectionMap;\n"));
    EXPECT_TRUE(Has(reflection, "uniform float uWaterNormalMapStrengthRef;\nuniform float uWaterReflectionMapContribution;\n"));
    EXPECT_FALSE(Has(reflection, "uniform float uWaterNormalMapStrengthEnv;"));

    // The shadow block's view matrix keeps its precision here.
    const std::string shadows = generator.Generate(m_effects, {VIEW_TRANSFORMS, SUNLIGHT_SHADOWS});
    EXPECT_TRUE(Has(shadows, "UNIFORM_BUFFER_BEGIN(SunlightViewTransform)\n   uniform highp mat4 uSunlightViewMatrix;\n"));
    EXPECT_TRUE(Has(plain, tidemark::ShaderlibShims::ReportTextureCubeUnsupported(m_device.GetDeviceCaps().m_SRGBTextures)));
}

TEST_F(UtilityGeneratorTextTest, SkyBoxDeclaresTheViewVectorOnlyWithSunlightScattering)
{
    const SkyBoxVertexGenerator vertexGenerator;
    const SkyBoxPixelGenerator pixelGenerator(m_device.GetDeviceCaps());
    for (const EffectDefines& request : {EffectDefines{SUNLIGHT_DIRECT_LIGHTING}, EffectDefines{LIGHT_SCATTERING},
                                         EffectDefines{}}) {
        EXPECT_FALSE(Has(vertexGenerator.Generate(m_effects, request), "vViewVectorAndLength"));
        EXPECT_FALSE(Has(pixelGenerator.Generate(m_effects, request), "in vec4 vViewVectorAndLength;"));
    }
    const EffectDefines scattering{SUNLIGHT_DIRECT_LIGHTING, LIGHT_SCATTERING};
    const std::string vertex = vertexGenerator.Generate(m_effects, scattering);
    EXPECT_TRUE(Has(vertex, "out vec4 vViewVectorAndLength;\n"));
    EXPECT_TRUE(Has(vertex, " vViewVectorAndLength = vec4(normalize(aScatteringViewDirection), "
                            "length(aScatteringViewDirection));\n"));
    // The sky sits on the far plane.
    EXPECT_TRUE(Has(vertex, "gl_Position = vec4(projVertex.x, projVertex.y, 1.0, 1.0);"));
    const std::string pixel = pixelGenerator.Generate(m_effects, scattering);
    EXPECT_TRUE(Has(pixel, "in vec4 vViewVectorAndLength;\n"));
    const size_t uniformsAt = At(pixel, Library(64));
    const size_t functionsAt = At(pixel, Library(63));
    const size_t atmosphereAt = At(pixel, Library(61));
    EXPECT_LT(uniformsAt, functionsAt);
    EXPECT_LT(functionsAt, atmosphereAt);
    EXPECT_LT(atmosphereAt, At(pixel, Library(92)));
}

TEST_F(UtilityGeneratorTextTest, TheFullScreenTypesShareOneVertexText)
{
    ShaderGeneratorRegistry registry;
    RegisterUtilityShaderGenerators(registry);
    const ShaderGenerator* pBlur = registry.GetVertexGenerator(ShaderType::SCREEN_BLUR);
    const ShaderGenerator* pPass18 = registry.GetVertexGenerator(ShaderType::SCREEN_PASS_18);
    const ShaderGenerator* pPass19 = registry.GetVertexGenerator(ShaderType::SCREEN_PASS_19);
    ASSERT_NE(pBlur, nullptr);
    EXPECT_NE(pBlur, pPass18);
    EXPECT_NE(pPass18, pPass19);
    const std::string text = pBlur->Generate(m_effects, {});
    EXPECT_EQ(text, pPass18->Generate(m_effects, {}));
    EXPECT_EQ(text, pPass19->Generate(m_effects, {}));
    EXPECT_EQ(text, Preamble(SHADER_STAGE_VERTEX, ShaderPrecisions{2, 2, 1, 1, 1}) + Library(48));

    // Every type of this family is registered; the terrain type waits for
    // its pixel generator.
    for (ShaderType type : {ShaderType::COLOURED_GEOMETRY, ShaderType::WATER, ShaderType::SPRITE_2D,
                            ShaderType::COLOUR_2D, ShaderType::SKY_BOX, ShaderType::TEXTURE_2D, ShaderType::SCREEN_BLUR,
                            ShaderType::SCREEN_PASS_18, ShaderType::SCREEN_PASS_19, ShaderType::ENVIRONMENT_PROBE,
                            ShaderType::CUBE_MAP_BLEND, ShaderType::SHADOW_CASCADE_INDEX, ShaderType::DEFERRED_SHADOWS,
                            ShaderType::DEPTH_PACK}) {
        EXPECT_TRUE(registry.IsRegistered(type)) << ToIndex(type);
    }
    EXPECT_FALSE(registry.IsRegistered(ShaderType::TERRAIN));
}

TEST_F(UtilityGeneratorTextTest, FixedWidthTextsPadEveryLine)
{
    RenderDeviceCaps caps = m_device.GetDeviceCaps();
    for (bool srgb : {false, true}) {
        caps.m_SRGBTextures = srgb;
        const std::string preamble = Preamble(SHADER_STAGE_PIXEL, ShaderPrecisions{1, 1, 1, 1, 1});
        const std::string pixel = CubeMapBlendPixelGenerator(caps).Generate(m_effects, {});
        ASSERT_EQ(pixel.compare(0, preamble.size(), preamble), 0);
        const std::string body = pixel.substr(preamble.size());
        size_t lineStart = 0;
        while (lineStart < body.size()) {
            const size_t end = body.find('\n', lineStart);
            ASSERT_NE(end, std::string::npos);
            EXPECT_GE(end - lineStart, 80u) << body.substr(lineStart, end - lineStart);
            lineStart = end + 1;
        }
        EXPECT_EQ(Has(pixel, "LinearToSRGB(blended)"), srgb);
        EXPECT_EQ(Has(pixel, "textureCubeSRGB(sTextureCubeA, vTexCoord)"), srgb);
    }
    const std::string cascade = ShadowCascadeIndexPixelGenerator().Generate(m_effects, {});
    EXPECT_TRUE(Has(cascade, "flat in float vColor;" + std::string(80 - 21, ' ') + "\n"));
    EXPECT_TRUE(Has(cascade, "    gl_FragColor.r = vColor;"));
    const std::string cubeVertex = CubeMapBlendVertexGenerator().Generate(m_effects, {});
    EXPECT_TRUE(Has(cubeVertex, "uniform int uCubemapFace;" + std::string(80 - 25, ' ') + "\n"));
}

TEST_F(UtilityGeneratorTextTest, DefinesTheDeviceCannotCompileAreNotOptional)
{
    RenderDeviceCaps es1 = m_device.GetDeviceCaps();
    es1.m_MultisampleTextures = true;
    RenderDeviceCaps es31 = es1;
    es31.m_GLSLVerMajor = 3;
    es31.m_GLSLVerMinor = 10;
    RenderDeviceCaps es30 = es1;
    es30.m_GLSLVerMajor = 3;
    es30.m_GLSLVerMinor = 0;

    EXPECT_FALSE(ScreenBlurPixelGenerator(es1).GetOptionalDefines().Test(MSAA));
    EXPECT_TRUE(ScreenBlurPixelGenerator(es1).GetOptionalDefines().Test(BLUR_VERTICAL));
    EXPECT_TRUE(ScreenBlurPixelGenerator(es31).GetOptionalDefines().Test(MSAA));

    for (const RenderDeviceCaps* pCaps : {&es1, &es30, &es31}) {
        const bool integerSamplers = pCaps->m_GLSLVerMajor >= 3;
        const bool imageLoads = pCaps == &es31;
        const WaterPixelGenerator pixel(*pCaps);
        const WaterVertexGenerator vertex(*pCaps);
        EXPECT_EQ(pixel.GetOptionalDefines().Test(CAUSTICS_STENCIL), integerSamplers);
        EXPECT_EQ(vertex.GetOptionalDefines().Test(CAUSTICS_STENCIL), integerSamplers);
        EXPECT_EQ(pixel.GetOptionalDefines().Test(CAUSTICS_COMPUTE), imageLoads);
        EXPECT_EQ(vertex.GetOptionalDefines().Test(CAUSTICS_COMPUTE), imageLoads);
        EXPECT_EQ(pixel.GetOptionalDefines().Test(MSAA), imageLoads);
        EXPECT_TRUE(pixel.GetOptionalDefines().Test(CAUSTICS));
    }
    // Texts are still written for such a device, as asked.
    const std::string compute = WaterPixelGenerator(es31).Generate(m_effects, {VIEW_TRANSFORMS, CAUSTICS_COMPUTE});
    EXPECT_TRUE(Has(compute, "layout(binding = 0, r32ui) restrict uniform highp uimage2D uCausticsIntegerMap;\n"));
    EXPECT_TRUE(Has(compute, "uniform highp vec2 uCausticsMapSize;\n"));
}

} // namespace
