// Every type of the coloured geometry, water, 2D, sky box, full-screen,
// environment probe, cube-map blend, shadow cascade index, deferred shadow
// and depth packing generators, and the terrain's vertex stage, compile and
// link on the headless driver (which reads generated texts as GLSL ES 1.00):
// with the type's required defines, with each optional define the device
// allows, with all of them, and with the define sets the terrain, water and
// sky box drawables ask for. Every driver error fails the test.

#include "libs/graphics/kestrel7/effects/EffectManager.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderGeneratorRegistry.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/CubeMapBlendPixelGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/CubeMapBlendVertexGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/SkyBoxPixelGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/SkyBoxVertexGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/TerrainVertexGenerator.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/UtilityShaderGenerators.h"
#include "libs/hal/render/RenderStateValues.h"
#include "libs/hal/render/ShaderProgram.h"
#include "libs/hal/render/ShaderUtils.h"
#include "libs/hal/render/tests/RenderFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zun;
using namespace zun::graphics;
using namespace zun::render_testing;
using enum zun::graphics::EffectDefine;

constexpr VertexElementDesc Element(const char* pName, uint32_t format, uint32_t usage, uint32_t hash)
{
    return {0, pName, format, 0, usage, 0, hash};
}

const std::vector<VertexElementDesc> COLOURED_GEOMETRY_VERTEX = {
    Element("aVertexPosition", SHADER_INPUT_FORMAT_FLOAT3, VERTEX_USAGE_POSITION, 1),
    Element("aVertexColour", SHADER_INPUT_FORMAT_FLOAT4, VERTEX_USAGE_COLOUR, 2)};
const std::vector<VertexElementDesc> SPRITE_VERTEX = {
    Element("aVertexPosition2D", SHADER_INPUT_FORMAT_FLOAT2, VERTEX_USAGE_POSITION, 1),
    Element("aVertexColour", SHADER_INPUT_FORMAT_FLOAT4, VERTEX_USAGE_COLOUR, 2),
    Element("aTextureUV", SHADER_INPUT_FORMAT_FLOAT2, VERTEX_USAGE_TEXCOORD, 3),
    Element("aTextureUVAtlasMin", SHADER_INPUT_FORMAT_FLOAT2, VERTEX_USAGE_TEXCOORD, 4),
    Element("aTextureUVAtlasExtents", SHADER_INPUT_FORMAT_FLOAT2, VERTEX_USAGE_TEXCOORD, 5)};
const std::vector<VertexElementDesc> PROBE_VERTEX = {
    Element("aVertexPosition", SHADER_INPUT_FORMAT_FLOAT3, VERTEX_USAGE_POSITION, 1),
    Element("aVertexNormal", SHADER_INPUT_FORMAT_FLOAT3, VERTEX_USAGE_NORMAL, 2)};
const std::vector<VertexElementDesc> WATER_VERTEX = {
    Element("aWaterPosition_Depth", SHADER_INPUT_FORMAT_FLOAT4, VERTEX_USAGE_POSITION, 1),
    Element("aWaterFlow", SHADER_INPUT_FORMAT_FLOAT4, VERTEX_USAGE_TEXCOORD, 2)};
const std::vector<VertexElementDesc> SKY_VERTEX = {
    Element("aVertexPosition2D", SHADER_INPUT_FORMAT_FLOAT2, VERTEX_USAGE_POSITION, 1),
    Element("aVertexNormal", SHADER_INPUT_FORMAT_FLOAT3, VERTEX_USAGE_NORMAL, 2),
    Element("aScatteringViewDirection", SHADER_INPUT_FORMAT_FLOAT3, VERTEX_USAGE_TEXCOORD, 3)};
const std::vector<VertexElementDesc> QUAD_2D_VERTEX = {
    Element("aVertexPosition2D", SHADER_INPUT_FORMAT_FLOAT2, VERTEX_USAGE_POSITION, 1),
    Element("aTextureUV", SHADER_INPUT_FORMAT_FLOAT2, VERTEX_USAGE_TEXCOORD, 2)};
const std::vector<VertexElementDesc> SCREEN_VERTEX = {
    Element("aVertexPosition", SHADER_INPUT_FORMAT_FLOAT3, VERTEX_USAGE_POSITION, 1),
    Element("aTextureUV", SHADER_INPUT_FORMAT_FLOAT2, VERTEX_USAGE_TEXCOORD, 2)};
const std::vector<VertexElementDesc> CUBE_BLEND_VERTEX = {
    Element("aPos", SHADER_INPUT_FORMAT_FLOAT3, VERTEX_USAGE_POSITION, 1),
    Element("aTexCoord", SHADER_INPUT_FORMAT_FLOAT2, VERTEX_USAGE_TEXCOORD, 2)};
const std::vector<VertexElementDesc> POSITION_VERTEX = {
    Element("aVertexPosition", SHADER_INPUT_FORMAT_FLOAT3, VERTEX_USAGE_POSITION, 1)};

struct TypeCase {
    ShaderType m_type;
    const std::vector<VertexElementDesc>* m_pDeclaration;
};

const TypeCase TYPE_CASES[] = {
    {ShaderType::COLOURED_GEOMETRY, &COLOURED_GEOMETRY_VERTEX},
    {ShaderType::WATER, &WATER_VERTEX},
    {ShaderType::SPRITE_2D, &SPRITE_VERTEX},
    {ShaderType::COLOUR_2D, &SPRITE_VERTEX},
    {ShaderType::SKY_BOX, &SKY_VERTEX},
    {ShaderType::TEXTURE_2D, &QUAD_2D_VERTEX},
    {ShaderType::SCREEN_BLUR, &SCREEN_VERTEX},
    {ShaderType::SCREEN_PASS_18, &SCREEN_VERTEX},
    {ShaderType::SCREEN_PASS_19, &SCREEN_VERTEX},
    {ShaderType::ENVIRONMENT_PROBE, &PROBE_VERTEX},
    {ShaderType::CUBE_MAP_BLEND, &CUBE_BLEND_VERTEX},
    {ShaderType::SHADOW_CASCADE_INDEX, &POSITION_VERTEX},
    {ShaderType::DEFERRED_SHADOWS, &SCREEN_VERTEX},
    {ShaderType::DEPTH_PACK, &SCREEN_VERTEX},
};

// The define sets the drawables ask of these types once the scene's enabled
// defines are applied to their slots' requests.
struct DrawableCase {
    const char* m_name;
    ShaderType m_type;
    EffectDefines m_defines;
};

const DrawableCase DRAWABLE_CASES[] = {
    // Water patches: the main set-up (environment map unless a planar
    // reflection replaces it; flow and foam maps when loaded; no sunlight
    // shadows, no diffuse maps), then the minimap's unchanged mask.
    {"water, environment map, flow and foam maps", ShaderType::WATER,
     {VIEW_TRANSFORMS, WATER_PARAMETERS, GLOBAL_ENVIRONMENTMAPPING, WATER_NORMAL_MAPS, WATER_FOAM_MAP}},
    {"water, planar reflection, flow maps", ShaderType::WATER,
     {VIEW_TRANSFORMS, WATER_PARAMETERS, REFLECTION, WATER_NORMAL_MAPS}},
    {"water, refraction pass with sunlight, scattering and fog", ShaderType::WATER,
     {VIEW_TRANSFORMS, WATER_PARAMETERS, REFRACTION, SUNLIGHT_DIRECT_LIGHTING, LIGHT_SCATTERING, FOG_DISTANCE,
      GLOBAL_ENVIRONMENTMAPPING, WATER_NORMAL_MAPS, WATER_FOAM_MAP, SPECULAR_LIGHTING}},
    {"water, reflection and refraction with extinction and clipping", ShaderType::WATER,
     {VIEW_TRANSFORMS, WATER_PARAMETERS, REFLECTION, REFRACTION, WATER_EXTINCTION, CLIP_PLANE, CLIP_PLANE_CLAMP,
      FOG_DISTANCE}},
    {"water, minimap", ShaderType::WATER, {VIEW_TRANSFORMS, WATER_PARAMETERS}},
    // The sky box asks for sunlight (following the scene's scattering),
    // scattering, sky scattering, fog and the transition.
    {"sky box, everything it asks", ShaderType::SKY_BOX,
     {SUNLIGHT_DIRECT_LIGHTING, LIGHT_SCATTERING, SKYBOX_LIGHT_SCATTERING, FOG_DISTANCE, SKYBOX_TRANSITION}},
    {"sky box, scattering without sky scattering", ShaderType::SKY_BOX,
     {SUNLIGHT_DIRECT_LIGHTING, LIGHT_SCATTERING, FOG_DISTANCE}},
    {"sky box, scattering without sunlight", ShaderType::SKY_BOX,
     {LIGHT_SCATTERING, SKYBOX_LIGHT_SCATTERING, FOG_DISTANCE, SKYBOX_TRANSITION}},
    {"sky box, fog only", ShaderType::SKY_BOX, {FOG_DISTANCE}},
    {"sky box, transition only", ShaderType::SKY_BOX, {SKYBOX_TRANSITION}},
    {"sky box, scattering without fog", ShaderType::SKY_BOX,
     {SUNLIGHT_DIRECT_LIGHTING, LIGHT_SCATTERING, SKYBOX_LIGHT_SCATTERING}},
};

// The terrain patch's requests by pass (the vertex stage is compiled; its
// pixel stage is another generator's).
const DrawableCase TERRAIN_CASES[] = {
    {"terrain, colour pass", ShaderType::TERRAIN, {VIEW_TRANSFORMS, VERTEX_COLOUR, SUNLIGHT_DIRECT_LIGHTING, TEXTURE_ATLAS,
                                                   VIEWPORTMAP}},
    {"terrain, main pass", ShaderType::TERRAIN,
     {VIEW_TRANSFORMS, VERTEX_COLOUR, SUNLIGHT_DIRECT_LIGHTING, TEXTURE_ATLAS, VIEWPORTMAP, LIGHT_SCATTERING,
      POINT_LIGHTING, SUNLIGHT_SHADOWS, DEFERRED_SHADOWS, POINT_LIGHT_SHADOWS, HDR_SCALE}},
    {"terrain, main pass without atlas, irradiance", ShaderType::TERRAIN,
     {VIEW_TRANSFORMS, VERTEX_COLOUR, SUNLIGHT_DIRECT_LIGHTING, IRRADIANCE_LIGHTING, LIGHT_SCATTERING, FOG_DISTANCE}},
    {"terrain, minimap pass", ShaderType::TERRAIN, {VIEW_TRANSFORMS, VERTEX_COLOUR, SUNLIGHT_DIRECT_LIGHTING,
                                                    TEXTURE_ATLAS}},
    {"terrain, without sunlight", ShaderType::TERRAIN, {VIEW_TRANSFORMS, VERTEX_COLOUR}},
};

// The request sets worth compiling for generators with `required` and
// `optional` defines: the required ones, each optional one added, all of
// them.
std::vector<EffectDefines> RequestSets(const EffectDefines& required, const EffectDefines& optional)
{
    std::vector<EffectDefines> sets{required};
    for (uint32_t bit = optional.FindFirst(); bit < EffectDefines::COUNT; bit = optional.FindNext(bit)) {
        EffectDefines request = required;
        request.Set(bit);
        sets.push_back(request);
    }
    sets.push_back(required | optional);
    return sets;
}

class UtilityGeneratorCompileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_fixture.m_initialised);
        m_fixture.Context().Lock();
        // The generators read the device's capabilities when they are made.
        RegisterUtilityShaderGenerators(m_registry);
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

    // Generates, compiles and links both stages of `type` for `defines`.
    void ExpectProgram(ShaderType type, const EffectDefines& defines, const std::vector<VertexElementDesc>& declaration)
    {
        ASSERT_TRUE(m_registry.Accepts(type, defines));
        ExpectProgram(*m_registry.GetVertexGenerator(type), *m_registry.GetPixelGenerator(type), defines, declaration);
    }

    void ExpectProgram(const ShaderGenerator& vertexGenerator, const ShaderGenerator& pixelGenerator,
                       const EffectDefines& defines, const std::vector<VertexElementDesc>& declaration)
    {
        const std::string vertex = vertexGenerator.Generate(m_effects, defines);
        const std::string pixel = pixelGenerator.Generate(m_effects, defines);
        ASSERT_TRUE(Compiles(vertex, SHADER_STAGE_VERTEX)) << ShaderUtils::NumberLines(vertex.c_str()).c_str();
        ASSERT_TRUE(Compiles(pixel, SHADER_STAGE_PIXEL)) << ShaderUtils::NumberLines(pixel.c_str()).c_str();
        RenderWarningsRecorder::Messages().clear();
        ShaderProgram program("generated");
        EXPECT_TRUE(program.Create(vertex.c_str(), pixel.c_str(), declaration.data(),
                                   static_cast<uint32_t>(declaration.size()), SHADER_COMPILE_THREADED_ASYNC));
        EXPECT_TRUE(program.IsReady());
        for (const std::string& message : RenderWarningsRecorder::Messages()) {
            ADD_FAILURE() << message;
        }
    }

    static std::string DefineNames(const EffectDefines& defines)
    {
        vmk::string section;
        EffectManager::WriteEffectDefines(defines, section);
        return section.c_str();
    }

    RenderFixture m_fixture;
    RenderWarningsRecorder m_warnings;
    EffectManager m_effects;
    ShaderGeneratorRegistry m_registry;
};

TEST_F(UtilityGeneratorCompileTest, EveryTypeLinksWithItsRequiredAndEachAllowedOptionalDefine)
{
    for (const TypeCase& entry : TYPE_CASES) {
        const ShaderGenerator* pVertex = m_registry.GetVertexGenerator(entry.m_type);
        const ShaderGenerator* pPixel = m_registry.GetPixelGenerator(entry.m_type);
        ASSERT_NE(pVertex, nullptr) << ToIndex(entry.m_type);
        const EffectDefines required = pVertex->GetRequiredDefines() | pPixel->GetRequiredDefines();
        const EffectDefines optional = (pVertex->GetOptionalDefines() | pPixel->GetOptionalDefines()).Without(required);
        for (const EffectDefines& defines : RequestSets(required, optional)) {
            SCOPED_TRACE("type " + std::to_string(ToIndex(entry.m_type)) + ":" + DefineNames(defines));
            ExpectProgram(entry.m_type, defines, *entry.m_pDeclaration);
            if (HasFatalFailure()) {
                return;
            }
        }
    }
}

TEST_F(UtilityGeneratorCompileTest, TheDrawablesDefineSetsLink)
{
    for (const DrawableCase& entry : DRAWABLE_CASES) {
        SCOPED_TRACE(entry.m_name);
        ExpectProgram(entry.m_type, entry.m_defines, entry.m_type == ShaderType::WATER ? WATER_VERTEX : SKY_VERTEX);
        if (HasFatalFailure()) {
            return;
        }
    }
}

TEST_F(UtilityGeneratorCompileTest, TheTerrainVertexStageCompilesForEachDefineAndTheTerrainsSets)
{
    const TerrainVertexGenerator generator;
    std::vector<std::pair<std::string, EffectDefines>> requests;
    for (const EffectDefines& defines :
         RequestSets(generator.GetRequiredDefines(), generator.GetOptionalDefines())) {
        requests.emplace_back(DefineNames(defines), defines);
    }
    for (const DrawableCase& entry : TERRAIN_CASES) {
        requests.emplace_back(entry.m_name, entry.m_defines);
    }
    for (const auto& [name, defines] : requests) {
        SCOPED_TRACE(name);
        const std::string vertex = generator.Generate(m_effects, defines);
        ASSERT_TRUE(Compiles(vertex, SHADER_STAGE_VERTEX)) << ShaderUtils::NumberLines(vertex.c_str()).c_str();
    }
}

TEST_F(UtilityGeneratorCompileTest, CubeTextsLinkWithAndWithoutSRGBTextures)
{
    // The cube-texture snippet and the cube-map blend follow the device's
    // sRGB capability: both forms must be valid.
    RenderDeviceCaps caps = m_fixture.m_device->GetDeviceCaps();
    const EffectDefines skyDefines{SUNLIGHT_DIRECT_LIGHTING, LIGHT_SCATTERING, SKYBOX_LIGHT_SCATTERING, FOG_DISTANCE,
                                   SKYBOX_TRANSITION};
    for (bool srgb : {false, true}) {
        SCOPED_TRACE(srgb ? "sRGB textures" : "decoded in the shader");
        caps.m_SRGBTextures = srgb;
        ExpectProgram(CubeMapBlendVertexGenerator(), CubeMapBlendPixelGenerator(caps), {}, CUBE_BLEND_VERTEX);
        ExpectProgram(SkyBoxVertexGenerator(), SkyBoxPixelGenerator(caps), skyDefines, SKY_VERTEX);
    }
}

TEST_F(UtilityGeneratorCompileTest, TheHeadlessDriverRefusesWhatNeedsGLSLES3)
{
    // It reads generated texts as GLSL ES 1.00: no integer samplers, image
    // loads or multisample reads.
    EXPECT_FALSE(m_registry.Accepts(ShaderType::WATER, {VIEW_TRANSFORMS, WATER_PARAMETERS, CAUSTICS_STENCIL}));
    EXPECT_FALSE(m_registry.Accepts(ShaderType::WATER, {VIEW_TRANSFORMS, WATER_PARAMETERS, CAUSTICS_COMPUTE}));
    EXPECT_FALSE(m_registry.Accepts(ShaderType::DEPTH_PACK, {MSAA}));
    EXPECT_TRUE(m_registry.Accepts(ShaderType::DEPTH_PACK, {VIEWPORTLOOKUPSCALE}));
}

} // namespace
