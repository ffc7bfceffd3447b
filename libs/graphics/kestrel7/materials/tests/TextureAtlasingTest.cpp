// The per-draw bindings: the meta vector a draw sends for an atlas, the
// stipple cut-out declarations of the model-geometry programs, and the
// vertex-animation arrays an instance sends (read back from the program's
// uniform cache on the headless driver).

#include "libs/graphics/kestrel7/animation/AnimationState.h"
#include "libs/graphics/kestrel7/animation/VertexTransformData.h"
#include "libs/graphics/kestrel7/effects/EffectManager.h"
#include "libs/graphics/kestrel7/effects/textureatlasing/TextureAtlasing.h"
#include "libs/graphics/kestrel7/materials/shaders/Shader.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlas.h"
#include "libs/hal/render/ShaderUtils.h"
#include "libs/hal/render/VertexDeclaration.h"
#include "libs/hal/render/tests/RenderFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zun;
using namespace zun::graphics;

graphicutils::TextureAtlasDesc SquareDesc()
{
    graphicutils::TextureAtlasDesc desc;
    desc.m_values[graphicutils::TextureAtlasDesc::CELL_SIZE] = 64;
    desc.m_values[graphicutils::TextureAtlasDesc::CELLS_PER_SIDE] = 64;
    desc.m_values[graphicutils::TextureAtlasDesc::BORDER] = 4;
    desc.m_values[graphicutils::TextureAtlasDesc::BORDER_COMPRESSED] = 4;
    desc.m_values[graphicutils::TextureAtlasDesc::MIP_LIMIT] = 6;
    desc.m_values[graphicutils::TextureAtlasDesc::MIP_LIMIT_COMPRESSED] = 4;
    return desc;
}

TEST(TextureAtlasingTest, AtlasMetaTakesTheMipLimitOfTheAtlasKind)
{
    const TextureAtlas& plain =
        TextureAtlas::GetThreadTestAtlas(SquareDesc(), graphicutils::TextureAtlasUsage::USAGE_UNCOMPRESSED, false);
    const Vector4 meta = TextureAtlasing::GetAtlasMeta(plain);
    EXPECT_EQ(meta.x, 64.0f);
    EXPECT_EQ(meta.y, 64.0f);
    EXPECT_EQ(meta.z, 1.0f / 4096.0f);
    EXPECT_EQ(meta.w, 5.0f);

    const TextureAtlas& compressed =
        TextureAtlas::GetThreadTestAtlas(SquareDesc(), graphicutils::TextureAtlasUsage::USAGE_COMPRESSED, true);
    EXPECT_EQ(TextureAtlasing::GetAtlasMeta(compressed).w, 3.0f);
}

TEST(TextureAtlasingTest, StippleCutoutUniformsAreTwoIndentedLines)
{
    const std::string_view text = WriteStippleCutoutUniforms();
    EXPECT_EQ(text.size(), 115u);
    EXPECT_EQ(text,
              "   uniform highp vec4 uStippleCutoutPosDepthVisibility;\n"
              "   uniform highp vec4 uStippleCutoutStartRangeAndMinAlpha;\n");
}

constexpr VertexElementDesc TRANSFORM_TEST_VERTEX[] = {
    {0, "aPosition", SHADER_INPUT_FORMAT_FLOAT2, 0, VERTEX_USAGE_POSITION, 0, 1},
};

// What a new block of the uniform cache holds: nothing was cached there.
const float CACHE_FILL = std::bit_cast<float>(0xDDDDDDDDu);

// A program reading six bones, three label deltas and two billboard labels,
// indexed by the vertex so that every element stays active.
class VertexTransformUploadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_fixture = std::make_unique<render_testing::RenderFixture>(); }
    static void TearDownTestSuite() { s_fixture.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(s_fixture->m_initialised);
        s_fixture->Context().Lock();
        m_declaration.Init(TRANSFORM_TEST_VERTEX, 1);
        const std::string vertex =
            std::string(ShaderUtils::WriteShaderPreamble(SHADER_STAGE_VERTEX, {}).c_str()) +
            "attribute vec2 aPosition;\n"
            "uniform highp vec4 uBoneTransforms[18];\n"
            "uniform highp vec4 uLabelDeltas[3];\n"
            "uniform highp vec4 uBillboardLabelTransforms[4];\n"
            "void main()\n{\n    int i = int(aPosition.x);\n"
            "    gl_Position = uBoneTransforms[i] + uLabelDeltas[i] + uBillboardLabelTransforms[i] +\n"
            "                  vec4(aPosition, 0.0, 1.0);\n}\n";
        const std::string pixel = std::string(ShaderUtils::WriteShaderPreamble(SHADER_STAGE_PIXEL, {}).c_str()) +
                                  "void main() { gl_FragColor = vec4(1.0); }\n";
        m_shader = std::make_unique<Shader>(ShaderType::MODEL_GEOMETRY, vertex, pixel, 1, EffectDefines{},
                                            m_declaration, m_effects, 0, Shader::TAG_NONE);
        ASSERT_TRUE(m_shader->IsReady());
    }
    void TearDown() override
    {
        m_shader.reset();
        s_fixture->Context().Unlock();
    }

    ShaderProgram& Program() { return m_shader->GetProgram(); }

    // Whether the program's cache holds exactly `values` from the uniform's
    // first element. A probe that fails stores the values.
    bool Holds(const char* name, const std::vector<float>& values)
    {
        const int32_t location = Program().GetUniformLocation(name);
        EXPECT_GE(location, 0) << name;
        auto& cache = const_cast<ShaderProgramStateCache&>(Program().GetStateCache());
        return !cache.SetFloats(location, static_cast<uint32_t>(values.size()), values.data(), 0);
    }

    static std::unique_ptr<render_testing::RenderFixture> s_fixture;
    EffectManager m_effects;
    VertexDeclaration m_declaration;
    std::unique_ptr<Shader> m_shader;
    AnimationState m_state;
};

std::unique_ptr<render_testing::RenderFixture> VertexTransformUploadTest::s_fixture;

std::vector<float> Counting(size_t count, float first)
{
    std::vector<float> values(count);
    for (size_t i = 0; i < count; ++i) {
        values[i] = first + static_cast<float>(i);
    }
    return values;
}

TEST_F(VertexTransformUploadTest, AnimatedInstanceSendsItsOwnWholeVectors)
{
    VertexTransformData data;
    data.Reserve(2, 10, 0);
    data.SetAnimationState(&m_state);
    const std::vector<float> labels = Counting(10, 1.0f);
    std::copy(labels.begin(), labels.end(), data.Labels().begin());
    data.Bones()[1].rows[3][0] = 7.0f;
    // A value the instance does not own: without billboard labels it stays.
    const std::vector<float> marker = {0.5f, 0.25f, 0.125f, 1.0f};
    Program().SetVectorArray("uBillboardLabelTransforms", 1, marker.data());

    data.Upload(s_fixture->Context(), *m_shader);

    // Ten label floats make two vectors: floats 8 and 9 are not sent.
    std::vector<float> expected(labels.begin(), labels.begin() + 8);
    expected.insert(expected.end(), 4, CACHE_FILL);
    EXPECT_TRUE(Holds("uLabelDeltas", expected));
    EXPECT_TRUE(Holds("uBillboardLabelTransforms", marker)) << "a billboard-label count of 0 sends nothing";
    // The bones go out on every upload, past the cache.
    EXPECT_TRUE(Holds("uBoneTransforms", std::vector<float>(4, CACHE_FILL)));

    // Unchanged labels are skipped, changed ones cached again.
    data.Labels()[1] = 40.0f;
    data.Upload(s_fixture->Context(), *m_shader);
    expected[1] = 40.0f;
    expected.resize(8);
    EXPECT_TRUE(Holds("uLabelDeltas", expected));
}

TEST_F(VertexTransformUploadTest, InstanceWithoutAStateSendsTheSharedDefaults)
{
    VertexTransformData data;
    data.Reserve(3, 8, 16);
    std::fill(data.Labels().begin(), data.Labels().end(), 5.0f);
    std::fill(data.BillboardLabels().begin(), data.BillboardLabels().end(), 5.0f);

    data.Upload(s_fixture->Context(), *m_shader);

    EXPECT_TRUE(Holds("uLabelDeltas", std::vector<float>(8, 0.0f))) << "zero deltas, not the instance's";
    std::vector<float> billboards(DEFAULT_BILLBOARD_LABEL_VALUE.begin(), DEFAULT_BILLBOARD_LABEL_VALUE.end());
    billboards.insert(billboards.end(), DEFAULT_BILLBOARD_LABEL_VALUE.begin(), DEFAULT_BILLBOARD_LABEL_VALUE.end());
    EXPECT_TRUE(Holds("uBillboardLabelTransforms", billboards));
}

// An animated instance must have a bone to send; a ready shader is asked
// first.
TEST_F(VertexTransformUploadTest, AnimatedInstanceWithoutBonesIsFatal)
{
    VertexTransformData data;
    data.SetAnimationState(&m_state);
    EXPECT_DEATH(data.Upload(s_fixture->Context(), *m_shader), "Index of 0 outside range 0 to -1");
}

} // namespace
