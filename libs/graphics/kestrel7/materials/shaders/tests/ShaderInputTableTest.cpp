// The shader input table: hashes against an FNV-1 written here, the table's
// layout, and what a program does with inputs it declares or lacks.

#include "libs/graphics/kestrel7/materials/shaders/ShaderInputTable.h"
#include "libs/hal/render/RenderStateValues.h"
#include "libs/hal/render/ShaderProgram.h"
#include "libs/hal/render/ShaderUtils.h"
#include "libs/hal/render/tests/RenderFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

using namespace zun;
using namespace zun::graphics;

uint32_t ReferenceFnv1(const std::string& text)
{
    uint32_t hash = 2166136261u;
    for (unsigned char byte : text) {
        hash = static_cast<uint32_t>(static_cast<uint64_t>(hash) * 16777619u);
        hash ^= byte;
    }
    return hash;
}

TEST(ShaderInputTableTest, HashesAreFnv1OfTheNames)
{
    EXPECT_EQ(ReferenceFnv1("uModelMatrix"), 0xa0704aeau);
    const ShaderInputDesc& model = ShaderInputTable::Get(ShaderInputId::uModelMatrix);
    EXPECT_STREQ(model.m_Name, "uModelMatrix");
    EXPECT_EQ(model.m_NameHash, 0xa0704aeau);
    for (const ShaderInputDesc& desc : ShaderInputTable::GetAll()) {
        SCOPED_TRACE(desc.m_Name);
        EXPECT_EQ(desc.m_NameHash, ReferenceFnv1(desc.m_Name));
        EXPECT_EQ(desc.GetConstantName().GetHash(), ShaderConstantName::Hash(desc.m_Name));
        EXPECT_STREQ(desc.GetConstantName().GetString(), desc.m_Name);
    }
}

TEST(ShaderInputTableTest, UniformsThenAttributesAndSharedNames)
{
    const auto all = ShaderInputTable::GetAll();
    ASSERT_EQ(all.size(), 227u);
    std::map<std::string, std::set<std::pair<uint32_t, uint8_t>>> formatsByName;
    for (uint32_t i = 0; i < all.size(); ++i) {
        const ShaderInputDesc& desc = all[i];
        SCOPED_TRACE(desc.m_Name);
        const bool uniform = i < ShaderInputTable::UNIFORM_COUNT;
        EXPECT_EQ(desc.m_Name[0] == 'u' || desc.m_Name[0] == 's', uniform);
        if (uniform) {
            EXPECT_EQ(desc.m_UsageSemantic, 14u);
            EXPECT_EQ(desc.m_Normalised, 0u);
        }
        EXPECT_TRUE(formatsByName[desc.m_Name].emplace(desc.m_Format, desc.m_Normalised).second)
            << "one descriptor per name and format";
    }
    EXPECT_EQ(formatsByName.at("aVertexPosition").size(), 5u);
    EXPECT_EQ(formatsByName.at("aDummy3").size(), 2u);

    // The two "uZBufferParams": ninth entry as vec3, one more as vec4, one hash.
    const ShaderInputDesc& zb3 = ShaderInputTable::Get(ShaderInputId::uZBufferParams_Float3);
    const ShaderInputDesc& zb4 = ShaderInputTable::Get(ShaderInputId::uZBufferParams_Float4);
    EXPECT_EQ(&zb3, &all[18]);
    EXPECT_EQ(zb3.m_Format, uint32_t{SHADER_INPUT_FORMAT_FLOAT3});
    EXPECT_EQ(zb4.m_Format, uint32_t{SHADER_INPUT_FORMAT_FLOAT4});
    EXPECT_EQ(zb3.m_NameHash, zb4.m_NameHash);
    EXPECT_EQ(zb3.GetConstantName().GetHash(), zb4.GetConstantName().GetHash());

    struct Row {
        ShaderInputId m_id;
        const char* m_name;
        uint32_t m_format;
        uint8_t m_normalised;
        uint32_t m_usage;
    };
    const Row rows[] = {
        {ShaderInputId::uAlphaTestThreshold, "uAlphaTestThreshold", 0, 0, 14},
        {ShaderInputId::uWaterRotMatrix, "uWaterRotMatrix", 28, 0, 14},
        {ShaderInputId::sHalfResDepthTex, "sHalfResDepthTex", 9, 0, 14},
        {ShaderInputId::uStippleTransparencyClipFarParams, "uStippleTransparencyClipFarParams", 1, 0, 14},
        {ShaderInputId::aVertexPosition2D_Short2, "aVertexPosition2D", 14, 0, 0},
        {ShaderInputId::aVertexNormal_Short3N, "aVertexNormal", 15, 1, 3},
        {ShaderInputId::aVertexTangent, "aVertexTangent", 8, 1, 6},
        {ShaderInputId::aVertexColour, "aVertexColour", 12, 1, 10},
        {ShaderInputId::aTextureUV_Half2, "aTextureUV", 26, 0, 5},
        {ShaderInputId::aDummy3_UByte1, "aDummy3", 9, 0, 15},
    };
    for (const Row& row : rows) {
        const ShaderInputDesc& desc = ShaderInputTable::Get(row.m_id);
        SCOPED_TRACE(row.m_name);
        EXPECT_STREQ(desc.m_Name, row.m_name);
        EXPECT_EQ(desc.m_Format, row.m_format);
        EXPECT_EQ(desc.m_Normalised, row.m_normalised);
        EXPECT_EQ(desc.m_UsageSemantic, row.m_usage);
    }
    EXPECT_EQ(&ShaderInputTable::Get(ShaderInputId::aDummy3_UByte1), &all[226]);

    const VertexElementDesc element = ShaderInputTable::Get(ShaderInputId::aVertexNormal_Short3N).MakeVertexElement(1);
    EXPECT_EQ(element.m_Stream, 1);
    EXPECT_STREQ(element.m_Name, "aVertexNormal");
    EXPECT_EQ(element.m_Format, uint32_t{SHADER_INPUT_FORMAT_SHORT3});
    EXPECT_EQ(element.m_Normalised, 1u);
    EXPECT_EQ(element.m_NameHash, ReferenceFnv1("aVertexNormal"));
}

// Built before any code runs: a static initialiser of this unit already
// reads the table filled.
const uint32_t g_hashSeenAtStartUp = ShaderInputTable::Get(ShaderInputId::uModelMatrix).m_NameHash;

TEST(ShaderInputTableTest, TableIsFilledBeforeStaticInitialisers)
{
    EXPECT_EQ(g_hashSeenAtStartUp, 0xa0704aeau);
}

class ShaderInputProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_fixture.m_initialised);
        m_fixture.Context().Lock();
    }
    void TearDown() override { m_fixture.Context().Unlock(); }

    render_testing::RenderFixture m_fixture;
};

TEST_F(ShaderInputProgramTest, UndeclaredUniformIsIgnoredAndSharedNamesShareALocation)
{
    const VertexElementDesc elements[] = {
        ShaderInputTable::Get(ShaderInputId::aVertexPosition_Float3).MakeVertexElement(0),
    };
    const std::string vertex = std::string(ShaderUtils::WriteShaderPreamble(SHADER_STAGE_VERTEX, {}).c_str()) +
                               "attribute vec3 aVertexPosition;\n"
                               "uniform vec4 uZBufferParams;\n"
                               "void main() { gl_Position = vec4(aVertexPosition, 1.0) * uZBufferParams; }\n";
    const std::string pixel = std::string(ShaderUtils::WriteShaderPreamble(SHADER_STAGE_PIXEL, {}).c_str()) +
                              "void main() { gl_FragColor = vec4(1.0); }\n";
    ShaderProgram program("inputs");
    ASSERT_TRUE(program.Create(vertex.c_str(), pixel.c_str(), elements, 1, 0));
    ASSERT_TRUE(program.IsReady());

    const ShaderInputDesc& tint = ShaderInputTable::Get(ShaderInputId::uTint);
    EXPECT_EQ(program.GetUniformLocation(tint.GetConstantName()), -1);
    const float values[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    program.SetVector4(tint.GetConstantName(), values);
    EXPECT_EQ(program.GetStateCache().GetBlockCount(), 0u) << "nothing set for a uniform the program lacks";

    const ShaderInputDesc& zb3 = ShaderInputTable::Get(ShaderInputId::uZBufferParams_Float3);
    const ShaderInputDesc& zb4 = ShaderInputTable::Get(ShaderInputId::uZBufferParams_Float4);
    const int32_t location = program.GetUniformLocation(zb4.GetConstantName());
    EXPECT_GE(location, 0);
    EXPECT_EQ(program.GetUniformLocation(zb3.GetConstantName()), location);
    program.SetVector4(zb4.GetConstantName(), values);
    EXPECT_EQ(program.GetStateCache().GetBlockCount(), 1u);
}

} // namespace
