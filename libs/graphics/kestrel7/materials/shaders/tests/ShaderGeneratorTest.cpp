// Source assembly: the order of a stage's opening sections, the mask on the
// effect defines, the preamble precisions against the device's floors, and
// the registry's ownership and request checks.

#include "libs/graphics/kestrel7/effects/EffectManager.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderGeneratorRegistry.h"
#include "libs/graphics/kestrel7/materials/shaders/tests/TestShaderGenerators.h"
#include "libs/hal/render/RenderDevice.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace zun;
using namespace zun::graphics;
using namespace zun::graphics::testing;

class ShaderGeneratorTest : public ::testing::Test {
protected:
    ShaderGeneratorTest()
    {
        m_device.EditDeviceCaps().m_GLSLVerMajor = 1;
        m_device.EditDeviceCaps().m_GLSLVerMinor = 10;
    }

    RenderDevice m_device;
    EffectManager m_effects;
    FlatVertexGenerator m_vertex;
    FlatPixelGenerator m_pixel;
};

std::string Preamble(uint32_t stage, const ShaderPrecisions& precisions)
{
    return ShaderUtils::WriteShaderPreamble(stage, precisions).c_str();
}

std::string MandatoryFragments()
{
    ShaderSourceStream stream(SHADER_STAGE_PIXEL);
    stream.WriteMandatoryFragments();
    return stream.GetText();
}

std::string DefinesSection(const EffectDefines& defines)
{
    vmk::string section;
    EffectManager::WriteEffectDefines(defines, section);
    return section.c_str();
}

TEST_F(ShaderGeneratorTest, AStageOpensWithPreambleMaskedDefinesAndMandatoryFragments)
{
    // DEBUG_WIREFRAME and TINT are outside the vertex generator's sets.
    const EffectDefines request{EffectDefine::DEBUG_WIREFRAME, EffectDefine::VIEW_TRANSFORMS,
                                EffectDefine::VERTEX_COLOUR, EffectDefine::TINT};
    const std::string vertex = m_vertex.Generate(m_effects, request);
    const std::string opening = Preamble(SHADER_STAGE_VERTEX, ShaderGenerator::VERTEX_PRECISIONS) +
                                DefinesSection({EffectDefine::VIEW_TRANSFORMS, EffectDefine::VERTEX_COLOUR}) +
                                MandatoryFragments();
    ASSERT_EQ(vertex.substr(0, opening.size()), opening);
    EXPECT_EQ(vertex.find("DEBUG_WIREFRAME"), std::string::npos);
    EXPECT_EQ(vertex.find("#define TINT"), std::string::npos);

    const std::string pixel = m_pixel.Generate(m_effects, request);
    EXPECT_NE(pixel.find("#define VIEW_TRANSFORMS\n#define VERTEX_COLOUR\n#define TINT\n"), std::string::npos);
    EXPECT_EQ(pixel.find("DEBUG_WIREFRAME"), std::string::npos);
}

TEST_F(ShaderGeneratorTest, DefinesOutsideTheSetsNeverChangeTheText)
{
    const EffectDefines base{EffectDefine::VIEW_TRANSFORMS, EffectDefine::VERTEX_COLOUR};
    EffectDefines noisy = base;
    for (EffectDefine extra : {EffectDefine::DEBUG_ALBEDO, EffectDefine::SSAO, EffectDefine::DEBUG_TERRAIN_SPECULAR_MAX}) {
        noisy.Set(extra);
    }
    EXPECT_EQ(m_vertex.Generate(m_effects, base), m_vertex.Generate(m_effects, noisy));
    EXPECT_EQ(m_pixel.Generate(m_effects, base), m_pixel.Generate(m_effects, noisy));
    EXPECT_EQ(m_pixel.Generate(m_effects, base), m_pixel.Generate(m_effects, base)) << "the same text every time";
    EXPECT_NE(m_pixel.Generate(m_effects, base),
              m_pixel.Generate(m_effects, base | EffectDefines{EffectDefine::TINT}));
}

TEST_F(ShaderGeneratorTest, PreamblePrecisionsAreTheLargerOfRequestAndDeviceFloor)
{
    const std::string plain = m_pixel.Generate(m_effects, FLAT_REQUIRED);
    EXPECT_NE(plain.find("\n    precision mediump float;\n"), std::string::npos);
    EXPECT_EQ(plain.find("precision highp float;"), std::string::npos);
    // A device that demands highp floats in pixel stages.
    m_device.EditDeviceCaps().m_PixelPrecisionFloors[0] = RenderDeviceCaps::PRECISION_HIGH;
    const std::string demanding = m_pixel.Generate(m_effects, FLAT_REQUIRED);
    EXPECT_NE(demanding.find("\n    precision highp float;\n"), std::string::npos);
    EXPECT_NE(demanding.find("\nprecision mediump int;\n"), std::string::npos);
    // Vertex stages ask for highp floats and ints themselves.
    m_device.EditDeviceCaps().m_VertexPrecisionFloors = {0, 0, 0, 0, 0};
    const std::string vertex = m_vertex.Generate(m_effects, FLAT_REQUIRED);
    EXPECT_NE(vertex.find("\n    precision highp float;\n"), std::string::npos);
    EXPECT_NE(vertex.find("\nprecision highp int;\n"), std::string::npos);
    EXPECT_NE(vertex.find("\nprecision mediump sampler2D;\n"), std::string::npos);
}

TEST_F(ShaderGeneratorTest, RegistryChecksRequestsAgainstBothGenerators)
{
    ShaderGeneratorRegistry registry;
    EXPECT_FALSE(registry.IsRegistered(ShaderType::COLOURED_GEOMETRY));
    EXPECT_EQ(registry.GetVertexGenerator(ShaderType::COLOURED_GEOMETRY), nullptr);
    registry.Register(ShaderType::COLOURED_GEOMETRY, std::make_unique<FlatVertexGenerator>(),
                      std::make_unique<FlatPixelGenerator>());
    ASSERT_TRUE(registry.IsRegistered(ShaderType::COLOURED_GEOMETRY));
    EXPECT_NE(registry.GetVertexGenerator(ShaderType::COLOURED_GEOMETRY), nullptr);
    EXPECT_NE(registry.GetPixelGenerator(ShaderType::COLOURED_GEOMETRY),
              registry.GetVertexGenerator(ShaderType::COLOURED_GEOMETRY));
    EXPECT_EQ(registry.GetRequiredDefines(ShaderType::COLOURED_GEOMETRY), FLAT_REQUIRED);
    EXPECT_EQ(registry.GetAcceptedDefines(ShaderType::COLOURED_GEOMETRY),
              FLAT_REQUIRED | FLAT_VERTEX_OPTIONAL | FLAT_PIXEL_OPTIONAL);
    EXPECT_FALSE(registry.IsRegistered(ShaderType::TEXTURE_2D));
    EXPECT_FALSE(registry.IsRegistered(static_cast<ShaderType>(25)));

    const struct {
        const char* m_name;
        EffectDefines m_defines;
        bool m_accepted;
    } CASES[] = {
        {"required alone", FLAT_REQUIRED, true},
        {"every optional", FLAT_REQUIRED | FLAT_VERTEX_OPTIONAL | FLAT_PIXEL_OPTIONAL, true},
        {"missing the required", {EffectDefine::VERTEX_COLOUR}, false},
        {"a define no generator reacts to", {EffectDefine::VIEW_TRANSFORMS, EffectDefine::SSAO}, false},
        {"a bit past the last define", FLAT_REQUIRED | EffectDefines::FromWords(0, uint64_t{1} << 50), false},
    };
    for (const auto& entry : CASES) {
        EXPECT_EQ(registry.Accepts(ShaderType::COLOURED_GEOMETRY, entry.m_defines), entry.m_accepted) << entry.m_name;
    }
    EXPECT_FALSE(registry.Accepts(ShaderType::TEXTURE_2D, FLAT_REQUIRED)) << "no generators";
}

TEST_F(ShaderGeneratorTest, RegistryDestroysItsGeneratorsInReverseOrder)
{
    std::vector<std::string> destroyed;
    {
        ShaderGeneratorRegistry registry;
        registry.Register(ShaderType::MODEL_GEOMETRY, std::make_unique<FlatVertexGenerator>(&destroyed),
                          std::make_unique<FlatPixelGenerator>(&destroyed));
        registry.Register(ShaderType::DEPTH_PACK, std::make_unique<FlatVertexGenerator>(nullptr),
                          std::make_unique<FlatPixelGenerator>(&destroyed));
        EXPECT_TRUE(destroyed.empty());
    }
    EXPECT_EQ(destroyed, (std::vector<std::string>{"pixel", "pixel", "vertex"}));
}

using ShaderGeneratorDeathTest = ShaderGeneratorTest;

TEST_F(ShaderGeneratorDeathTest, RegistrationMistakesAreFatal)
{
    ShaderGeneratorRegistry registry;
    registry.Register(ShaderType::SKY_BOX, std::make_unique<FlatVertexGenerator>(),
                      std::make_unique<FlatPixelGenerator>());
    EXPECT_DEATH(registry.Register(ShaderType::SKY_BOX, std::make_unique<FlatVertexGenerator>(),
                                   std::make_unique<FlatPixelGenerator>()),
                 "registered twice");
    EXPECT_DEATH(registry.Register(static_cast<ShaderType>(25), std::make_unique<FlatVertexGenerator>(),
                                   std::make_unique<FlatPixelGenerator>()),
                 "no registry entry");
    EXPECT_DEATH(registry.Register(ShaderType::WATER, std::make_unique<FlatVertexGenerator>(), nullptr),
                 "needs both generators");
}

} // namespace
