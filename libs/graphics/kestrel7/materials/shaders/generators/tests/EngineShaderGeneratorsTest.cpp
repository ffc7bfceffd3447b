// The engine's registration of every shader type: each of the 25 types has
// both generators and answers for its own define masks, and the lit
// terrain (type 6), whose vertex stage comes from another family than its
// pixel stage, compiles and links on the headless driver (which reads the
// texts as GLSL ES 1.00) with the real terrain vertex stage: for the
// required defines, each optional define the device allows, all of them,
// and the define sets the terrain patches ask for. Every driver message
// fails the test.

#include "libs/graphics/kestrel7/effects/EffectManager.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderGeneratorRegistry.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderSnippets.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/EngineShaderGenerators.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/TerrainPixelGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/TerrainVertexGenerator.h"
#include "libs/hal/render/RenderStateValues.h"
#include "libs/hal/render/ShaderProgram.h"
#include "libs/hal/render/ShaderUtils.h"
#include "libs/hal/render/tests/RenderFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace engine_shader_generators_test {

using namespace zun;
using namespace zun::graphics;
using namespace zun::render_testing;
using enum EffectDefine;

constexpr VertexElementDesc TERRAIN_DECLARATION[] = {
    {0, "aVertexPosition", SHADER_INPUT_FORMAT_FLOAT3, 0, VERTEX_USAGE_POSITION, 0, 1},
    {0, "aVertexNormal_FogProportion", SHADER_INPUT_FORMAT_FLOAT4, 0, VERTEX_USAGE_NORMAL, 0, 2},
    {0, "aMaterialSettingsSlotXY_MaterialSettingsSlotXY2", SHADER_INPUT_FORMAT_FLOAT4, 0, VERTEX_USAGE_TEXCOORD, 0, 3},
    {0, "aMaterialSettingsSlotXY3", SHADER_INPUT_FORMAT_FLOAT2, 0, VERTEX_USAGE_TEXCOORD, 1, 4},
    {0, "aTextureScale", SHADER_INPUT_FORMAT_FLOAT4, 0, VERTEX_USAGE_TEXCOORD, 2, 5},
    {0, "aVertexColour", SHADER_INPUT_FORMAT_UBYTE4N, 1, VERTEX_USAGE_COLOUR, 0, 6},
    {0, "aTextureWeight", SHADER_INPUT_FORMAT_FLOAT4, 0, VERTEX_USAGE_TEXCOORD, 3, 7},
    {0, "aMaterialProperties", SHADER_INPUT_FORMAT_FLOAT4, 0, VERTEX_USAGE_COLOUR, 1, 8},
};

// The lit terrain's requests by pass: what the patches set, with the type's
// required defines.
struct TerrainSet {
    const char* m_pass;
    EffectDefines m_defines;
};

const TerrainSet TERRAIN_SETS[] = {
    {"reflection pass", {VIEW_TRANSFORMS, VERTEX_COLOUR, SUNLIGHT_DIRECT_LIGHTING}},
    {"reflection pass, atlas and viewport map",
     {VIEW_TRANSFORMS, VERTEX_COLOUR, SUNLIGHT_DIRECT_LIGHTING, TEXTURE_ATLAS, VIEWPORTMAP}},
    {"main pass",
     {VIEW_TRANSFORMS, VERTEX_COLOUR, SUNLIGHT_DIRECT_LIGHTING, TEXTURE_ATLAS, VIEWPORTMAP, LIGHT_SCATTERING,
      POINT_LIGHTING, SUNLIGHT_SHADOWS, HDR_SCALE}},
    {"main pass, deferred shadows",
     {VIEW_TRANSFORMS, VERTEX_COLOUR, SUNLIGHT_DIRECT_LIGHTING, TEXTURE_ATLAS, LIGHT_SCATTERING, SUNLIGHT_SHADOWS,
      DEFERRED_SHADOWS}},
    {"main pass, point-light shadows",
     {VIEW_TRANSFORMS, VERTEX_COLOUR, SUNLIGHT_DIRECT_LIGHTING, TEXTURE_ATLAS, POINT_LIGHTING, POINT_LIGHT_SHADOWS}},
    {"main pass, everything at once",
     {VIEW_TRANSFORMS, VERTEX_COLOUR, SUNLIGHT_DIRECT_LIGHTING, TEXTURE_ATLAS, VIEWPORTMAP, LIGHT_SCATTERING,
      POINT_LIGHTING, SUNLIGHT_SHADOWS, DEFERRED_SHADOWS, POINT_LIGHT_SHADOWS, HDR_SCALE}},
    {"main pass without atlas, irradiance and fog",
     {VIEW_TRANSFORMS, VERTEX_COLOUR, SUNLIGHT_DIRECT_LIGHTING, IRRADIANCE_LIGHTING, LIGHT_SCATTERING, FOG_DISTANCE}},
    {"main pass, normal map and irradiance",
     {VIEW_TRANSFORMS, VERTEX_COLOUR, SUNLIGHT_DIRECT_LIGHTING, TEXTURE_ATLAS, NORMAL_MAP, IRRADIANCE_LIGHTING}},
    {"minimap pass", {VIEW_TRANSFORMS, VERTEX_COLOUR, SUNLIGHT_DIRECT_LIGHTING, TEXTURE_ATLAS}},
};

std::string DefineNames(const EffectDefines& defines)
{
    std::string names;
    for (uint32_t bit = defines.FindFirst(); bit != EffectDefines::NONE; bit = defines.FindNext(bit)) {
        names += names.empty() ? "" : " ";
        names += EffectDefines::GetName(bit);
    }
    return names;
}

// One render device and one registry for the whole suite: the generators
// read the device's capabilities when they are made.
class EngineShaderGeneratorsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_pFixture = new RenderFixture();
        if (s_pFixture->m_initialised) {
            s_pFixture->Context().Lock();
            s_pRegistry = new ShaderGeneratorRegistry();
            RegisterEngineShaderGenerators(*s_pRegistry);
        }
    }
    static void TearDownTestSuite()
    {
        if (s_pFixture->m_initialised) {
            delete s_pRegistry;
            s_pRegistry = nullptr;
            s_pFixture->Context().Unlock();
        }
        delete s_pFixture;
        s_pFixture = nullptr;
    }

    void SetUp() override { ASSERT_NE(s_pRegistry, nullptr) << "no render device"; }

    // Compiles one stage without stopping on an error; every message of the
    // driver but the numbered source lines fails the test.
    static bool Compiles(const std::string& text, uint32_t stage)
    {
        RenderWarningsRecorder::Messages().clear();
        const uint32_t shader = ShaderUtils::CompileShader(text.c_str(), stage, SHADER_COMPILE_THREADED_ASYNC);
        for (const std::string& message : RenderWarningsRecorder::Messages()) {
            if (message.rfind("Line ", 0) != 0) {
                ADD_FAILURE() << message;
            }
        }
        return shader != 0;
    }

    // The registry's terrain stages for `defines` compile and link into a
    // ready program.
    void ExpectTerrainProgram(const EffectDefines& defines, const std::string& what)
    {
        SCOPED_TRACE(what + ": " + DefineNames(defines));
        ASSERT_TRUE(s_pRegistry->Accepts(ShaderType::TERRAIN, defines));
        const std::string vertex = s_pRegistry->GetVertexGenerator(ShaderType::TERRAIN)->Generate(m_effects, defines);
        const std::string pixel = s_pRegistry->GetPixelGenerator(ShaderType::TERRAIN)->Generate(m_effects, defines);
        ASSERT_TRUE(Compiles(vertex, SHADER_STAGE_VERTEX)) << ShaderUtils::NumberLines(vertex.c_str()).c_str();
        ASSERT_TRUE(Compiles(pixel, SHADER_STAGE_PIXEL)) << ShaderUtils::NumberLines(pixel.c_str()).c_str();
        RenderWarningsRecorder::Messages().clear();
        ShaderProgram program("terrain");
        EXPECT_TRUE(program.Create(vertex.c_str(), pixel.c_str(), TERRAIN_DECLARATION,
                                   static_cast<uint32_t>(std::size(TERRAIN_DECLARATION)),
                                   SHADER_COMPILE_THREADED_ASYNC));
        EXPECT_TRUE(program.IsReady());
        for (const std::string& message : RenderWarningsRecorder::Messages()) {
            ADD_FAILURE() << message;
        }
        ++m_programs;
    }

    static RenderFixture* s_pFixture;
    static ShaderGeneratorRegistry* s_pRegistry;

    RenderWarningsRecorder m_warnings;
    EffectManager m_effects;
    uint32_t m_programs = 0;
};

RenderFixture* EngineShaderGeneratorsTest::s_pFixture = nullptr;
ShaderGeneratorRegistry* EngineShaderGeneratorsTest::s_pRegistry = nullptr;

TEST_F(EngineShaderGeneratorsTest, EveryTypeHasBothGeneratorsAndAnswersForItsRequiredDefines)
{
    std::set<const ShaderGenerator*> generators;
    for (uint32_t index = 0; index < SHADER_TYPE_COUNT; ++index) {
        const ShaderType type = static_cast<ShaderType>(index);
        SCOPED_TRACE("type " + std::to_string(index));
        ASSERT_TRUE(s_pRegistry->IsRegistered(type));
        const ShaderGenerator* pVertex = s_pRegistry->GetVertexGenerator(type);
        const ShaderGenerator* pPixel = s_pRegistry->GetPixelGenerator(type);
        ASSERT_NE(pVertex, nullptr);
        ASSERT_NE(pPixel, nullptr);
        // Each type owns its own instances, the full-screen types' shared
        // vertex class included.
        EXPECT_TRUE(generators.insert(pVertex).second);
        EXPECT_TRUE(generators.insert(pPixel).second);

        const EffectDefines required = s_pRegistry->GetRequiredDefines(type);
        const EffectDefines accepted = s_pRegistry->GetAcceptedDefines(type);
        EXPECT_EQ(required, pVertex->GetRequiredDefines() | pPixel->GetRequiredDefines());
        EXPECT_TRUE(accepted.Contains(required));
        EXPECT_TRUE(s_pRegistry->Accepts(type, required));
        const std::string vertex = pVertex->Generate(m_effects, required);
        const std::string pixel = pPixel->Generate(m_effects, required);
        EXPECT_TRUE(Compiles(vertex, SHADER_STAGE_VERTEX)) << ShaderUtils::NumberLines(vertex.c_str()).c_str();
        EXPECT_TRUE(Compiles(pixel, SHADER_STAGE_PIXEL)) << ShaderUtils::NumberLines(pixel.c_str()).c_str();
    }
    EXPECT_FALSE(s_pRegistry->IsRegistered(static_cast<ShaderType>(SHADER_TYPE_COUNT)));
}

TEST_F(EngineShaderGeneratorsTest, TheLitTerrainPairsTheTerrainVertexStageWithTheTerrainPixelStage)
{
    EXPECT_NE(dynamic_cast<const TerrainVertexGenerator*>(s_pRegistry->GetVertexGenerator(ShaderType::TERRAIN)),
              nullptr);
    EXPECT_NE(dynamic_cast<const TerrainPixelGenerator*>(s_pRegistry->GetPixelGenerator(ShaderType::TERRAIN)),
              nullptr);
    // The vertex stage's masks decide what the type accepts with the pixel
    // stage's: the vertex colour and view transforms are required.
    const EffectDefines required = s_pRegistry->GetRequiredDefines(ShaderType::TERRAIN);
    EXPECT_TRUE(required.Contains(EffectDefines{VIEW_TRANSFORMS, VERTEX_COLOUR, SUNLIGHT_DIRECT_LIGHTING}));
    EXPECT_FALSE(s_pRegistry->Accepts(ShaderType::TERRAIN, EffectDefines{VERTEX_COLOUR, SUNLIGHT_DIRECT_LIGHTING}));
}

TEST_F(EngineShaderGeneratorsTest, TheLitTerrainLinksWithRequiredEachOptionalAndAllOptionalDefines)
{
    const EffectDefines required = s_pRegistry->GetRequiredDefines(ShaderType::TERRAIN);
    const EffectDefines accepted = s_pRegistry->GetAcceptedDefines(ShaderType::TERRAIN);
    ExpectTerrainProgram(required, "required");
    const EffectDefines optional = accepted.Without(required);
    for (uint32_t bit = optional.FindFirst(); bit != EffectDefines::NONE; bit = optional.FindNext(bit)) {
        EffectDefines defines = required;
        defines.Set(bit);
        ExpectTerrainProgram(defines, std::string("with ") + EffectDefines::GetName(bit));
    }
    ExpectTerrainProgram(accepted, "every optional define");
    EXPECT_GT(m_programs, 50u);
}

TEST_F(EngineShaderGeneratorsTest, TheTerrainPatchesDefineSetsLink)
{
    const bool comparisonSamplers = ShaderSnippetCaps::FromDevice().UsesPCF();
    for (const TerrainSet& entry : TERRAIN_SETS) {
        if (entry.m_defines.Test(POINT_LIGHT_SHADOWS) && !comparisonSamplers) {
            // Refused at set-up on this device; the rest of the set links.
            EXPECT_FALSE(s_pRegistry->Accepts(ShaderType::TERRAIN, entry.m_defines)) << entry.m_pass;
            ExpectTerrainProgram(entry.m_defines.Without(EffectDefines{POINT_LIGHT_SHADOWS}), entry.m_pass);
            continue;
        }
        ExpectTerrainProgram(entry.m_defines, entry.m_pass);
    }
}

} // namespace engine_shader_generators_test
