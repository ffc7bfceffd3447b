// The model-geometry generators (types 0-4): their texts where the layout
// fixes them, and a compile-and-link matrix on the headless driver (which
// reads the texts as GLSL ES 1.00): each type with its required defines,
// with each optional define alone, with every optional define the device
// allows at once, and with the define sets the geometry batch instances
// and the sky box's models ask of these types. Every driver error fails
// the test.

#include "libs/graphics/kestrel7/effects/EffectManager.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderGeneratorRegistry.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderSnippets.h"
#include "libs/graphics/kestrel7/materials/shaders/ViewTransformsBlock.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/ModelGeometryGenerators.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/ModelGeometryShaderText.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/RasterState.h"
#include "libs/hal/render/RenderStateValues.h"
#include "libs/hal/render/RenderTypes.h"
#include "libs/hal/render/VertexBuffer.h"
#include "libs/hal/render/ShaderProgram.h"
#include "libs/hal/render/ShaderUtils.h"
#include "libs/hal/render/tests/RenderFixture.h"
#include "libs/tidemark/etrendercore/ShaderSourceProvider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zun;
using namespace zun::graphics;
using namespace zun::render_testing;
using D = EffectDefine;

// The geometry batch's two streams: positions, then the other six inputs.
constexpr VertexElementDesc GEOMETRY_ELEMENTS[] = {
    {0, "aVertexPosition_BoneLabel", SHADER_INPUT_FORMAT_SHORT4, 0, VERTEX_USAGE_POSITION, 0, 0},
    {1, "aTextureUV", SHADER_INPUT_FORMAT_HALF2, 0, VERTEX_USAGE_TEXCOORD, 0, 0},
    {1, "aVertexNormal_BatchFlags", SHADER_INPUT_FORMAT_BYTE4, 1, VERTEX_USAGE_NORMAL, 0, 0},
    {1, "aVertexTangent", SHADER_INPUT_FORMAT_BYTE4, 1, VERTEX_USAGE_TEXCOORD, 2, 0},
    {1, "aVertexColour", SHADER_INPUT_FORMAT_UBYTE4, 1, VERTEX_USAGE_COLOUR, 0, 0},
    {1, "aVertexColourUnwhitenedRGB_TilePositionLevel", SHADER_INPUT_FORMAT_UBYTE4, 1, VERTEX_USAGE_COLOUR, 1, 0},
    {1, "aMaterialSettingsSlotXY_TilePositionXZ", SHADER_INPUT_FORMAT_UBYTE4, 0, VERTEX_USAGE_TEXCOORD, 1, 0},
};

std::string Names(const EffectDefines& defines)
{
    std::string names;
    for (uint32_t bit = defines.FindFirst(); bit != EffectDefines::NONE; bit = defines.FindNext(bit)) {
        names += std::string(names.empty() ? "" : " ") + EffectDefines::GetName(bit);
    }
    return names.empty() ? "(none)" : names;
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class ModelGeometryGeneratorsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_fixture.m_initialised);
        m_fixture.Context().Lock();
        RegisterModelGeometryGenerators(m_registry);
    }
    void TearDown() override { m_fixture.Context().Unlock(); }

    const RenderDeviceCaps& Caps() const { return RenderDevice::Instance().GetDeviceCaps(); }

    // What the shader cache refuses on this device before generating: the
    // point-light shadow maps need comparison samplers and depth textures.
    bool DeviceAllows(const EffectDefines& defines) const
    {
        return !defines.Test(D::POINT_LIGHT_SHADOWS) || (Caps().m_HardwarePCF && Caps().m_DepthTextures);
    }

    std::string Vertex(ShaderType type, const EffectDefines& defines)
    {
        return m_registry.GetVertexGenerator(type)->Generate(m_effects, defines);
    }
    std::string Pixel(ShaderType type, const EffectDefines& defines)
    {
        return m_registry.GetPixelGenerator(type)->Generate(m_effects, defines);
    }

    // Compiles both stages and links them; the driver's log goes to the
    // render warnings, each of which fails the test.
    void ExpectCompilesAndLinks(ShaderType type, const EffectDefines& defines)
    {
        SCOPED_TRACE("type " + std::to_string(ToIndex(type)) + ": " + Names(defines));
        ASSERT_TRUE(m_registry.Accepts(type, defines));
        const std::string vertex = Vertex(type, defines);
        const std::string pixel = Pixel(type, defines);
        RenderWarningsRecorder::Messages().clear();
        const uint32_t vertexShader = ShaderUtils::CompileShader(vertex.c_str(), SHADER_STAGE_VERTEX,
                                                                 SHADER_COMPILE_THREADED_ASYNC);
        EXPECT_NE(vertexShader, 0u) << ShaderUtils::NumberLines(vertex.c_str()).c_str();
        const uint32_t pixelShader = ShaderUtils::CompileShader(pixel.c_str(), SHADER_STAGE_PIXEL,
                                                                SHADER_COMPILE_THREADED_ASYNC);
        EXPECT_NE(pixelShader, 0u) << ShaderUtils::NumberLines(pixel.c_str()).c_str();
        if (vertexShader != 0 && pixelShader != 0) {
            ShaderProgram program("model geometry");
            EXPECT_TRUE(program.Create(vertex.c_str(), pixel.c_str(), GEOMETRY_ELEMENTS,
                                       std::size(GEOMETRY_ELEMENTS), SHADER_COMPILE_THREADED_ASYNC));
            EXPECT_TRUE(program.IsReady());
        }
        for (const std::string& message : RenderWarningsRecorder::Messages()) {
            ADD_FAILURE() << message;
        }
        RenderWarningsRecorder::Messages().clear();
    }

    RenderFixture m_fixture;
    RenderWarningsRecorder m_warnings;
    EffectManager m_effects;
    ShaderGeneratorRegistry m_registry;
};

constexpr ShaderType MODEL_GEOMETRY_TYPES[] = {
    ShaderType::MODEL_GEOMETRY, ShaderType::MODEL_GEOMETRY_HIGHLIGHT, ShaderType::MODEL_GEOMETRY_DEPTH,
    ShaderType::MODEL_GEOMETRY_SHADOW, ShaderType::MODEL_GEOMETRY_POINT_LIGHT_SHADOW};

// ---------------------------------------------------------------------------
// Masks and texts

TEST_F(ModelGeometryGeneratorsTest, MasksOfTheFiveTypes)
{
    const EffectDefines required0{D::SUNLIGHT_DIRECT_LIGHTING, D::VIEW_TRANSFORMS, D::VERTEX_COLOUR};
    EXPECT_EQ(m_registry.GetRequiredDefines(ShaderType::MODEL_GEOMETRY), required0);
    EXPECT_EQ(m_registry.GetRequiredDefines(ShaderType::MODEL_GEOMETRY_HIGHLIGHT), EffectDefines{D::VIEW_TRANSFORMS});
    EXPECT_EQ(m_registry.GetRequiredDefines(ShaderType::MODEL_GEOMETRY_DEPTH), EffectDefines{D::VIEW_TRANSFORMS});
    EXPECT_TRUE(m_registry.GetRequiredDefines(ShaderType::MODEL_GEOMETRY_SHADOW).IsEmpty());
    EXPECT_TRUE(m_registry.GetRequiredDefines(ShaderType::MODEL_GEOMETRY_POINT_LIGHT_SHADOW).IsEmpty());

    // The lit pixel stage's 65 optional defines, by bit.
    const EffectDefines pixelOptional = m_registry.GetPixelGenerator(ShaderType::MODEL_GEOMETRY)->GetOptionalDefines();
    uint32_t count = 0;
    for (uint32_t bit = pixelOptional.FindFirst(); bit != EffectDefines::NONE; bit = pixelOptional.FindNext(bit)) {
        ++count;
    }
    EXPECT_EQ(count, 65u);
    for (uint32_t bit : {0u, 18u, 20u, 27u, 29u, 35u, 37u, 41u, 42u, 45u, 53u, 55u, 57u, 62u, 64u, 65u, 73u, 74u, 77u,
                         78u, 81u, 93u, 95u, 97u, 102u, 103u}) {
        EXPECT_TRUE(pixelOptional.Test(bit)) << bit;
    }
    for (uint32_t bit : {19u, 28u, 36u, 38u, 40u, 43u, 44u, 54u, 56u, 63u, 66u, 72u, 76u, 79u, 80u, 94u, 96u, 105u}) {
        EXPECT_FALSE(pixelOptional.Test(bit)) << bit;
    }
    // Only the point-light type takes the point-light shadow pass.
    EXPECT_FALSE(m_registry.GetAcceptedDefines(ShaderType::MODEL_GEOMETRY_SHADOW).Test(D::POINT_LIGHT_SHADOWS_PASS));
    EXPECT_TRUE(
        m_registry.GetAcceptedDefines(ShaderType::MODEL_GEOMETRY_POINT_LIGHT_SHADOW).Test(D::POINT_LIGHT_SHADOWS_PASS));
}

TEST_F(ModelGeometryGeneratorsTest, VertexInputsAndArrays)
{
    const std::string attributes = WriteModelGeometryAttributes();
    EXPECT_EQ(attributes, "attribute vec4 aVertexPosition_BoneLabel;\n"
                          "attribute vec2 aTextureUV;\n"
                          "attribute vec4 aVertexNormal_BatchFlags;\n"
                          "attribute vec4 aVertexTangent;\n"
                          "attribute vec4 aVertexColour;\n"
                          "attribute vec4 aVertexColourUnwhitenedRGB_TilePositionLevel;\n"
                          "attribute vec4 aMaterialSettingsSlotXY_TilePositionXZ;\n");
    const std::string bones = "uniform vec4 uBoneTransforms[168];\n";
    const std::string labels = "uniform vec4 uLabelDeltas[32];\n";
    const EffectDefines animated{D::SUNLIGHT_DIRECT_LIGHTING, D::VIEW_TRANSFORMS, D::VERTEX_COLOUR,
                                 D::ANIMATION_VERTEX};
    // Every vertex stage starts its declarations with the seven inputs and
    // the model transform, then the view transforms.
    for (ShaderType type : MODEL_GEOMETRY_TYPES) {
        SCOPED_TRACE(ToIndex(type));
        const std::string still = Vertex(type, m_registry.GetRequiredDefines(type) | EffectDefines{D::VIEW_TRANSFORMS});
        EXPECT_TRUE(Has(still, attributes));
        EXPECT_LT(still.find(attributes), still.find("UNIFORM_BUFFER_BEGIN(ViewTransforms)"));
        EXPECT_FALSE(Has(still, "uniform vec4 uBoneTransforms"));
        const EffectDefines defines = animated & m_registry.GetAcceptedDefines(type);
        const std::string text = Vertex(type, defines | m_registry.GetRequiredDefines(type));
        EXPECT_TRUE(Has(text, bones));
        const bool labelDeltas = type != ShaderType::MODEL_GEOMETRY_HIGHLIGHT && type != ShaderType::MODEL_GEOMETRY_DEPTH;
        EXPECT_EQ(Has(text, labels), labelDeltas);
    }
    EXPECT_TRUE(Has(Vertex(ShaderType::MODEL_GEOMETRY_POINT_LIGHT_SHADOW, {}),
                    "uniform mat4 uModelMatrix;\nuniform mat4 uWorldMatrix;\nuniform float uVertexScale;\n"));
    EXPECT_TRUE(Has(Vertex(ShaderType::MODEL_GEOMETRY_SHADOW, {}),
                    attributes + "uniform mat4 uModelMatrix;\nuniform float uVertexScale;\n" +
                        WriteViewTransformsBlock()));
}

TEST_F(ModelGeometryGeneratorsTest, LitVertexStageSectionOrder)
{
    const EffectDefines defines{D::SUNLIGHT_DIRECT_LIGHTING, D::VIEW_TRANSFORMS, D::VERTEX_COLOUR,
                                D::LIGHT_SCATTERING,         D::FOG_DISTANCE,    D::TINT,
                                D::CLIP_PLANE,               D::NORMAL_MAP,      D::TEXTURE_ATLAS,
                                D::POINT_LIGHTING,           D::POINT_LIGHTING_VERTEX_DATA};
    const std::string text = Vertex(ShaderType::MODEL_GEOMETRY, defines);
    const char* ORDER[] = {
        "UNIFORM_BUFFER_BEGIN(ViewTransforms)",
        "UNIFORM_BUFFER_BEGIN(Sunlight)",
        "// Library source 64",
        "// Library source 56",
        "uniform mediump vec4 uTint;\n",
        "// Library source 52",
        "uniform float uFade;\n",
        ("out highp vec3 vWorldPosition;\nout highp vec3 vNormal;\nout vec4 vTangent;\nout vec3 vTilePosition;\n"
         "out mediump vec4 vVertexAlbedo;\nout vec2 vTextureUV;\nflat out vec3 vMaterialSettingsSlotXY_BatchFlags;\n"),
        "// Library source 65",
        "// Library source 63",
        "// Library source 55",
        "// Library source 33",
    };
    size_t at = 0;
    for (const char* part : ORDER) {
        const size_t found = text.find(part, at);
        ASSERT_NE(found, std::string::npos) << part;
        at = found;
    }
    // Without sunlight the scattering is not written (fog alone still is);
    // without fog, the fog sources are not.
    const std::string fogOnly = Vertex(ShaderType::MODEL_GEOMETRY, defines.Without({D::LIGHT_SCATTERING}));
    EXPECT_FALSE(Has(fogOnly, "UNIFORM_BUFFER_BEGIN(Sunlight)"));
    EXPECT_FALSE(Has(fogOnly, "// Library source 63"));
    EXPECT_TRUE(Has(fogOnly, "// Library source 65"));
    const std::string plain = Vertex(ShaderType::MODEL_GEOMETRY, defines.Without({D::LIGHT_SCATTERING, D::FOG_DISTANCE}));
    EXPECT_FALSE(Has(plain, "// Library source 65"));
    EXPECT_FALSE(Has(plain, "// Library source 55"));
}

TEST_F(ModelGeometryGeneratorsTest, LitPixelStageWithoutAtlasHasNoAtlasCode)
{
    const EffectDefines required{D::SUNLIGHT_DIRECT_LIGHTING, D::VIEW_TRANSFORMS, D::VERTEX_COLOUR};
    for (bool ks7 : {false, true}) {
        SCOPED_TRACE(ks7);
        EffectDefines defines = required;
        if (ks7) {
            defines.Set(D::KS7_MATERIAL);
        }
        const std::string text = Pixel(ShaderType::MODEL_GEOMETRY, defines);
        const std::string body = tidemark::ShaderSourceProvider::Instance().GetSource(ks7 ? 39 : 32);
        ASSERT_GE(text.size(), body.size());
        EXPECT_EQ(text.substr(text.size() - body.size()), body);
        for (const char* atlasPart : {"uniform vec4 uAtlasMeta;", "uniform sampler2D uTextureAtlas", "in vec2 vTextureUV;", "getTexel(", "LOOKUP_MODE_"}) {
            EXPECT_FALSE(Has(text, atlasPart)) << atlasPart;
        }
        defines.Set(D::TEXTURE_ATLAS);
        const std::string atlas = Pixel(ShaderType::MODEL_GEOMETRY, defines);
        EXPECT_TRUE(Has(atlas, "uniform vec4 uAtlasMeta;\nuniform sampler2D uTextureAtlas;\n"
                               "uniform sampler2D uTextureAtlasSettings;\n"));
        EXPECT_TRUE(Has(atlas, "#define LOOKUP_MODE_DYNAMIC\n"));
        EXPECT_TRUE(Has(atlas, ks7 ? "// Library source 87" : "// Library source 86"));
        EXPECT_LT(atlas.find(ks7 ? "// Library source 87" : "// Library source 86"),
                  atlas.find(ks7 ? "// Library source 39" : "// Library source 32"));
    }
}

TEST_F(ModelGeometryGeneratorsTest, LitPixelStageDeclarations)
{
    const EffectDefines required{D::SUNLIGHT_DIRECT_LIGHTING, D::VIEW_TRANSFORMS};
    const std::string base = Pixel(ShaderType::MODEL_GEOMETRY, required);
    EXPECT_TRUE(Has(base, "uniform highp float uTextureAnimationTime;\n" + WriteViewTransformsBlock() +
                              WriteSunlightBlock()));
    EXPECT_TRUE(Has(base, "uniform float uAlphaTestThreshold;\n"));
    EXPECT_TRUE(Has(base, "uniform samplerCube uGlobalEnvironmentMap;\nuniform vec4 uGlobalEnvironmentMappingParams;\n"));
    EXPECT_TRUE(Has(base, tidemark::ShaderlibShims::ReportTextureCubeUnsupported(Caps().m_SRGBTextures)));

    // Sunlight shadows: deferred reads the shadow buffer, otherwise the
    // sunlight view transform, the shadow map and its sampling functions.
    const std::string deferred =
        Pixel(ShaderType::MODEL_GEOMETRY, required | EffectDefines{D::SUNLIGHT_SHADOWS, D::DEFERRED_SHADOWS});
    EXPECT_TRUE(Has(deferred, "uniform sampler2D uShadowBuffer;\n"));
    EXPECT_FALSE(Has(deferred, "uSunlightViewMatrix"));
    const std::string mapped = Pixel(ShaderType::MODEL_GEOMETRY, required | EffectDefines{D::SUNLIGHT_SHADOWS});
    EXPECT_TRUE(Has(mapped, "UNIFORM_BUFFER_BEGIN(SunlightViewTransform)\n   uniform highp mat4 uSunlightViewMatrix;\n"
                            "UNIFORM_BUFFER_END\n"));
    EXPECT_TRUE(Has(mapped, WriteSunlightShadowFunctions()));

    // Stipple defines follow the request unless pushed to the far plane.
    const EffectDefines stipple = required | EffectDefines{D::STIPPLE_CLIP_PLANE_FADE, D::STIPPLE_TRANSPARENCY_CUTOUT};
    const std::string stippled = Pixel(ShaderType::MODEL_GEOMETRY, stipple);
    EXPECT_TRUE(Has(stippled, "#define STIPPLE_TRANSPARENCY_CLIP_NEAR\n#define STIPPLE_TRANSPARENCY_CLIP_FAR\n" +
                                  WriteStippleCutoutUniforms()));
    const std::string far = Pixel(ShaderType::MODEL_GEOMETRY, stipple | EffectDefines{D::PUSH_TO_FARPLANE});
    EXPECT_FALSE(Has(far, "#define STIPPLE_TRANSPARENCY_CLIP_NEAR"));
    EXPECT_FALSE(Has(far, WriteStippleCutoutUniforms()));

    // Refraction appends its uniforms before its functions; caustics and
    // the debug uniforms come as fixed text.
    const std::string refraction = Pixel(ShaderType::MODEL_GEOMETRY, required | EffectDefines{D::REFRACTION});
    EXPECT_LT(refraction.find("// Library source 77"), refraction.find("// Library source 76"));
    const std::string caustics = Pixel(ShaderType::MODEL_GEOMETRY, required | EffectDefines{D::CAUSTICS});
    EXPECT_TRUE(Has(caustics, "uniform sampler2D uCausticsMap;\nuniform highp float uCausticsPlaneHeight;\n"
                              "uniform highp mat4 uCausticsViewProjMatrix;\nuniform vec2 uCausticsOverWaterFade;\n"));
    const std::string emissive = Pixel(ShaderType::MODEL_GEOMETRY, required | EffectDefines{D::DEBUG_EMISSIVE_SCALE});
    EXPECT_TRUE(Has(emissive, "uniform float uDebugEmissiveScale;\nuniform float uDebugEmissiveMaskMultiplier;\n"));
    // Light scattering brings its functions before the atmosphere's.
    const std::string scattering = Pixel(ShaderType::MODEL_GEOMETRY, required | EffectDefines{D::LIGHT_SCATTERING});
    EXPECT_LT(scattering.find("// Library source 62"), scattering.find("// Library source 63"));
    EXPECT_LT(scattering.find("// Library source 63"), scattering.find("// Library source 61"));
}

TEST_F(ModelGeometryGeneratorsTest, HighlightStages)
{
    const EffectDefines atlas{D::VIEW_TRANSFORMS, D::TEXTURE_ATLAS, D::VERTEX_COLOUR};
    const std::string vertex = Vertex(ShaderType::MODEL_GEOMETRY_HIGHLIGHT, atlas);
    EXPECT_TRUE(Has(vertex, "uniform mediump float uHighlightScale;\n#define MODEL_GEOMETRY_HIGHLIGHT_VS\n"));
    // Texture coordinates and vertex colour go out only with alpha; the
    // pixel stage declares the coordinates with the atlas alone.
    EXPECT_TRUE(Has(vertex, "out highp vec3 vWorldPosition;\nout vec3 vNormal;\n"
                            "flat out vec3 vMaterialSettingsSlotXY_BatchFlags;\n"));
    const std::string alphaVertex =
        Vertex(ShaderType::MODEL_GEOMETRY_HIGHLIGHT, atlas | EffectDefines{D::ALPHA_ENABLED});
    EXPECT_TRUE(Has(alphaVertex, "out vec4 vVertexAlbedo;\nout vec2 vTextureUV;\n"));
    const std::string pixel = Pixel(ShaderType::MODEL_GEOMETRY_HIGHLIGHT, atlas);
    EXPECT_TRUE(Has(pixel, "uniform highp float uTextureAnimationTime;\n#define STIPPLE_TRANSPARENCY_CLIP_NEAR\n"
                           "#define STIPPLE_TRANSPARENCY_CLIP_FAR\n" + WriteViewTransformsBlock() +
                           "uniform float uAlphaTestThreshold;\n"));
    EXPECT_TRUE(Has(pixel, "uniform vec4 uTint;\nin highp vec3 vWorldPosition;\nin vec3 vNormal;\nin vec2 vTextureUV;\n"
                           "flat in vec3 vMaterialSettingsSlotXY_BatchFlags;\n"));
}

TEST_F(ModelGeometryGeneratorsTest, PureDepthPassIsAnEmptyMain)
{
    const EffectDefines pure{D::VIEW_TRANSFORMS, D::DEPTH_ONLY_GEOMETRY_PASS, D::TEXTURE_ATLAS, D::NORMAL_MAP};
    const std::string text = Pixel(ShaderType::MODEL_GEOMETRY_DEPTH, pure);
    const std::string ending = "/***************************************************/\n\n\nvoid main()\n{\n}\n";
    ASSERT_GE(text.size(), ending.size());
    EXPECT_EQ(text.substr(text.size() - ending.size()), ending);
    EXPECT_FALSE(Has(text, "uAlphaTestThreshold"));
    // Alpha or either stipple define brings back the alpha-tested form.
    for (D extra : {D::ALPHA_ENABLED, D::STIPPLE_CLIP_PLANE_FADE, D::STIPPLE_TRANSPARENCY_CUTOUT}) {
        EffectDefines defines = pure;
        defines.Set(extra);
        const std::string full = Pixel(ShaderType::MODEL_GEOMETRY_DEPTH, defines);
        SCOPED_TRACE(EffectDefines::GetName(extra));
        EXPECT_TRUE(Has(full, "uniform highp float uTextureAnimationTime;\n" + WriteViewTransformsBlock() +
                                  "uniform float uAlphaTestThreshold;\n"));
        EXPECT_TRUE(Has(full, "// Library source 86"));
        EXPECT_TRUE(Has(full, "// Library source 36"));
    }
    // Without DEPTH_ONLY_GEOMETRY_PASS the stage is the full one too; KS7
    // takes its own sources.
    const std::string ks7 = Pixel(ShaderType::MODEL_GEOMETRY_DEPTH, {D::VIEW_TRANSFORMS, D::KS7_MATERIAL});
    EXPECT_TRUE(Has(ks7, "// Library source 38"));
    EXPECT_FALSE(Has(ks7, "// Library source 87"));
}

TEST_F(ModelGeometryGeneratorsTest, ShadowVertexStageBody)
{
    const bool clamp = Caps().m_DepthClamp;
    const std::string clampText =
        clamp ? "" : "   const float shadowProjMatNearClip = -1.0;\n   gl_Position.z = max(shadowProjMatNearClip, gl_Position.z);\n";
    const std::string plain = Vertex(ShaderType::MODEL_GEOMETRY_SHADOW, {});
    // No mandatory fragments in these stages.
    EXPECT_FALSE(Has(plain, "Mandatory Shader Fragments"));
    EXPECT_TRUE(Has(plain, "#define MODEL_GEOMETRY_SHADOW_VS\n// Library source 69"));
    const std::string plainBody = "\nvoid main()\n{\n   vec3 vertexPosition = aVertexPosition_BoneLabel.xyz;\n"
                                  "   gl_Position = uModelMatrix * vec4(vertexPosition * uVertexScale, 1.0);\n"
                                  "   gl_Position.z = (gl_Position.z - 0.5) * 2.0;\n" +
                                  clampText + "}\n";
    EXPECT_EQ(plain.substr(plain.size() - std::min(plain.size(), plainBody.size())), plainBody);

    const std::string full =
        Vertex(ShaderType::MODEL_GEOMETRY_SHADOW, {D::ANIMATION_VERTEX, D::VERTEX_COLOUR, D::TEXTURE_ATLAS});
    EXPECT_TRUE(Has(full, "out vec4 vVertexAlbedo;\nout vec2 vTextureUV;\nflat out vec2 vMaterialSettingsSlotXY;\n"));
    const std::string fullBody =
        "\nvoid main()\n{\n   vec3 vertexPosition = aVertexPosition_BoneLabel.xyz;\n"
        "   float label = floor(aVertexPosition_BoneLabel.w / 256.0);\n"
        "   float bone = aVertexPosition_BoneLabel.w - label * 256.0;\n"
        "   vVertexAlbedo = aVertexColour;\n"
        "   vVertexAlbedo = clamp(vVertexAlbedo + uLabelDeltas[int(label)], 0.0, 1.0);\n"
        "   AssignTextureAtlasVaryings(vTextureUV, vMaterialSettingsSlotXY, aTextureUV, "
        "aMaterialSettingsSlotXY_TilePositionXZ.xy);\n"
        "   gl_Position = uModelMatrix * GetBoneFromIndex(bone) * vec4(vertexPosition * uVertexScale, 1.0);\n"
        "   gl_Position.z = (gl_Position.z - 0.5) * 2.0;\n" +
        clampText + "}\n";
    EXPECT_TRUE(Has(full, fullBody));

    // Animation without vertex colour starts from white.
    EXPECT_TRUE(Has(Vertex(ShaderType::MODEL_GEOMETRY_SHADOW, {D::ANIMATION_VERTEX}),
                    "   vVertexAlbedo = vec4(1.0, 1.0, 1.0, 1.0);\n"));

    const std::string point = Vertex(ShaderType::MODEL_GEOMETRY_POINT_LIGHT_SHADOW, {D::POINT_LIGHT_SHADOWS_PASS});
    EXPECT_TRUE(Has(point, "out highp vec4 vWorldPos;\n"));
    EXPECT_TRUE(Has(point, "   vec4 scaledVertexPos = vec4(vertexPosition * uVertexScale, 1.0);\n"
                           "   gl_Position = uModelMatrix * scaledVertexPos;\n"
                           "   vWorldPos = uWorldMatrix * scaledVertexPos;\n"));
    // An animated vertex's distance to the light is taken where its bone
    // puts it.
    EXPECT_TRUE(Has(Vertex(ShaderType::MODEL_GEOMETRY_POINT_LIGHT_SHADOW, {D::ANIMATION_VERTEX}),
                    "   vWorldPos = uWorldMatrix * (GetBoneFromIndex(bone) * scaledVertexPos);\n"));
}

TEST_F(ModelGeometryGeneratorsTest, ShadowPixelStageAlphaTest)
{
    struct Case {
        const char* m_name;
        EffectDefines m_defines;
        bool m_discards;
    };
    const Case CASES[] = {
        {"nothing", {}, false},
        {"atlas without alpha", {D::TEXTURE_ATLAS, D::VERTEX_COLOUR}, false},
        {"alpha without atlas or vertex albedo", {D::ALPHA_ENABLED, D::KS7_MATERIAL}, false},
        {"alpha with vertex colour", {D::ALPHA_ENABLED, D::VERTEX_COLOUR}, true},
        {"alpha with animation", {D::ALPHA_ENABLED, D::ANIMATION_VERTEX}, true},
        {"alpha with atlas", {D::ALPHA_ENABLED, D::TEXTURE_ATLAS}, true},
        {"refraction with atlas", {D::REFRACTION, D::TEXTURE_ATLAS}, true},
    };
    for (ShaderType type : {ShaderType::MODEL_GEOMETRY_SHADOW, ShaderType::MODEL_GEOMETRY_POINT_LIGHT_SHADOW}) {
        for (const Case& entry : CASES) {
            SCOPED_TRACE(std::string(entry.m_name) + ", type " + std::to_string(ToIndex(type)));
            const std::string text = Pixel(type, entry.m_defines);
            EXPECT_EQ(Has(text, "discard"), entry.m_discards);
            EXPECT_EQ(Has(text, "uAlphaTestThreshold"), entry.m_discards);
        }
    }
    const std::string atlas =
        Pixel(ShaderType::MODEL_GEOMETRY_SHADOW, {D::ALPHA_ENABLED, D::TEXTURE_ATLAS, D::VERTEX_COLOUR});
    EXPECT_TRUE(Has(atlas, "uniform float uAlphaTestThreshold;\nin mediump vec4 vVertexAlbedo;\nin vec2 vTextureUV;\n"
                           "flat in vec2 vMaterialSettingsSlotXY;\n"));
    const std::string main =
        "\nvoid main()\n{\n   if (vVertexAlbedo.a == 0.0) {\n      discard;\n   }\n   float alpha = 1.0;\n"
        "   TextureSettings textureSettings;\n   getTextureSettings(vMaterialSettingsSlotXY, textureSettings);\n"
        "   vec4 texelAlbedo;\n"
        "   getTexel(vTextureUV, textureSettings.textureMeta1, uAtlasMeta, textureSettings.wrapping, uTextureAtlas, "
        "texelAlbedo);\n   alpha = texelAlbedo.a;\n   alpha *= vVertexAlbedo.a;\n"
        "   if (alpha <= uAlphaTestThreshold) {\n      discard;\n   }\n   gl_FragColor.r = 0.0;\n";
    EXPECT_TRUE(Has(atlas, main));
}

TEST_F(ModelGeometryGeneratorsTest, ShadowPixelStageEndings)
{
    const std::string sunlight = Pixel(ShaderType::MODEL_GEOMETRY_SHADOW, {});
    const std::string sunlightEnd = Caps().m_DepthTextures
                                        ? "\nvoid main()\n{\n}\n"
                                        : "\nvoid main()\n{\n gl_FragColor = PackFloatToRGBA(gl_FragCoord.z);\n}\n";
    ASSERT_GE(sunlight.size(), sunlightEnd.size());
    EXPECT_EQ(sunlight.substr(sunlight.size() - sunlightEnd.size()), sunlightEnd);

    const std::string point = Pixel(ShaderType::MODEL_GEOMETRY_POINT_LIGHT_SHADOW, {D::POINT_LIGHT_SHADOWS_PASS});
    EXPECT_TRUE(Has(point, "UNIFORM_BUFFER_BEGIN(PointLightShadowPass)\n   uniform highp mat4 uLightViewProjTrans;"
                           "   uniform highp vec4 uLightPos;\n   uniform highp vec4 uLightNearFarClip;\n"
                           "UNIFORM_BUFFER_END\n"));
    const std::string pointEnd =
        "in highp vec4 vWorldPos;\n\nvoid main()\n{\n"
        "   vec3 toLightVec = uLightPos.xyz - vWorldPos.xyz;   float dstToLightSqrd = dot(toLightVec, toLightVec);\n"
        "   gl_FragDepth = dstToLightSqrd * uLightNearFarClip.z;\n}\n";
    ASSERT_GE(point.size(), pointEnd.size());
    EXPECT_EQ(point.substr(point.size() - pointEnd.size()), pointEnd);
}

// The shadow stages follow two capabilities: without depth clamping the
// vertex stage holds depth at the near plane; without depth textures the
// sunlight stage packs depth into colour. Both forms compile.
TEST_F(ModelGeometryGeneratorsTest, ShadowStagesFollowDepthClampAndDepthTextures)
{
    RenderDeviceCaps& caps = m_fixture.m_device->EditDeviceCaps();
    const bool savedClamp = caps.m_DepthClamp;
    const bool savedDepthTextures = caps.m_DepthTextures;
    for (bool clamp : {false, true}) {
        for (bool depthTextures : {false, true}) {
            SCOPED_TRACE(std::string(clamp ? "depth clamp" : "no depth clamp") +
                         (depthTextures ? ", depth textures" : ", no depth textures"));
            caps.m_DepthClamp = clamp;
            caps.m_DepthTextures = depthTextures;
            for (ShaderType type : {ShaderType::MODEL_GEOMETRY_SHADOW, ShaderType::MODEL_GEOMETRY_POINT_LIGHT_SHADOW}) {
                const std::string vertex = Vertex(type, {});
                EXPECT_EQ(Has(vertex, "   gl_Position.z = max(shadowProjMatNearClip, gl_Position.z);\n"), !clamp);
                const std::string pixel = Pixel(type, {});
                const bool packs = type == ShaderType::MODEL_GEOMETRY_SHADOW && !depthTextures;
                EXPECT_EQ(Has(pixel, " gl_FragColor = PackFloatToRGBA(gl_FragCoord.z);\n"), packs);
                ExpectCompilesAndLinks(type, {});
                ExpectCompilesAndLinks(type, {D::ALPHA_ENABLED, D::TEXTURE_ATLAS, D::VERTEX_COLOUR, D::ANIMATION_VERTEX});
            }
        }
    }
    caps.m_DepthClamp = savedClamp;
    caps.m_DepthTextures = savedDepthTextures;
}

TEST_F(ModelGeometryGeneratorsTest, DefinesOutsideTheMasksAreNotWritten)
{
    // A shadow stage told about sunlight writes no define line for it, and
    // its text does not change.
    const std::string plain = Pixel(ShaderType::MODEL_GEOMETRY_SHADOW, {D::VERTEX_COLOUR});
    const std::string extra = Pixel(ShaderType::MODEL_GEOMETRY_SHADOW, {D::VERTEX_COLOUR, D::SUNLIGHT_SHADOWS});
    EXPECT_EQ(plain, extra);
    EXPECT_FALSE(Has(extra, "#define SUNLIGHT_SHADOWS"));
}

// ---------------------------------------------------------------------------
// Compile-and-link matrix

TEST_F(ModelGeometryGeneratorsTest, EveryTypeCompilesWithRequiredAndEachOptionalDefine)
{
    for (ShaderType type : MODEL_GEOMETRY_TYPES) {
        const EffectDefines required = m_registry.GetRequiredDefines(type);
        const EffectDefines optional = m_registry.GetAcceptedDefines(type).Without(required);
        ExpectCompilesAndLinks(type, required);
        for (uint32_t bit = optional.FindFirst(); bit != EffectDefines::NONE; bit = optional.FindNext(bit)) {
            EffectDefines defines = required;
            defines.Set(bit);
            if (DeviceAllows(defines)) {
                ExpectCompilesAndLinks(type, defines);
            }
        }
    }
}

TEST_F(ModelGeometryGeneratorsTest, EveryTypeCompilesWithEveryAllowedOptionalDefine)
{
    for (ShaderType type : MODEL_GEOMETRY_TYPES) {
        EffectDefines all = m_registry.GetAcceptedDefines(type);
        if (!DeviceAllows(all)) {
            all.Reset(D::POINT_LIGHT_SHADOWS);
        }
        ExpectCompilesAndLinks(type, all);
        // The material kind and the pass variants each take other sources.
        ExpectCompilesAndLinks(type, all.Without({D::KS7_MATERIAL}));
        ExpectCompilesAndLinks(type, all.Without({D::DEFERRED_SHADOWS, D::PUSH_TO_FARPLANE, D::TEXTURE_ATLAS}));
        ExpectCompilesAndLinks(type, all.Without({D::LIGHT_SCATTERING, D::POINT_LIGHTING_VERTEX_DATA, D::ALPHA_ENABLED,
                                                  D::DEPTH_ONLY_GEOMETRY_PASS}));
    }
}

// One lit triangle over the whole target: the vertex colour lit by the
// ambient colour and the sun (straight on), through the generated program.
TEST_F(ModelGeometryGeneratorsTest, LitGeometryDrawsTheVertexColourLitByAmbientAndSun)
{
    // The test's own one-stream layout of the seven inputs, all floats.
    constexpr VertexElementDesc ONE_STREAM[] = {
        {0, "aVertexPosition_BoneLabel", SHADER_INPUT_FORMAT_FLOAT4, 0, VERTEX_USAGE_POSITION, 0, 0},
        {0, "aTextureUV", SHADER_INPUT_FORMAT_FLOAT2, 0, VERTEX_USAGE_TEXCOORD, 0, 0},
        {0, "aVertexNormal_BatchFlags", SHADER_INPUT_FORMAT_FLOAT4, 0, VERTEX_USAGE_NORMAL, 0, 0},
        {0, "aVertexTangent", SHADER_INPUT_FORMAT_FLOAT4, 0, VERTEX_USAGE_TEXCOORD, 2, 0},
        {0, "aVertexColour", SHADER_INPUT_FORMAT_FLOAT4, 0, VERTEX_USAGE_COLOUR, 0, 0},
        {0, "aVertexColourUnwhitenedRGB_TilePositionLevel", SHADER_INPUT_FORMAT_FLOAT4, 0, VERTEX_USAGE_COLOUR, 1, 0},
        {0, "aMaterialSettingsSlotXY_TilePositionXZ", SHADER_INPUT_FORMAT_FLOAT4, 0, VERTEX_USAGE_TEXCOORD, 1, 0},
    };
    struct GeometryVertex {
        float m_position[4];
        float m_uv[2];
        float m_normal[4];
        float m_tangent[4];
        float m_colour[4];
        float m_unwhitened[4];
        float m_slot[4];
    };
    const GeometryVertex triangle[3] = {
        {{-1, -1, 0, 0}, {0, 0}, {0, 0, 1, 0}, {1, 0, 0, 1}, {1, 0.5f, 0, 1}, {1, 1, 1, 0}, {0, 0, 0, 0}},
        {{3, -1, 0, 0}, {0, 0}, {0, 0, 1, 0}, {1, 0, 0, 1}, {1, 0.5f, 0, 1}, {1, 1, 1, 0}, {0, 0, 0, 0}},
        {{-1, 3, 0, 0}, {0, 0}, {0, 0, 1, 0}, {1, 0, 0, 1}, {1, 0.5f, 0, 1}, {1, 1, 1, 0}, {0, 0, 0, 0}},
    };
    RenderContext& context = m_fixture.Context();
    auto caches = std::make_unique<RenderStateCaches>(8, 8, 8);
    ASSERT_TRUE(context.BeginFrame());

    const EffectDefines defines{D::SUNLIGHT_DIRECT_LIGHTING, D::VIEW_TRANSFORMS, D::VERTEX_COLOUR};
    const std::string vertex = Vertex(ShaderType::MODEL_GEOMETRY, defines);
    const std::string pixel = Pixel(ShaderType::MODEL_GEOMETRY, defines);
    ShaderProgram program("lit geometry");
    ASSERT_TRUE(program.Create(vertex.c_str(), pixel.c_str(), ONE_STREAM, std::size(ONE_STREAM),
                               SHADER_COMPILE_THREADED_ASYNC));
    VertexBuffer buffer;
    ASSERT_TRUE(buffer.Create(sizeof(triangle), 0, triangle));
    constexpr float IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    constexpr float SUN_DIRECTION[3] = {0, 0, 1};
    constexpr float AMBIENT[3] = {0.25f, 0.25f, 0.25f};
    constexpr float SUN[3] = {0.5f, 0.5f, 0.5f};
    program.Bind(context);
    program.SetMatrices("uModelMatrix", 1, IDENTITY);
    program.SetMatrices("uViewProjMatrix", 1, IDENTITY);
    program.SetFloat("uVertexScale", 1.0f);
    program.SetFloat("uFade", 1.0f);
    program.SetVector3("uInvSunDirection", SUN_DIRECTION);
    program.SetVector3("uAmbientColour", AMBIENT);
    program.SetVector3("uSunColour", SUN);

    DrawCallState state;
    state.GetRenderPipelineState().m_pDepthStencilState =
        &m_fixture.m_states->GetDepthStencilState(CommonRenderStates::DEPTH_STENCIL_DISABLED);
    RasterStateDesc noCulling;
    noCulling.m_CullMode = 0;
    RasterState raster(noCulling);
    state.GetRenderPipelineState().m_pRasterState = &raster;
    state.GetRenderPipelineState().m_pShaderProgram = &program;
    Viewport viewport;
    viewport.m_Width = 64;
    viewport.m_Height = 32;
    state.GetOutputMergerState().m_Viewports.assign(1, viewport);
    state.GetInputAssemblerState().SetVertexBuffer(&program.GetVertexDeclaration(), &buffer);
    EXPECT_TRUE(context.Draw(state, PRIMITIVE_TRIANGLES, 0, 3));

    // (1, 0.5, 0) x (0.25 + 0.5) = (0.75, 0.375, 0), alpha 1.
    const std::array<uint8_t, 4> drawn = ReadPixel(2, 2);
    EXPECT_NEAR(drawn[0], 191, 2);
    EXPECT_NEAR(drawn[1], 96, 2);
    EXPECT_NEAR(drawn[2], 0, 2);
    EXPECT_EQ(drawn[3], 255);
    for (const std::string& message : RenderWarningsRecorder::Messages()) {
        ADD_FAILURE() << message;
    }
    context.SetRenderTargets(nullptr);
    context.EndFrame();
}

// The sets the geometry batch instances ask for, by render pass, with
// every "only when" condition met (the scene enabling all of them), and
// the sky box's models (which ask the lit type for what the instances
// ask in passes 2 and 4).
TEST_F(ModelGeometryGeneratorsTest, DrawableDefineSetsCompile)
{
    const EffectDefines pass4{
        D::DEBUG_WIREFRAME, D::DEBUG_ALBEDO, D::DEBUG_NORMALS, D::DEBUG_TANGENTS, D::DEBUG_BITANGENTS, D::DEBUG_FRESNEL,
        D::DEBUG_SUNLIGHT_SHADOW_CASCADE, D::GAMMA_CORRECT_INPUTS, D::DEBUG_EMISSIVE_MAP, D::DEBUG_EMISSIVE_SCALE,
        D::DEBUG_SPECULAR_MAP, D::DEBUG_POINTLIGHTS, D::DEBUG_POINTLIGHTS_SPECULAR, D::DEBUG_GEOMETRY_INSTANCE_COLOUR,
        D::DEBUG_VERTEX_BONE_COLOUR, D::DEBUG_TEXEL_DENSITY, D::DEBUG_KS7_EMISSIVE, D::DEBUG_KS7_ROUGHNESS,
        D::DEBUG_KS7_METALNESS, D::VIEW_TRANSFORMS, D::VIEWPORTLOOKUPSCALE, D::SUNLIGHT_DIRECT_LIGHTING,
        D::VERTEX_COLOUR, D::TINT, D::IRRADIANCE_LIGHTING, D::AMBIENT_LIGHTING, D::DIFFUSE_LIGHTING,
        D::SPECULAR_LIGHTING, D::ALBEDO_LIGHTING, D::POINT_LIGHTING, D::POINT_LIGHTING_VERTEX_DATA,
        D::POINT_LIGHTING_SPECULAR, D::SUNLIGHT_SHADOWS, D::SUNLIGHT_SHADOWS_CASCADE_TEXTURE_SELECTION,
        D::SHADOWS_QUALITY_LOW, D::SHADOWS_QUALITY_MED, D::SHADOWS_QUALITY_HIGH, D::SHADOWS_QUALITY_ULTRA,
        D::POINT_LIGHT_SHADOWS, D::TRANSLUCENT_SHADOWS, D::DEFERRED_SHADOWS, D::TEXTURE_ATLAS,
        D::TEXTURE_ALBEDO_GLOBAL, D::TEXTURE_ALPHA_USAGE, D::LIGHT_SCATTERING, D::SKYBOX_LIGHT_SCATTERING,
        D::VOLUMETRIC_SCATTERING, D::SSAO, D::FOG_DISTANCE, D::GLOBAL_ENVIRONMENTMAPPING, D::GOURAUD_SHADING,
        D::NORMAL_MAP, D::COMPRESSED_NORMALS, D::HDR_SCALE, D::FORCE_OPAQUE, D::CAUSTICS, D::CAUSTICS_OVERWATER,
        D::REFRACTION, D::PER_FRAGMENT_TANGENTS, D::ETC_CHANNEL_SWIZZLE, D::STIPPLE_CLIP_PLANE_FADE,
        D::KS7_MATERIAL, D::ANIMATION_VERTEX, D::STIPPLE_TRANSPARENCY_CUTOUT,
        // The colour rule's own: the viewport map and alpha.
        D::VIEWPORTMAP, D::ALPHA_ENABLED};
    EffectDefines pass2 = pass4;
    pass2.Set(D::CLIP_PLANE);
    const EffectDefines pass5{D::DEBUG_WIREFRAME, D::DEBUG_ALBEDO, D::DEBUG_NORMALS, D::DEBUG_TANGENTS,
                              D::DEBUG_BITANGENTS, D::DEBUG_SUNLIGHT_SHADOW_CASCADE, D::DEBUG_EMISSIVE_MAP,
                              D::DEBUG_SPECULAR_MAP, D::DEBUG_POINTLIGHTS, D::DEBUG_POINTLIGHTS_SPECULAR,
                              D::DEBUG_GEOMETRY_INSTANCE_COLOUR, D::DEBUG_VERTEX_BONE_COLOUR, D::DEBUG_KS7_EMISSIVE,
                              D::DEBUG_KS7_ROUGHNESS, D::DEBUG_KS7_METALNESS, D::VIEW_TRANSFORMS,
                              D::SUNLIGHT_DIRECT_LIGHTING, D::VERTEX_COLOUR, D::TINT, D::AMBIENT_LIGHTING,
                              D::DIFFUSE_LIGHTING, D::SPECULAR_LIGHTING, D::ALBEDO_LIGHTING, D::TEXTURE_ALBEDO_GLOBAL,
                              D::TEXTURE_ALPHA_USAGE, D::PER_FRAGMENT_TANGENTS, D::ETC_CHANNEL_SWIZZLE,
                              D::KS7_MATERIAL, D::TEXTURE_ATLAS};
    const EffectDefines pass3{D::TEXTURE_ALBEDO_GLOBAL, D::NORMAL_MAP, D::COMPRESSED_NORMALS, D::ETC_CHANNEL_SWIZZLE,
                              D::VIEW_TRANSFORMS, D::DEPTH_ONLY_GEOMETRY_PASS, D::VIEWPORTLOOKUPSCALE,
                              D::STIPPLE_CLIP_PLANE_FADE, D::TEXTURE_ATLAS, D::KS7_MATERIAL, D::ANIMATION_VERTEX,
                              D::STIPPLE_TRANSPARENCY_CUTOUT, D::VERTEX_COLOUR, D::ALPHA_ENABLED};
    const EffectDefines pass9{D::TEXTURE_ALBEDO_GLOBAL, D::VIEW_TRANSFORMS, D::TEXTURE_ATLAS, D::KS7_MATERIAL,
                              D::ANIMATION_VERTEX, D::VERTEX_COLOUR, D::NORMAL_MAP, D::ALPHA_ENABLED};
    const EffectDefines pass0{D::POINT_LIGHT_SHADOWS_PASS, D::TEXTURE_ALPHA_USAGE, D::VIEW_TRANSFORMS, D::KS7_MATERIAL,
                              D::TEXTURE_ATLAS, D::ANIMATION_VERTEX, D::VERTEX_COLOUR, D::ALPHA_ENABLED};
    const EffectDefines pass8{D::TEXTURE_ALBEDO_GLOBAL, D::VIEW_TRANSFORMS, D::VIEWPORTLOOKUPSCALE, D::KS7_MATERIAL,
                              D::TEXTURE_ATLAS, D::ANIMATION_VERTEX, D::VERTEX_COLOUR, D::ALPHA_ENABLED};
    struct Case {
        const char* m_name;
        ShaderType m_type;
        EffectDefines m_defines;
    };
    const Case CASES[] = {
        {"pass 4, lit", ShaderType::MODEL_GEOMETRY, pass4},
        {"pass 2, lit with the clip plane", ShaderType::MODEL_GEOMETRY, pass2},
        {"pass 5, minimap", ShaderType::MODEL_GEOMETRY, pass5},
        {"pass 3, depth", ShaderType::MODEL_GEOMETRY_DEPTH, pass3},
        {"pass 9, depth", ShaderType::MODEL_GEOMETRY_DEPTH, pass9},
        {"pass 8, highlight", ShaderType::MODEL_GEOMETRY_HIGHLIGHT, pass8},
        {"pass 0, point-light shadow", ShaderType::MODEL_GEOMETRY_POINT_LIGHT_SHADOW, pass0},
        {"pass 0, sunlight shadow", ShaderType::MODEL_GEOMETRY_SHADOW, pass0.Without({D::POINT_LIGHT_SHADOWS_PASS})},
    };
    // Each set as asked, and with the per-instance choices off (no atlas,
    // classic material, still, opaque), which change the sources taken.
    const EffectDefines instanceChoices{D::TEXTURE_ATLAS, D::KS7_MATERIAL, D::ANIMATION_VERTEX, D::ALPHA_ENABLED,
                                        D::POINT_LIGHTING_VERTEX_DATA, D::DEFERRED_SHADOWS};
    for (const Case& entry : CASES) {
        SCOPED_TRACE(entry.m_name);
        for (const EffectDefines& defines : {entry.m_defines, entry.m_defines.Without(instanceChoices)}) {
            EffectDefines allowed = defines;
            if (!DeviceAllows(allowed)) {
                allowed.Reset(D::POINT_LIGHT_SHADOWS);
            }
            ExpectCompilesAndLinks(entry.m_type, allowed);
        }
    }
}

} // namespace
