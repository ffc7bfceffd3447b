// The billboard, terrain and particle generators' stages compile and link
// on the headless driver (which reads them as GLSL ES 1.00) for each type's
// required defines, each optional define the device allows on its own, all
// of them at once, and the define sets the drawables of those types ask
// for. Every driver error and every compile or link log fails the test.

#include "libs/graphics/kestrel7/effects/EffectManager.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderGeneratorRegistry.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/BillboardTerrainParticleGenerators.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/ParticleShadowPixelGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/ParticleShadowVertexGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/TerrainShadowPixelGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/TerrainShadowVertexGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/tests/TestTerrainVertexStage.h"
#include "libs/hal/render/RenderStateValues.h"
#include "libs/hal/render/ShaderProgram.h"
#include "libs/hal/render/ShaderUtils.h"
#include "libs/hal/render/tests/RenderFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace scene_generators_compile_test {

using namespace zun;
using namespace zun::graphics;
using namespace zun::render_testing;
using enum EffectDefine;

constexpr VertexElementDesc BILLBOARD_DECLARATION[] = {
    {0, "aVertexPositionDepthOffset", SHADER_INPUT_FORMAT_FLOAT4, 0, VERTEX_USAGE_POSITION, 0, 1},
    {0, "aVertexColour", SHADER_INPUT_FORMAT_UBYTE4N, 1, VERTEX_USAGE_COLOUR, 0, 2},
    {0, "aBillboardSize", SHADER_INPUT_FORMAT_FLOAT2, 0, VERTEX_USAGE_TEXCOORD, 0, 3},
    {0, "aMaterialSettingsSlotXY_UV", SHADER_INPUT_FORMAT_FLOAT4, 0, VERTEX_USAGE_TEXCOORD, 1, 4},
    {0, "aBone_Label_BillboardLabel", SHADER_INPUT_FORMAT_FLOAT3, 0, VERTEX_USAGE_TEXCOORD, 2, 5},
};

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

constexpr VertexElementDesc TERRAIN_POSITION_DECLARATION[] = {
    {0, "aVertexPosition", SHADER_INPUT_FORMAT_FLOAT3, 0, VERTEX_USAGE_POSITION, 0, 1},
};

constexpr VertexElementDesc PARTICLE_DECLARATION[] = {
    {0, "aVertexPosition", SHADER_INPUT_FORMAT_FLOAT3, 0, VERTEX_USAGE_POSITION, 0, 1},
    {0, "aParticleSize", SHADER_INPUT_FORMAT_FLOAT2, 0, VERTEX_USAGE_TEXCOORD, 0, 2},
    {0, "aVertexColour", SHADER_INPUT_FORMAT_UBYTE4N, 1, VERTEX_USAGE_COLOUR, 0, 3},
    {0, "aMaterialSettingsSlotXY_Rotation", SHADER_INPUT_FORMAT_FLOAT4, 0, VERTEX_USAGE_TEXCOORD, 1, 4},
    {0, "aParticleUV", SHADER_INPUT_FORMAT_FLOAT2, 0, VERTEX_USAGE_TEXCOORD, 2, 5},
};

struct TypeDeclaration {
    ShaderType m_type;
    const char* m_name;
    const VertexElementDesc* m_pElements;
    uint32_t m_count;
};

template <size_t N>
TypeDeclaration Declare(ShaderType type, const char* pName, const VertexElementDesc (&elements)[N])
{
    return {type, pName, elements, static_cast<uint32_t>(N)};
}

const TypeDeclaration TYPES[] = {
    Declare(ShaderType::BILLBOARD, "billboard", BILLBOARD_DECLARATION),
    Declare(ShaderType::TERRAIN, "terrain", TERRAIN_DECLARATION),
    Declare(ShaderType::TERRAIN_DEPTH, "terrain depth", TERRAIN_DECLARATION),
    Declare(ShaderType::TERRAIN_SHADOW, "terrain shadow", TERRAIN_POSITION_DECLARATION),
    Declare(ShaderType::PARTICLE, "particle", PARTICLE_DECLARATION),
    Declare(ShaderType::PARTICLE_SHADOW, "particle shadow", PARTICLE_DECLARATION),
};

const TypeDeclaration& FindType(ShaderType type)
{
    for (const TypeDeclaration& entry : TYPES) {
        if (entry.m_type == type) {
            return entry;
        }
    }
    return TYPES[0];
}

// A define set a drawable asks for, as its Part lists it for one pass.
struct DrawableSet {
    const char* m_drawable;
    ShaderType m_type;
    EffectDefines m_defines;
};

// Billboard instances: the main pass's mask, with the KS7 material bit,
// animated batches and low-precision vertices.
const EffectDefines BILLBOARD_MAIN{SUNLIGHT_DIRECT_LIGHTING, LIGHT_SCATTERING, FOG_DISTANCE,
                                   HDR_SCALE, ETC_CHANNEL_SWIZZLE, VIEW_TRANSFORMS};

// Terrain patches list the bits they set per pass; the type's required
// defines (the view transforms, and the vertex colour of lit terrain) come
// with every request of the type.
const EffectDefines TERRAIN_REQUIRED{VIEW_TRANSFORMS, VERTEX_COLOUR, SUNLIGHT_DIRECT_LIGHTING};

// Particle systems: the shadow, reflection and main pass slots.
const EffectDefines PARTICLE_REFLECTION{GAMMA_CORRECT_INPUTS, SUNLIGHT_DIRECT_LIGHTING, LIGHT_SCATTERING, VIEWPORTMAP,
                                        FOG_DISTANCE, ETC_CHANNEL_SWIZZLE, VIEW_TRANSFORMS, CLIP_PLANE,
                                        VIEWPORTLOOKUPSCALE};
const EffectDefines PARTICLE_MAIN{GAMMA_CORRECT_INPUTS, SUNLIGHT_DIRECT_LIGHTING, SUNLIGHT_SHADOWS,
                                  SHADOWS_QUALITY_LOW, SHADOWS_QUALITY_MED, SHADOWS_QUALITY_HIGH,
                                  SHADOWS_QUALITY_ULTRA, LIGHT_SCATTERING, VOLUMETRIC_SCATTERING, VIEWPORTMAP,
                                  FOG_DISTANCE, HDR_SCALE, ETC_CHANNEL_SWIZZLE, VIEW_TRANSFORMS, SOFT_PARTICLES,
                                  VIEWPORTLOOKUPSCALE, REFRACTION};

EffectDefines With(EffectDefines defines, std::initializer_list<EffectDefine> more)
{
    for (EffectDefine define : more) {
        defines.Set(define);
    }
    return defines;
}

const std::vector<DrawableSet>& DrawableSets()
{
    static const std::vector<DrawableSet> s_sets = {
        {"billboard main pass", ShaderType::BILLBOARD, BILLBOARD_MAIN},
        {"billboard, KS7 material", ShaderType::BILLBOARD, With(BILLBOARD_MAIN, {KS7_MATERIAL})},
        {"billboard, animated", ShaderType::BILLBOARD, With(BILLBOARD_MAIN, {ANIMATION_VERTEX, ANIMATION_BILLBOARD})},
        {"billboard, animated HSL colour, low precision", ShaderType::BILLBOARD,
         With(BILLBOARD_MAIN, {ANIMATION_VERTEX, ANIMATION_BILLBOARD, ANIMATION_COLOUR_HSL, LOW_PRECISION})},
        {"billboard, RGB colour labels, no scattering", ShaderType::BILLBOARD,
         EffectDefines{VIEW_TRANSFORMS, FOG_DISTANCE, ANIMATION_COLOUR_RGB}},
        {"billboard, fog off", ShaderType::BILLBOARD, EffectDefines{VIEW_TRANSFORMS, ETC_CHANNEL_SWIZZLE}},
        {"terrain shadow pass", ShaderType::TERRAIN_SHADOW, EffectDefines{VIEW_TRANSFORMS}},
        {"terrain reflection pass", ShaderType::TERRAIN, TERRAIN_REQUIRED},
        {"terrain reflection pass, atlas and viewport map", ShaderType::TERRAIN,
         With(TERRAIN_REQUIRED, {TEXTURE_ATLAS, VIEWPORTMAP})},
        {"terrain depth pass", ShaderType::TERRAIN_DEPTH, EffectDefines{VIEW_TRANSFORMS}},
        {"terrain depth pass, atlas", ShaderType::TERRAIN_DEPTH, EffectDefines{VIEW_TRANSFORMS, TEXTURE_ATLAS}},
        {"terrain main pass", ShaderType::TERRAIN,
         With(TERRAIN_REQUIRED, {TEXTURE_ATLAS, VIEWPORTMAP, LIGHT_SCATTERING, POINT_LIGHTING, SUNLIGHT_SHADOWS, HDR_SCALE})},
        {"terrain main pass, deferred shadows", ShaderType::TERRAIN,
         With(TERRAIN_REQUIRED, {TEXTURE_ATLAS, LIGHT_SCATTERING, SUNLIGHT_SHADOWS, DEFERRED_SHADOWS})},
        {"terrain main pass, point-light shadows", ShaderType::TERRAIN,
         With(TERRAIN_REQUIRED, {TEXTURE_ATLAS, POINT_LIGHTING, POINT_LIGHT_SHADOWS})},
        {"terrain minimap pass", ShaderType::TERRAIN, With(TERRAIN_REQUIRED, {TEXTURE_ATLAS})},
        {"particle shadow pass", ShaderType::PARTICLE_SHADOW, EffectDefines{VIEW_TRANSFORMS}},
        {"particle reflection pass", ShaderType::PARTICLE, PARTICLE_REFLECTION},
        {"particle main pass", ShaderType::PARTICLE, PARTICLE_MAIN},
        {"particle main pass, hard particles", ShaderType::PARTICLE,
         PARTICLE_MAIN.Without(EffectDefines{SOFT_PARTICLES})},
        {"particle main pass, viewport map hides the atmosphere", ShaderType::PARTICLE,
         PARTICLE_MAIN.Without(EffectDefines{LIGHT_SCATTERING, FOG_DISTANCE})},
    };
    return s_sets;
}

std::string DefineNames(const EffectDefines& defines)
{
    std::string names;
    for (uint32_t bit = defines.FindFirst(); bit != EffectDefines::NONE; bit = defines.FindNext(bit)) {
        names += names.empty() ? "" : " ";
        names += EffectDefines::GetName(bit);
    }
    return names;
}

class SceneGeneratorsCompileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_fixture.m_initialised);
        m_fixture.Context().Lock();
        RegisterBillboardTerrainParticleGenerators(m_registry,
                                                   std::make_unique<zun::graphics::testing::TestTerrainVertexStage>());
    }
    void TearDown() override { m_fixture.Context().Unlock(); }

    // Compiles one stage without stopping on an error; every message of
    // the driver fails the test.
    bool Compiles(const std::string& text, uint32_t stage)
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

    // Both stages of `type` for `defines` compile, and link into a ready
    // program.
    void ExpectProgram(ShaderType type, const EffectDefines& defines, const std::string& what)
    {
        SCOPED_TRACE(what + ": " + DefineNames(defines));
        ASSERT_TRUE(m_registry.Accepts(type, defines));
        const std::string vertex = m_registry.GetVertexGenerator(type)->Generate(m_effects, defines);
        const std::string pixel = m_registry.GetPixelGenerator(type)->Generate(m_effects, defines);
        ASSERT_TRUE(Compiles(vertex, SHADER_STAGE_VERTEX)) << ShaderUtils::NumberLines(vertex.c_str()).c_str();
        ASSERT_TRUE(Compiles(pixel, SHADER_STAGE_PIXEL)) << ShaderUtils::NumberLines(pixel.c_str()).c_str();
        const TypeDeclaration& declaration = FindType(type);
        RenderWarningsRecorder::Messages().clear();
        ShaderProgram program(declaration.m_name);
        EXPECT_TRUE(program.Create(vertex.c_str(), pixel.c_str(), declaration.m_pElements, declaration.m_count, 0));
        EXPECT_TRUE(program.IsReady());
        for (const std::string& message : RenderWarningsRecorder::Messages()) {
            ADD_FAILURE() << message;
        }
        ++m_programs;
    }

    RenderFixture m_fixture;
    RenderWarningsRecorder m_warnings;
    EffectManager m_effects;
    ShaderGeneratorRegistry m_registry;
    uint32_t m_programs = 0;
};

TEST_F(SceneGeneratorsCompileTest, EveryTypeCompilesWithRequiredEachOptionalAndAllOptionalDefines)
{
    for (const TypeDeclaration& entry : TYPES) {
        SCOPED_TRACE(entry.m_name);
        const EffectDefines required = m_registry.GetRequiredDefines(entry.m_type);
        const EffectDefines accepted = m_registry.GetAcceptedDefines(entry.m_type);
        ExpectProgram(entry.m_type, required, "required");
        const EffectDefines optional = accepted.Without(required);
        for (uint32_t bit = optional.FindFirst(); bit != EffectDefines::NONE; bit = optional.FindNext(bit)) {
            EffectDefines defines = required;
            defines.Set(bit);
            ExpectProgram(entry.m_type, defines, std::string("with ") + EffectDefines::GetName(bit));
        }
        ExpectProgram(entry.m_type, accepted, "every optional define");
    }
    EXPECT_GT(m_programs, 100u);
}

TEST_F(SceneGeneratorsCompileTest, TheDrawablesDefineSetsCompile)
{
    const bool comparisonSamplers = ShaderSnippetCaps::FromDevice().UsesPCF();
    for (const DrawableSet& entry : DrawableSets()) {
        if (entry.m_defines.Test(POINT_LIGHT_SHADOWS) && !comparisonSamplers) {
            // Refused at set-up on this device: the terrain's pixel stage
            // takes no point-light shadows here.
            EXPECT_FALSE(m_registry.Accepts(entry.m_type, entry.m_defines)) << entry.m_drawable;
            EXPECT_TRUE(m_registry.Accepts(entry.m_type, entry.m_defines.Without(EffectDefines{POINT_LIGHT_SHADOWS})))
                << entry.m_drawable;
            ExpectProgram(entry.m_type, entry.m_defines.Without(EffectDefines{POINT_LIGHT_SHADOWS}), entry.m_drawable);
            continue;
        }
        ExpectProgram(entry.m_type, entry.m_defines, entry.m_drawable);
    }
}

TEST_F(SceneGeneratorsCompileTest, TheShadowPassesCompileForPackedDepthAndDepthClampToo)
{
    // The device's own capabilities pick one form of each shadow stage;
    // the other forms must compile here as well.
    for (bool flag : {false, true}) {
        RenderDeviceCaps caps = RenderDevice::Instance().GetDeviceCaps();
        caps.m_DepthTextures = flag;
        caps.m_DepthClamp = flag;
        const EffectDefines defines{VIEW_TRANSFORMS};
        const std::string stages[][2] = {
            {TerrainShadowVertexGenerator(caps).Generate(m_effects, defines),
             TerrainShadowPixelGenerator(caps).Generate(m_effects, defines)},
            {ParticleShadowVertexGenerator(caps).Generate(m_effects, defines),
             ParticleShadowPixelGenerator(caps).Generate(m_effects, With(defines, {KS7_MATERIAL}))},
        };
        for (const auto& pair : stages) {
            SCOPED_TRACE(flag ? "depth textures, depth clamp" : "packed depth, near-plane clamp");
            EXPECT_TRUE(Compiles(pair[0], SHADER_STAGE_VERTEX)) << ShaderUtils::NumberLines(pair[0].c_str()).c_str();
            EXPECT_TRUE(Compiles(pair[1], SHADER_STAGE_PIXEL)) << ShaderUtils::NumberLines(pair[1].c_str()).c_str();
        }
    }
}

} // namespace scene_generators_compile_test
