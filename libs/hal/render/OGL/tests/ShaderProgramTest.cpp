// Shader stages and programs on the headless driver: the device's preamble
// compiles, stages are shared by text, links are checked against the vertex
// declaration, and uniform values reach GL only when they change.

#include "libs/hal/render/OGL/Shader_OGL.h"
#include "libs/hal/render/OGL/tests/GLTestSupport.h"
#include "libs/hal/render/RenderLog.h"
#include "libs/hal/render/ShaderProgram.h"
#include "libs/hal/render/ShaderProgramRegistry.h"
#include "libs/hal/render/ShaderUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace zun;
using namespace zun::render_testing;

constexpr VertexElementDesc COLOUR_VERTEX[] = {
    {0, "aPosition", SHADER_INPUT_FORMAT_FLOAT3, 0, VERTEX_USAGE_POSITION, 0, 1},
    {0, "aColour", SHADER_INPUT_FORMAT_UBYTE4N, 1, VERTEX_USAGE_COLOUR, 0, 2},
};

constexpr const char* VERTEX_BODY = "attribute vec3 aPosition;\n"
                                    "attribute vec4 aColour;\n"
                                    "varying vec4 vColour;\n"
                                    "uniform mat4 uWorldMat;\n"
                                    "uniform vec4 uOffsets[3];\n"
                                    "void main() {\n"
                                    "  vColour = aColour;\n"
                                    "  gl_Position = uWorldMat * vec4(aPosition, 1.0) + uOffsets[2];\n"
                                    "}\n";
constexpr const char* PIXEL_BODY = "varying vec4 vColour;\n"
                                   "uniform vec4 uTint;\n"
                                   "uniform float uScale;\n"
                                   "uniform sampler2D sTexture;\n"
                                   "uniform sampler2D sOther;\n"
                                   "void main() {\n"
                                   "  gl_FragColor = vColour * uTint * uScale + texture2D(sTexture, vec2(0.5))\n"
                                   "                 + texture2D(sOther, vec2(0.5));\n"
                                   "}\n";

std::string WithPreamble(uint32_t type, const char* body)
{
    const vmk::string preamble = ShaderUtils::WriteShaderPreamble(type, ShaderPrecisions{});
    return std::string(preamble.c_str()) + body;
}

class ShaderProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_fixture.m_initialised);
        Context().Lock();
        m_vertex = WithPreamble(GL_VERTEX_SHADER, VERTEX_BODY);
        m_pixel = WithPreamble(GL_FRAGMENT_SHADER, PIXEL_BODY);
    }
    void TearDown() override { Context().Unlock(); }

    RenderContext& Context() { return m_fixture.Context(); }
    RenderDevice& Device() { return *m_fixture.m_device; }

    bool CreateColourProgram(ShaderProgram& program, const std::string& vertex, const std::string& pixel,
                             uint8_t flags = 0)
    {
        return program.Create(vertex.c_str(), pixel.c_str(), COLOUR_VERTEX, 2, flags);
    }

    size_t CountCalls(const std::vector<std::string>& calls, const std::string& name)
    {
        return static_cast<size_t>(std::count(calls.begin(), calls.end(), name));
    }

    RenderFixture m_fixture;
    GLCallRecorder m_recorder;
    std::string m_vertex;
    std::string m_pixel;
};

TEST_F(ShaderProgramTest, TheDevicePreamblesCompileAndLinkOnThisDriver)
{
    ShaderProgram program("colour");
    ASSERT_TRUE(CreateColourProgram(program, m_vertex, m_pixel));
    EXPECT_TRUE(program.IsReady());
    EXPECT_NE(program.GetNativeShaderProgram(), 0u);
    EXPECT_EQ(program.GetAttachedShaderCount(), 2);
    EXPECT_EQ(program.GetActiveAttributeCount(), 2);
    // One per declared attribute, in declaration order.
    EXPECT_EQ(glGetAttribLocation(program.GetNativeShaderProgram(), "aPosition"), 0);
    EXPECT_EQ(glGetAttribLocation(program.GetNativeShaderProgram(), "aColour"), 1);
}

TEST_F(ShaderProgramTest, PreamblesTakeTheLargerOfTheRequestAndTheStageFloor)
{
    const std::string vertex = ShaderUtils::WriteShaderPreamble(GL_VERTEX_SHADER, ShaderPrecisions{0, 0, 0, 0, 0}).c_str();
    for (const char* line : {"\n    precision highp float;\n", "\nprecision highp int;\n",
                             "\nprecision mediump sampler2D;\n"}) {
        EXPECT_NE(vertex.find(line), std::string::npos) << line;
    }
    const std::string pixel =
        ShaderUtils::WriteShaderPreamble(GL_FRAGMENT_SHADER, ShaderPrecisions{2, 0, 2, 0, 0}).c_str();
    for (const char* line : {"\n    precision highp float;\n", "\nprecision mediump int;\n",
                             "\nprecision highp sampler2D;\n"}) {
        EXPECT_NE(pixel.find(line), std::string::npos) << line;
    }
    EXPECT_DEATH(ShaderUtils::WriteShaderPreamble(0x1234, ShaderPrecisions{}), "Unknown shader type");
}

TEST_F(ShaderProgramTest, ProgramsWithTheSameTextShareItsStageUntilTheLastOneGoes)
{
    // The device's own programs (the resolver's copies) hold stages too.
    const size_t baseVertex = Device().GetVertexShaderManager().GetStageCount();
    const size_t basePixel = Device().GetPixelShaderManager().GetStageCount();
    auto first = std::make_unique<ShaderProgram>("first");
    auto second = std::make_unique<ShaderProgram>("second");
    const std::string otherPixel = WithPreamble(GL_FRAGMENT_SHADER, "void main() { gl_FragColor = vec4(1.0); }\n");
    m_recorder.Take();
    ASSERT_TRUE(CreateColourProgram(*first, m_vertex, m_pixel));
    ASSERT_TRUE(CreateColourProgram(*second, m_vertex, otherPixel));
    EXPECT_EQ(CountCalls(m_recorder.Take(), "glCompileShader"), 3u) << "one vertex and two pixel stages";
    EXPECT_EQ(first->GetVertexShader(), second->GetVertexShader());
    EXPECT_NE(first->GetPixelShader(), second->GetPixelShader());
    EXPECT_EQ(Device().GetVertexShaderManager().GetStageCount() - baseVertex, 1u);
    EXPECT_EQ(Device().GetPixelShaderManager().GetStageCount() - basePixel, 2u);

    const GLuint shared = static_cast<GLuint>(second->GetVertexShader()->GetNativeShader());
    first = nullptr;
    EXPECT_EQ(glIsShader(shared), GL_TRUE) << "the second program still holds the stage";
    EXPECT_EQ(Device().GetVertexShaderManager().GetStageCount() - baseVertex, 1u);
    EXPECT_EQ(Device().GetPixelShaderManager().GetStageCount() - basePixel, 1u);
    second = nullptr;
    EXPECT_EQ(glIsShader(shared), GL_FALSE);
    EXPECT_EQ(Device().GetVertexShaderManager().GetStageCount() - baseVertex, 0u);
}

TEST_F(ShaderProgramTest, TextsWithTheSameHashGetAStageEach)
{
    // Two texts whose 32-bit FNV-1 hashes are equal (0x6144edc1).
    const std::string base = "attribute vec4 aPosition;\nvoid main() { gl_Position = aPosition; }\n";
    const std::string a = base + "// 112789\n";
    const std::string b = base + "// 349192\n";
    const uint32_t hash = HashShaderText(a.data(), a.size());
    ASSERT_EQ(hash, HashShaderText(b.data(), b.size()));
    ASSERT_EQ(hash, 0x6144edc1u);

    ShaderManager& manager = Device().GetVertexShaderManager();
    const size_t baseCount = manager.GetStageCount();
    vmk::shared_ptr<render::Shader> stageA = manager.Acquire(hash, a.c_str(), 0);
    vmk::shared_ptr<render::Shader> stageB = manager.Acquire(hash, b.c_str(), 0);
    EXPECT_NE(stageA, stageB);
    EXPECT_EQ(stageA->GetSource(), a.c_str());
    EXPECT_EQ(stageB->GetSource(), b.c_str());
    EXPECT_EQ(manager.Acquire(hash, b.c_str(), 0), stageB);
    EXPECT_EQ(manager.GetStageCount() - baseCount, 2u);
    vmk::shared_ptr<render::Shader> again = stageB;
    manager.Release(hash, again);
    manager.Release(hash, stageB);
    manager.Release(hash, stageA);
    EXPECT_EQ(manager.GetStageCount() - baseCount, 0u);
}

TEST_F(ShaderProgramTest, AStageThatFailsToCompileLeavesItsManagerAndIsCompiledAgainNextTime)
{
    RenderWarningsRecorder warnings;
    // The driver reports the compile errors as GL errors.
    GLExpectedErrorScope expected;
    const std::string broken = WithPreamble(GL_VERTEX_SHADER, "void main() { gl_Position = undefinedThing; }\n");
    const uint64_t key = HashShaderText(broken.data(), broken.size());
    ShaderManager& manager = Device().GetVertexShaderManager();
    const size_t baseCount = manager.GetStageCount();
    m_recorder.Take();
    // Only threaded, asynchronous compiles survive a compile error.
    vmk::shared_ptr<render::Shader> first = manager.Acquire(key, broken.c_str(), SHADER_COMPILE_THREADED_ASYNC);
    EXPECT_EQ(first->GetCompileState(), ShaderCompileState::FAILED);
    EXPECT_EQ(first->GetNativeShader(), 0);
    EXPECT_EQ(manager.GetStageCount() - baseCount, 0u);
    const size_t firstWarnings = warnings.Messages().size();
    vmk::shared_ptr<render::Shader> second = manager.Acquire(key, broken.c_str(), SHADER_COMPILE_THREADED_ASYNC);
    EXPECT_NE(first, second);
    EXPECT_EQ(CountCalls(m_recorder.Take(), "glCompileShader"), 2u);
    // The failed stage left the list: its holder simply drops it.
    manager.Release(key, first);
    EXPECT_EQ(first.get(), nullptr);
    manager.Release(key, second);

    // The driver's log, then the numbered text.
    ASSERT_GE(firstWarnings, 2u);
    const std::vector<std::string>& messages = warnings.Messages();
    EXPECT_EQ(messages[0].rfind("Shader did not compile: ", 0), 0u);
    EXPECT_NE(messages[0].find("undefinedThing"), std::string::npos);
    EXPECT_EQ(messages[1].rfind("Line 1: ", 0), 0u);
    std::string listing;
    for (size_t i = 1; i < firstWarnings; ++i) {
        listing += messages[i];
    }
    EXPECT_EQ(listing, ShaderUtils::NumberLines(broken.c_str()).c_str());

    ShaderProgram program("broken");
    EXPECT_DEATH(CreateColourProgram(program, broken, m_pixel), "Shaderutils: Error compiling shader!");
}

TEST_F(ShaderProgramTest, FailuresOfAProgramThatToleratesThemLeaveItFailedOnAnyThread)
{
    RenderWarningsRecorder warnings;
    GLExpectedErrorScope expected;
    const std::string brokenPixel = WithPreamble(GL_FRAGMENT_SHADER, "void main() { gl_FragColor = nothing; }\n");
    // The pixel stage reads a varying the vertex stage never declares: both
    // compile, the link fails.
    const std::string unlinkedPixel =
        WithPreamble(GL_FRAGMENT_SHADER, "varying vec4 vMissing;\nvoid main() { gl_FragColor = vMissing; }\n");
    const std::string plainVertex = WithPreamble(
        GL_VERTEX_SHADER, "attribute vec3 aPosition;\nvoid main() { gl_Position = vec4(aPosition, 1.0); }\n");
    for (const uint8_t flags : {uint8_t{0}, SHADER_COMPILE_THREADED}) {
        SCOPED_TRACE(static_cast<int>(flags));
        ShaderProgram uncompiled("uncompiled");
        EXPECT_FALSE(CreateColourProgram(uncompiled, m_vertex, brokenPixel,
                                         static_cast<uint8_t>(flags | SHADER_COMPILE_FAILURE_NOT_FATAL)));
        uncompiled.WaitForCompile();
        EXPECT_EQ(uncompiled.GetLinkState(), ShaderProgramLinkState::FAILED);
        ShaderProgram unlinked("unlinked");
        unlinked.Create(plainVertex.c_str(), unlinkedPixel.c_str(), COLOUR_VERTEX, 1,
                        static_cast<uint8_t>(flags | SHADER_COMPILE_FAILURE_NOT_FATAL));
        unlinked.WaitForCompile();
        EXPECT_EQ(unlinked.GetLinkState(), ShaderProgramLinkState::FAILED);
        EXPECT_EQ(unlinked.GetNativeShaderProgram(), 0u);
    }
    EXPECT_TRUE(std::any_of(warnings.Messages().begin(), warnings.Messages().end(),
                            [](const std::string& m) { return m.rfind("Program unlinked did not link", 0) == 0; }));
    // Without the flag the same link stays fatal.
    ShaderProgram fatal("fatal");
    EXPECT_DEATH(fatal.Create(plainVertex.c_str(), unlinkedPixel.c_str(), COLOUR_VERTEX, 1, 0), "");
}

// Vertex texts whose attributes disagree with COLOUR_VERTEX.
struct LinkMismatch {
    const char* m_name;
    const char* m_vertexBody;
    std::vector<VertexElementDesc> m_elements;
    const char* m_failure;
};

TEST_F(ShaderProgramTest, AttributesThatDisagreeWithTheDeclarationAreFatalAtLink)
{
    const std::vector<LinkMismatch> cases = {
        {"missing from the declaration",
         "attribute vec3 aPosition;\nattribute vec2 aExtra;\n"
         "void main() { gl_Position = vec4(aPosition + vec3(aExtra, 0.0), 1.0); }\n",
         {COLOUR_VERTEX[0]},
         "Vertex attribute 'aExtra' \\(.\\) present and active in shader but not found in C\\+\\+-side vertex "
         "declaration"},
        {"type mismatch",
         "attribute vec3 aPosition;\nvoid main() { gl_Position = vec4(aPosition, 1.0); }\n",
         {{0, "aPosition", SHADER_INPUT_FORMAT_FLOAT2, 0, VERTEX_USAGE_POSITION, 0, 1}},
         "Type mismatch on vertex attribute 'aPosition'"},
        {"wrong location",
         "attribute vec3 aPosition;\nvoid main() { gl_Position = vec4(aPosition, 1.0); }\n",
         {COLOUR_VERTEX[0], {0, "aPosition", SHADER_INPUT_FORMAT_FLOAT3, 0, VERTEX_USAGE_POSITION, 0, 1}},
         "Vertex attribute 'aPosition' at wrong index \\(C\\+\\+: 0, Shader: 1\\)"},
    };
    const std::string pixel = WithPreamble(GL_FRAGMENT_SHADER, "void main() { gl_FragColor = vec4(1.0); }\n");
    // The failing link is fatal before the driver's error matters.
    GLExpectedErrorScope expected;
    for (const LinkMismatch& mismatch : cases) {
        SCOPED_TRACE(mismatch.m_name);
        const std::string vertex = WithPreamble(GL_VERTEX_SHADER, mismatch.m_vertexBody);
        ShaderProgram program(mismatch.m_name);
        EXPECT_DEATH(program.Create(vertex.c_str(), pixel.c_str(), mismatch.m_elements.data(),
                                    static_cast<uint32_t>(mismatch.m_elements.size()), 0),
                     mismatch.m_failure);
    }

    // A declared element the shader does not use needs no attribute.
    const std::string vertex = WithPreamble(
        GL_VERTEX_SHADER, "attribute vec3 aPosition;\nvoid main() { gl_Position = vec4(aPosition, 1.0); }\n");
    ShaderProgram unused("unused element");
    EXPECT_TRUE(unused.Create(vertex.c_str(), pixel.c_str(), COLOUR_VERTEX, 2, 0));
    EXPECT_EQ(unused.GetActiveAttributeCount(), 1);
}

TEST_F(ShaderProgramTest, CreatingAProgramTwiceWithoutDestroyIsFatal)
{
    ShaderProgram program("twice");
    ASSERT_TRUE(CreateColourProgram(program, m_vertex, m_pixel));
    EXPECT_DEATH(CreateColourProgram(program, m_vertex, m_pixel),
                 "m_linkState == ShaderProgramLinkState::UNINITIALISED");
    program.Destroy();
    EXPECT_EQ(program.GetLinkState(), ShaderProgramLinkState::UNINITIALISED);
    EXPECT_TRUE(program.CreateFromSourceString());
}

std::vector<float> ReadUniform(GLuint program, GLint location, size_t count)
{
    std::vector<float> values(count);
    glGetUniformfv(program, location, values.data());
    return values;
}

TEST_F(ShaderProgramTest, UniformLocationsAreAskedOnceAndMissingOnesAreIgnored)
{
    ShaderProgram program("locations");
    ASSERT_TRUE(CreateColourProgram(program, m_vertex, m_pixel));
    m_recorder.Take();
    const int32_t tint = program.GetUniformLocation("uTint");
    EXPECT_GE(tint, 0);
    EXPECT_EQ(program.GetUniformLocation("uTint"), tint);
    EXPECT_EQ(program.GetUniformLocation("uAbsent"), -1);
    EXPECT_EQ(program.GetUniformLocation("uAbsent"), -1);
    EXPECT_EQ(CountCalls(m_recorder.Take(), "glGetUniformLocation"), 2u);

    // Every setter ignores the location of a uniform the program lacks.
    alignas(16) const float values[16] = {1.0f, 2.0f, 3.0f, 4.0f};
    program.SetMatrices("uAbsent", 1, values);
    program.SetFloatArray("uAbsent", 1, values);
    program.SetVectorArray("uAbsent", 1, values);
    program.SetVector4("uAbsent", values);
    program.SetVector3("uAbsent", values);
    program.SetVector4Components("uAbsent", 1.0f, 2.0f, 3.0f, 4.0f);
    program.SetVector2("uAbsent", 1.0f, 2.0f);
    program.SetFloat("uAbsent", 1.0f);
    program.SetSampler("uAbsent", 3);
    EXPECT_TRUE(m_recorder.Take().empty());
    EXPECT_EQ(program.GetStateCache().GetBlockCount(), 0u);
}

TEST_F(ShaderProgramTest, UnchangedUniformValuesNeverReachGL)
{
    ShaderProgram program("uniforms");
    ASSERT_TRUE(CreateColourProgram(program, m_vertex, m_pixel));
    const GLuint native = program.GetNativeShaderProgram();
    const int32_t tint = program.GetUniformLocation("uTint");
    const int32_t offsets = program.GetUniformLocation("uOffsets");
    m_recorder.Take();

    // The location lookups bound the program already.
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    program.SetVector4(tint, red);
    program.SetVector4(tint, red);
    EXPECT_EQ(m_recorder.Take(), (std::vector<std::string>{"glUniform4fv"}));
    EXPECT_EQ(ReadUniform(native, tint, 4), std::vector<float>(red, red + 4));
    program.SetVector4Components(tint, 1.0f, 0.0f, 0.5f, 1.0f);
    EXPECT_EQ(m_recorder.Take(), (std::vector<std::string>{"glUniform4f"}));
    EXPECT_EQ(ReadUniform(native, tint, 4), (std::vector<float>{1.0f, 0.0f, 0.5f, 1.0f}));

    // An array: a change in its last element uploads it again.
    float arrayValues[12] = {};
    program.SetFloatArray(offsets, 3, arrayValues);
    program.SetFloatArray(offsets, 3, arrayValues);
    arrayValues[11] = 1.0f;
    program.SetFloatArray(offsets, 3, arrayValues);
    EXPECT_EQ(m_recorder.Take(), (std::vector<std::string>{"glUniform4fv", "glUniform4fv"}));
    EXPECT_EQ(ReadUniform(native, glGetUniformLocation(native, "uOffsets[2]"), 4),
              (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));

    // Without the compare flag every call uploads; the invalidate flag makes
    // the next comparing call upload even unchanged values.
    program.SetFloatArray(offsets, 3, arrayValues, 0);
    program.SetFloatArray(offsets, 3, arrayValues, ShaderProgram::SET_INVALIDATE);
    program.SetFloatArray(offsets, 3, arrayValues);
    program.SetFloatArray(offsets, 3, arrayValues);
    EXPECT_EQ(m_recorder.Take(), (std::vector<std::string>{"glUniform4fv", "glUniform4fv", "glUniform4fv"}));

    // A new link forgets the values: they reach the new GL program.
    program.Destroy();
    ASSERT_TRUE(program.CreateFromSourceString());
    m_recorder.Take();
    program.SetVector4(program.GetUniformLocation("uTint"), red);
    EXPECT_EQ(CountCalls(m_recorder.Take(), "glUniform4fv"), 1u);
}

TEST_F(ShaderProgramTest, SamplersSetImmediatelySkipTheirCurrentUnit)
{
    ShaderProgram program("samplers");
    ASSERT_TRUE(CreateColourProgram(program, m_vertex, m_pixel));
    const int32_t texture = program.GetUniformLocation("sTexture");
    m_recorder.Take();
    for (const int32_t unit : {1, 2, 1, 1}) {
        program.SetSamplerImmediate(texture, unit);
    }
    const std::vector<std::string> calls = m_recorder.Take();
    EXPECT_EQ(CountCalls(calls, "glUniform1i"), 3u);
    GLint unit = 0;
    glGetUniformiv(program.GetNativeShaderProgram(), texture, &unit);
    EXPECT_EQ(unit, 1);
    // A location is set one way only.
    EXPECT_DEATH(program.SetSampler(texture, 4), "m_samplerStateCache.find\\(index\\) == m_samplerStateCache.end\\(\\)");
    program.SetSampler(program.GetUniformLocation("sOther"), 4);
    EXPECT_EQ(m_recorder.Take(), (std::vector<std::string>{"glGetUniformLocation", "glUniform1i"}));
}

TEST_F(ShaderProgramTest, UniformsSetOnAnotherThreadReachGLAtTheNextDrain)
{
    ShaderProgram program("threaded");
    ASSERT_TRUE(CreateColourProgram(program, m_vertex, m_pixel, SHADER_THREAD_SAFE_CACHE));
    const GLuint native = program.GetNativeShaderProgram();
    const int32_t scale = program.GetUniformLocation("uScale");
    const int32_t offsets = program.GetUniformLocation("uOffsets");
    program.SetFloat(scale, 1.0f);

    std::thread worker([&] {
        program.SetFloat(scale, 2.0f);
        // The caller's array is gone before the command runs: it owns a copy.
        std::vector<float> values(12, 0.0f);
        values[8] = 7.0f;
        program.SetVectorArray(offsets, 3, values.data());
        std::fill(values.begin(), values.end(), -1.0f);
    });
    worker.join();
    EXPECT_EQ(ReadUniform(native, scale, 1), (std::vector<float>{1.0f}));
    EXPECT_EQ(Context().ExecutePendingCommands(), 2u);
    EXPECT_EQ(ReadUniform(native, scale, 1), (std::vector<float>{2.0f}));
    EXPECT_EQ(ReadUniform(native, glGetUniformLocation(native, "uOffsets[2]"), 4),
              (std::vector<float>{7.0f, 0.0f, 0.0f, 0.0f}));

    // A program destroyed before the drain takes no upload.
    std::thread late([&] { program.SetFloat(scale, 3.0f); });
    late.join();
    program.Destroy();
    m_recorder.Take();
    EXPECT_EQ(Context().ExecutePendingCommands(), 1u);
    EXPECT_TRUE(m_recorder.Take().empty());
}

TEST_F(ShaderProgramTest, AContextResetMakesTheProgramsAgain)
{
    ShaderProgram program("reset");
    ASSERT_TRUE(CreateColourProgram(program, m_vertex, m_pixel));
    EXPECT_TRUE(Device().GetShaderProgramRegistry().Contains(program));
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    program.SetVector4(program.GetUniformLocation("uTint"), red);

    ASSERT_TRUE(Context().Reset(Context().GetDesc()));
    ASSERT_TRUE(program.IsReady());
    EXPECT_EQ(glIsProgram(program.GetNativeShaderProgram()), GL_TRUE);
    m_recorder.Take();
    // The new GL program has its defaults: the value goes again.
    program.SetVector4(program.GetUniformLocation("uTint"), red);
    const std::vector<std::string> calls = m_recorder.Take();
    EXPECT_EQ(CountCalls(calls, "glGetUniformLocation"), 1u);
    EXPECT_EQ(CountCalls(calls, "glUniform4fv"), 1u);
}

} // namespace
