// The billboard, terrain and particle generators as text: their define
// sets, the opening every stage shares, the order of their sections, the
// texts the layout fixes (shadow passes, the empty depth-only stage) and
// the device capabilities that change them.

#include "libs/graphics/kestrel7/effects/EffectManager.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderSnippets.h"
#include "libs/graphics/kestrel7/materials/shaders/ViewTransformsBlock.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/BillboardPixelGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/BillboardVertexGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/ParticlePixelGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/ParticleShadowPixelGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/ParticleShadowVertexGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/ParticleVertexGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/TerrainDepthPixelGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/TerrainDepthVertexGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/TerrainPixelGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/TerrainShadowPixelGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/TerrainShadowVertexGenerator.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderStateValues.h"
#include "libs/hal/render/ShaderUtils.h"
#include "libs/tidemark/etrendercore/ShaderSourceProvider.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace scene_generators_text_test {

using namespace zun;
using namespace zun::graphics;
using enum EffectDefine;

std::string Library(int32_t number)
{
    return tidemark::ShaderSourceProvider::Instance().GetSource(number);
}

std::string Opening(uint32_t stage, const EffectDefines& written)
{
    vmk::string defines;
    EffectManager::WriteEffectDefines(written, defines);
    ShaderSourceStream mandatory(stage);
    mandatory.WriteMandatoryFragments();
    const ShaderPrecisions& precisions =
        stage == SHADER_STAGE_VERTEX ? ShaderGenerator::VERTEX_PRECISIONS : ShaderGenerator::PIXEL_PRECISIONS;
    return std::string(ShaderUtils::WriteShaderPreamble(stage, precisions).c_str()) + defines.c_str() +
           mandatory.GetText();
}

// Each of `parts` appears in `text`, each after the one before.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& parts)
{
    size_t at = 0;
    for (const std::string& part : parts) {
        const size_t found = text.find(part, at);
        ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": " << part.substr(0, 80);
        at = found + part.size();
    }
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The text before `marker` (a library body that names every input it may
// read under its defines).
std::string Before(const std::string& text, const std::string& marker)
{
    return text.substr(0, text.find(marker));
}

EffectDefines FromBits(std::initializer_list<uint32_t> bits)
{
    EffectDefines defines;
    for (uint32_t bit : bits) {
        defines.Set(bit);
    }
    return defines;
}

class SceneGeneratorsTest : public ::testing::Test {
protected:
    SceneGeneratorsTest()
    {
        m_device.EditDeviceCaps().m_GLSLVerMajor = 1;
        m_device.EditDeviceCaps().m_GLSLVerMinor = 10;
        m_caps = m_device.GetDeviceCaps();
    }

    RenderDevice m_device;
    RenderDeviceCaps m_caps;
    EffectManager m_effects;
};

struct StageCase {
    const char* m_name;
    uint32_t m_stage;
    std::function<std::unique_ptr<ShaderGenerator>(const RenderDeviceCaps&)> m_make;
    EffectDefines m_required;
    EffectDefines m_optional;
};

template <typename T>
std::function<std::unique_ptr<ShaderGenerator>(const RenderDeviceCaps&)> Make()
{
    return [](const RenderDeviceCaps& caps) { return std::make_unique<T>(caps); };
}

// The lit terrain pixel stage's optional defines, by bit.
const EffectDefines TERRAIN_PIXEL_OPTIONAL =
    FromBits({0,  1,  2,  3,  4,  5,  6,  7,  8,  10, 11, 12, 15, 16, 17, 18, 20, 21, 22, 23, 24, 25, 27, 29, 30, 31,
              32, 33, 34, 35, 37, 42, 46, 48, 50, 52, 53, 55, 57, 58, 59, 60, 63, 64, 65, 78, 79, 93, 97, 102, 105});

const std::vector<StageCase>& StageCases()
{
    static const std::vector<StageCase> s_cases = {
        {"billboard vertex", SHADER_STAGE_VERTEX, Make<BillboardVertexGenerator>(), {VIEW_TRANSFORMS},
         {LOW_PRECISION, SUNLIGHT_DIRECT_LIGHTING, LIGHT_SCATTERING, FOG_DISTANCE, ANIMATION_VERTEX,
          ANIMATION_BILLBOARD, ANIMATION_COLOUR_HSL, ANIMATION_COLOUR_RGB, PUSH_TO_FARPLANE}},
        {"billboard pixel", SHADER_STAGE_PIXEL, Make<BillboardPixelGenerator>(), {},
         {SUNLIGHT_DIRECT_LIGHTING, LIGHT_SCATTERING, FOG_DISTANCE, KS7_MATERIAL, HDR_SCALE, ETC_CHANNEL_SWIZZLE}},
        {"terrain pixel", SHADER_STAGE_PIXEL, Make<TerrainPixelGenerator>(), {SUNLIGHT_DIRECT_LIGHTING, VERTEX_COLOUR},
         TERRAIN_PIXEL_OPTIONAL},
        {"terrain depth vertex", SHADER_STAGE_VERTEX, Make<TerrainDepthVertexGenerator>(), {VIEW_TRANSFORMS},
         {NORMAL_MAP, TEXTURE_ATLAS, COMPRESSED_NORMALS}},
        {"terrain depth pixel", SHADER_STAGE_PIXEL, Make<TerrainDepthPixelGenerator>(), {VIEW_TRANSFORMS},
         {KS7_MATERIAL, NORMAL_MAP, PER_FRAGMENT_TANGENTS, TEXTURE_ATLAS, COMPRESSED_NORMALS, ETC_CHANNEL_SWIZZLE,
          DEPTH_ONLY_GEOMETRY_PASS, STIPPLE_CLIP_PLANE_FADE}},
        {"terrain shadow vertex", SHADER_STAGE_VERTEX, Make<TerrainShadowVertexGenerator>(), {VIEW_TRANSFORMS}, {}},
        {"terrain shadow pixel", SHADER_STAGE_PIXEL, Make<TerrainShadowPixelGenerator>(), {}, {}},
        {"particle vertex", SHADER_STAGE_VERTEX, Make<ParticleVertexGenerator>(), {VIEW_TRANSFORMS},
         {GAMMA_CORRECT_INPUTS, SUNLIGHT_DIRECT_LIGHTING, LIGHT_SCATTERING, FOG_DISTANCE, SOFT_PARTICLES}},
        {"particle pixel", SHADER_STAGE_PIXEL, Make<ParticlePixelGenerator>(), {},
         {GAMMA_CORRECT_INPUTS, SUNLIGHT_DIRECT_LIGHTING, SUNLIGHT_SHADOWS, SHADOWS_QUALITY_LOW, SHADOWS_QUALITY_MED,
          SHADOWS_QUALITY_HIGH, SHADOWS_QUALITY_ULTRA, LIGHT_SCATTERING, VOLUMETRIC_SCATTERING, VIEWPORTMAP,
          FOG_DISTANCE, KS7_MATERIAL, HDR_SCALE, ETC_CHANNEL_SWIZZLE, VIEW_TRANSFORMS, CLIP_PLANE, SOFT_PARTICLES,
          VIEWPORTLOOKUPSCALE, REFRACTION}},
        {"particle shadow vertex", SHADER_STAGE_VERTEX, Make<ParticleShadowVertexGenerator>(), {VIEW_TRANSFORMS}, {}},
        {"particle shadow pixel", SHADER_STAGE_PIXEL, Make<ParticleShadowPixelGenerator>(), {}, {KS7_MATERIAL}},
    };
    return s_cases;
}

TEST_F(SceneGeneratorsTest, EachStageHasItsDefineSetsAndOpensWithTheMaskedDefines)
{
    // Comparison samplers, so that nothing is refused.
    m_caps.m_HardwarePCF = true;
    m_caps.m_DepthTextures = true;
    uint32_t terrainOptional = 0;
    for (uint32_t bit = TERRAIN_PIXEL_OPTIONAL.FindFirst(); bit != EffectDefines::NONE;
         bit = TERRAIN_PIXEL_OPTIONAL.FindNext(bit)) {
        ++terrainOptional;
    }
    EXPECT_EQ(terrainOptional, 51u);

    for (const StageCase& entry : StageCases()) {
        SCOPED_TRACE(entry.m_name);
        const std::unique_ptr<ShaderGenerator> pGenerator = entry.m_make(m_caps);
        EXPECT_EQ(pGenerator->GetRequiredDefines(), entry.m_required);
        EXPECT_EQ(pGenerator->GetOptionalDefines(), entry.m_optional);
        // Every define there is: only the stage's own reach the text.
        const EffectDefines everything = EffectDefines::FromWords(~uint64_t{0}, (uint64_t{1} << 42) - 1);
        const std::string text = pGenerator->Generate(m_effects, everything);
        const std::string opening = Opening(entry.m_stage, entry.m_required | entry.m_optional);
        EXPECT_EQ(text.substr(0, opening.size()), opening);
        EXPECT_EQ(text, pGenerator->Generate(m_effects, everything)) << "the same text every time";
    }
}

TEST_F(SceneGeneratorsTest, PointLightShadowsAreRefusedWithoutComparisonSamplers)
{
    for (const auto& [pcf, depthTextures] : {std::pair{true, true}, std::pair{true, false}, std::pair{false, true}}) {
        m_caps.m_HardwarePCF = pcf;
        m_caps.m_DepthTextures = depthTextures;
        const TerrainPixelGenerator generator(m_caps);
        const bool allowed = pcf && depthTextures;
        EXPECT_EQ(generator.GetOptionalDefines().Test(POINT_LIGHT_SHADOWS), allowed);
        EXPECT_EQ(generator.GetOptionalDefines().Without(EffectDefines{POINT_LIGHT_SHADOWS}),
                  TERRAIN_PIXEL_OPTIONAL.Without(EffectDefines{POINT_LIGHT_SHADOWS}));
        const std::string text =
            generator.Generate(m_effects, {SUNLIGHT_DIRECT_LIGHTING, VERTEX_COLOUR, POINT_LIGHT_SHADOWS});
        EXPECT_EQ(Has(text, "PointLightShadows"), allowed);
    }
}

TEST_F(SceneGeneratorsTest, TheTerrainShadowPassIsFixedText)
{
    const EffectDefines defines{VIEW_TRANSFORMS};
    const std::string vertexStart = "attribute vec3 aVertexPosition;\nuniform mat4 uModelMatrix;\n" +
                                    WriteViewTransformsBlock() +
                                    "\nvoid main()\n{\n   gl_Position = uModelMatrix * vec4(aVertexPosition, 1.0);\n"
                                    " gl_Position.z = (gl_Position.z - 0.5) * 2.0;\n";
    const std::string nearClip =
        "   const float shadowProjMatNearClip = -1.0;\n   gl_Position.z = max(shadowProjMatNearClip, gl_Position.z);\n";
    for (bool capable : {false, true}) {
        SCOPED_TRACE(capable ? "depth clamp and depth textures" : "neither");
        m_caps.m_DepthClamp = capable;
        m_caps.m_DepthTextures = capable;
        EXPECT_EQ(TerrainShadowVertexGenerator(m_caps).Generate(m_effects, defines),
                  Opening(SHADER_STAGE_VERTEX, defines) + vertexStart + (capable ? "" : nearClip) + "}\n");
        EXPECT_EQ(TerrainShadowPixelGenerator(m_caps).Generate(m_effects, defines),
                  Opening(SHADER_STAGE_PIXEL, {}) + "void main()\n{\n" +
                      (capable ? "" : "   gl_FragColor = PackFloatToRGBA(gl_FragCoord.z);\n") + "}\n");
    }
}

TEST_F(SceneGeneratorsTest, ParticleShadowsWriteTransmittanceOrPackedDepth)
{
    const EffectDefines defines{KS7_MATERIAL};
    m_caps.m_DepthTextures = true;
    const std::string transmittance = ParticleShadowPixelGenerator(m_caps).Generate(m_effects, defines);
    ExpectInOrder(transmittance,
                  {"in vec4 vVertexAlbedo;\nin vec2 vTextureUV;\nflat in vec2 vMaterialSettingsSlotXY;\n"
                   "uniform vec4 uAtlasMeta;\nuniform sampler2D uTextureAtlas;\nuniform sampler2D uTextureAtlasSettings;\n",
                   "#define LOOKUP_MODE_CLAMP\n", Library(87), "void main()\n{\n",
                   "getTextureSettings(vMaterialSettingsSlotXY, textureSettings);",
                   "getTexel(vTextureUV, textureSettings.textureMeta1, uAtlasMeta, 0.0, uTextureAtlas, texelAlbedo);",
                   "vec4 fragColour = vVertexAlbedo * texelAlbedo;", "fragColour.a < 0.001", "discard;",
                   "float transmittance = 1.0 - fragColour.a;", "gl_FragColor.r = transmittance;", "}\n"});
    EXPECT_FALSE(Has(transmittance, "PackFloatToRGBA(gl_FragCoord.z)"));

    m_caps.m_DepthTextures = false;
    const std::string packed = ParticleShadowPixelGenerator(m_caps).Generate(m_effects, {});
    const std::string ending = "void main()\n{\n gl_FragColor = PackFloatToRGBA(gl_FragCoord.z);\n}\n";
    ASSERT_GE(packed.size(), ending.size());
    EXPECT_EQ(packed.substr(packed.size() - ending.size()), ending);
    EXPECT_TRUE(Has(packed, Library(86)));
    EXPECT_FALSE(Has(packed, "transmittance"));
}

TEST_F(SceneGeneratorsTest, TerrainDepthOnlyPassIsAnEmptyBodyUnlessStippleFades)
{
    const TerrainDepthPixelGenerator generator(m_caps);
    const EffectDefines depthOnly{VIEW_TRANSFORMS, DEPTH_ONLY_GEOMETRY_PASS, NORMAL_MAP, TEXTURE_ATLAS};
    EXPECT_EQ(generator.Generate(m_effects, depthOnly),
              Opening(SHADER_STAGE_PIXEL, depthOnly) + "\nvoid main()\n{\n}\n");

    EffectDefines faded = depthOnly;
    faded.Set(STIPPLE_CLIP_PLANE_FADE);
    const std::string text = generator.Generate(m_effects, faded);
    // Terrain fades only towards the far plane.
    ExpectInOrder(text, {WriteViewTransformsBlock(), "#define STIPPLE_TRANSPARENCY_CLIP_FAR\n",
                         "uniform highp float uGridSize;\nuniform mediump vec4 uAtlasMeta;\n",
                         "in highp vec3 vWorldPosition;\nin vec3 vNormal;\n",
                         "flat in highp vec4 vMaterialSettingsSlots1D;\nflat in highp vec4 vTextureScale;\n"
                         "in vec4 vTextureWeight;\n",
                         "#define LOOKUP_MODE_REPEAT\n", Library(86), Library(95)});
    EXPECT_FALSE(Has(text, "STIPPLE_TRANSPARENCY_CLIP_NEAR"));

    // Without atlas normals: the body alone, KS7 or classic.
    const std::string plain = generator.Generate(m_effects, {VIEW_TRANSFORMS, KS7_MATERIAL, NORMAL_MAP});
    EXPECT_TRUE(Has(plain, Library(97)));
    EXPECT_FALSE(Has(plain, Library(87)));
    EXPECT_FALSE(Has(plain, "uAtlasMeta"));

    const TerrainDepthVertexGenerator vertex(m_caps);
    const std::string atlasVertex = vertex.Generate(m_effects, {VIEW_TRANSFORMS, NORMAL_MAP, TEXTURE_ATLAS});
    ExpectInOrder(atlasVertex, {"attribute vec3 aVertexPosition;\n", "attribute vec4 aMaterialProperties;\n",
                                "uniform mat4 uModelMatrix;\n", WriteViewTransformsBlock(),
                                "uniform mediump vec4 uAtlasMeta;\n",
                                "out highp vec3 vWorldPosition;\nout vec3 vNormal;\n",
                                "flat out highp vec4 vMaterialSettingsSlots1D;\n", Library(96)});
    EXPECT_FALSE(Has(vertex.Generate(m_effects, {VIEW_TRANSFORMS, TEXTURE_ATLAS}), "uAtlasMeta"));
}

TEST_F(SceneGeneratorsTest, BillboardSectionsInOrder)
{
    const BillboardVertexGenerator vertex(m_caps);
    const std::string all = vertex.Generate(
        m_effects, {VIEW_TRANSFORMS, SUNLIGHT_DIRECT_LIGHTING, LIGHT_SCATTERING, FOG_DISTANCE, ANIMATION_VERTEX,
                    ANIMATION_BILLBOARD});
    ExpectInOrder(all, {"attribute vec4 aVertexPositionDepthOffset;\nattribute vec4 aVertexColour;\n"
                        "attribute vec2 aBillboardSize;\nattribute vec4 aMaterialSettingsSlotXY_UV;\n"
                        "attribute vec3 aBone_Label_BillboardLabel;\n"
                        "uniform mat4 uModelMatrix;\n" + WriteViewTransformsBlock(),
                        "uniform vec4 uBoneTransforms[168];\n", "uniform vec4 uLabelDeltas[32];\n",
                        "uniform vec4 uBillboardLabelTransforms[20];\n", "uniform float uFade;\n",
                        WriteSunlightBlock(), Library(64), Library(56),
                        "out vec4 vVertexAlbedo;\nout vec2 vTextureUV;\nflat out vec2 vMaterialSettingsSlotXY;\n",
                        Library(65), Library(63), Library(55), Library(30)});

    // Label animation without bones: the label arrays, no bone array.
    const std::string labels = vertex.Generate(m_effects, {VIEW_TRANSFORMS, ANIMATION_BILLBOARD});
    EXPECT_TRUE(Has(labels, "uniform vec4 uLabelDeltas[32];\n"));
    EXPECT_TRUE(Has(labels, "uniform vec4 uBillboardLabelTransforms[20];\n"));
    EXPECT_FALSE(Has(Before(labels, Library(30)), "uBoneTransforms["));

    // Fog alone: no sunlight or scattering, the atmosphere outputs still.
    const std::string fog = vertex.Generate(m_effects, {VIEW_TRANSFORMS, LIGHT_SCATTERING, FOG_DISTANCE});
    EXPECT_FALSE(Has(fog, "Sunlight"));
    EXPECT_FALSE(Has(fog, Library(63)));
    ExpectInOrder(fog, {Library(56), Library(65), Library(55), Library(30)});

    const BillboardPixelGenerator pixel(m_caps);
    const std::string ks7 = pixel.Generate(
        m_effects, {SUNLIGHT_DIRECT_LIGHTING, LIGHT_SCATTERING, HDR_SCALE, KS7_MATERIAL});
    ExpectInOrder(ks7, {"in vec4 vVertexAlbedo;\nin vec2 vTextureUV;\nflat in vec2 vMaterialSettingsSlotXY;\n",
                        Library(62),
                        "uniform vec4 uAtlasMeta;\nuniform sampler2D uTextureAtlas;\nuniform sampler2D "
                        "uTextureAtlasSettings;\nuniform float uAlphaTestThreshold;\n",
                        "#define LOOKUP_MODE_DYNAMIC\n", Library(61), WriteHDRScaleFunction(), Library(87),
                        Library(31)});
    const std::string classic = pixel.Generate(m_effects, {});
    EXPECT_FALSE(Has(classic, Library(62)));
    EXPECT_FALSE(Has(Before(classic, Library(86)), "HDRScale"));
    ExpectInOrder(classic, {Library(86), Library(29)});
}

TEST_F(SceneGeneratorsTest, LitTerrainSectionsInOrder)
{
    m_caps.m_HardwarePCF = true;
    m_caps.m_DepthTextures = true;
    const TerrainPixelGenerator generator(m_caps);
    const ShaderSnippetCaps snippets = ShaderSnippetCaps::FromDevice(m_caps);
    const EffectDefines defines{SUNLIGHT_DIRECT_LIGHTING, VERTEX_COLOUR, STIPPLE_CLIP_PLANE_FADE, IRRADIANCE_LIGHTING,
                                SUNLIGHT_SHADOWS, POINT_LIGHT_SHADOWS, POINT_LIGHTING, TEXTURE_ATLAS, VIEWPORTMAP,
                                SSAO, CLIP_PLANE, DEBUG_TEXEL_DENSITY, DEBUG_TERRAIN_SPECULAR_MAX, CAUSTICS,
                                LIGHT_SCATTERING, HDR_SCALE, FOG_DISTANCE, KS7_MATERIAL};
    const std::string text = generator.Generate(m_effects, defines);
    ExpectInOrder(text, {WriteViewTransformsBlock(), "#define STIPPLE_TRANSPARENCY_CLIP_FAR\n", WriteSunlightBlock(),
                         Library(64), Library(109), WriteIrradianceBlock(),
                         "UNIFORM_BUFFER_BEGIN(SunlightViewTransform)\n   uniform highp mat4 uSunlightViewMatrix;\n"
                         "UNIFORM_BUFFER_END\n",
                         WriteSunlightShadowsBlock(snippets), WritePointLightShadowMappingBlock(snippets),
                         WritePointLightDataDeclarations(),
                         "uniform highp float uGridSize;\nuniform mediump vec4 uAtlasMeta;\nuniform sampler2D "
                         "uTextureAtlas;\nuniform sampler2D uTextureAtlasSettings;\n",
                         "uniform highp float uTextureAnimationTime;\nuniform sampler2D uViewportMap;\n"
                         "uniform vec2 uViewportMapTextureSize;\n",
                         WriteSSAOMapDeclaration(), Library(52), "uniform vec4 uDebugTexelDensity;\n",
                         "uniform vec4 uDebugTerrainSpecular;\n",
                         "uniform sampler2D uCausticsMap;\nuniform highp float uCausticsPlaneHeight;\n"
                         "uniform highp mat4 uCausticsViewProjMatrix;\nuniform vec2 uCausticsOverWaterFade;\n",
                         "in highp vec4 vWorldPos_ViewSpaceDepth;\n", "in vec4 vVertexAlbedo;\n",
                         "in vec3 vWorldNormal;\n", "in vec3 vAmbientColour;\n",
                         "flat in highp vec4 vMaterialSettingsSlots1D;\n", "flat in vec4 vMaterialProperties;\n",
                         WriteTextureAtlasLookup(1, snippets), WriteSunlightShadowFunctions(snippets),
                         WritePointLightShadowFunctions(snippets), Library(63), Library(61),
                         WritePointLightIndicesDefines(snippets), WriteHDRScaleFunction(), WriteSHLightingFunction(),
                         Library(87), Library(98)});
    EXPECT_FALSE(Has(text, "STIPPLE_TRANSPARENCY_CLIP_NEAR"));

    // Deferred shadows read the shadow buffer instead of the shadow map.
    EffectDefines deferred{SUNLIGHT_DIRECT_LIGHTING, VERTEX_COLOUR, SUNLIGHT_SHADOWS, DEFERRED_SHADOWS, NORMAL_MAP,
                           IRRADIANCE_LIGHTING};
    const std::string deferredText = generator.Generate(m_effects, deferred);
    EXPECT_TRUE(Has(deferredText, "uniform sampler2D uShadowBuffer;\n"));
    EXPECT_FALSE(Has(deferredText, "SunlightViewTransform"));
    EXPECT_FALSE(Has(deferredText, "GetSunlightShadowAttenuation(highp vec3"));
    // A normal map gives the ambient light per pixel.
    EXPECT_FALSE(Has(Before(deferredText, Library(93)), "vAmbientColour"));
    // Without the atlas: the body alone, and no atlas declarations.
    EXPECT_TRUE(Has(deferredText, Library(93)));
    EXPECT_FALSE(Has(deferredText, Library(86)));
    EXPECT_FALSE(Has(deferredText, "uAtlasMeta"));
}

TEST_F(SceneGeneratorsTest, TerrainDeclaresTheAnimationTimeOnlyWithTheViewportMap)
{
    const TerrainPixelGenerator generator(m_caps);
    const std::string declaration = "uniform highp float uTextureAnimationTime;";
    const EffectDefines atlas{SUNLIGHT_DIRECT_LIGHTING, VERTEX_COLOUR, TEXTURE_ATLAS};
    EXPECT_FALSE(Has(Before(generator.Generate(m_effects, atlas), Library(86)), declaration));
    EffectDefines mapped = atlas;
    mapped.Set(VIEWPORTMAP);
    EXPECT_TRUE(Has(Before(generator.Generate(m_effects, mapped), Library(86)), declaration));
}

TEST_F(SceneGeneratorsTest, ParticleSunlightFollowsTheOtherUniformsInEachStageOnItsOwn)
{
    const ParticlePixelGenerator pixel(m_caps);
    const ShaderSnippetCaps snippets = ShaderSnippetCaps::FromDevice(m_caps);
    const std::string lit = pixel.Generate(
        m_effects, {SUNLIGHT_DIRECT_LIGHTING, SUNLIGHT_SHADOWS, LIGHT_SCATTERING, VIEWPORTMAP, CLIP_PLANE,
                    SOFT_PARTICLES, REFRACTION, FOG_DISTANCE, HDR_SCALE});
    ExpectInOrder(lit, {"in highp vec4 vWorldPosition;\nflat in vec4 vVertexAlbedo;\nflat in vec2 "
                        "vMaterialSettingsSlotXY;\nin vec2 vTextureUV;\n",
                        "in float vViewSpaceDepth;\n", Library(62),
                        WriteViewTransformsBlock() + "uniform vec4 uAtlasMeta;\nuniform sampler2D uTextureAtlas;\n"
                                                     "uniform sampler2D uTextureAtlasSettings;\n",
                        "UNIFORM_BUFFER_BEGIN(SunlightViewTransform)\n   uniform mat4 uSunlightViewMatrix;\n"
                        "UNIFORM_BUFFER_END\n",
                        WriteSunlightShadowsBlock(snippets),
                        "uniform highp float uTextureAnimationTime;\nuniform sampler2D uViewportMap;\n"
                        "uniform vec2 uViewportMapTextureSize;\n",
                        Library(52), Library(77), "uniform float uParticleInvSoftScale;\n", WriteSunlightBlock(),
                        WriteTextureAtlasLookup(0, snippets), Library(61), WriteHDRScaleFunction(),
                        WriteSunlightShadowFunctions(snippets), Library(86), Library(42)});

    // Scattering without direct sunlight: no "Sunlight" block in either
    // stage, and the vertex stage writes it only with direct sunlight.
    const std::string unlit = pixel.Generate(m_effects, {LIGHT_SCATTERING, SOFT_PARTICLES, KS7_MATERIAL});
    EXPECT_FALSE(Has(unlit, "Sunlight)"));
    EXPECT_FALSE(Has(unlit, Library(62)));
    EXPECT_FALSE(Has(unlit, Library(77)));
    ExpectInOrder(unlit, {Library(87), Library(45)});

    const ParticleVertexGenerator vertex(m_caps);
    const std::string scatteringOnly = vertex.Generate(m_effects, {VIEW_TRANSFORMS, LIGHT_SCATTERING});
    EXPECT_FALSE(Has(scatteringOnly, "Sunlight)"));
    ExpectInOrder(scatteringOnly, {Library(64), Library(65), Library(43)});
    const std::string sunlit =
        vertex.Generate(m_effects, {VIEW_TRANSFORMS, SUNLIGHT_DIRECT_LIGHTING, LIGHT_SCATTERING, FOG_DISTANCE,
                                    SOFT_PARTICLES});
    ExpectInOrder(sunlit, {"attribute vec3 aVertexPosition;\nattribute vec2 aParticleSize;\nattribute vec4 "
                           "aVertexColour;\nattribute vec4 aMaterialSettingsSlotXY_Rotation;\nattribute vec2 "
                           "aParticleUV;\n" + WriteViewTransformsBlock(),
                           WriteSunlightBlock(), Library(64), Library(56),
                           "out highp vec4 vWorldPosition;\nflat out vec4 vVertexAlbedo;\nflat out vec2 "
                           "vMaterialSettingsSlotXY;\nout vec2 vTextureUV;\n",
                           "out float vViewSpaceDepth;\n", Library(65), Library(63), Library(55), Library(43)});

    const std::string shadowVertex = ParticleShadowVertexGenerator(m_caps).Generate(m_effects, {VIEW_TRANSFORMS});
    ExpectInOrder(shadowVertex, {WriteViewTransformsBlock(),
                                 "out vec4 vVertexAlbedo;\nout vec2 vTextureUV;\nflat out vec2 vMaterialSettingsSlotXY;\n",
                                 Library(46)});
}

} // namespace scene_generators_text_test
