// The scene-wide lighting effects: spherical-harmonic irradiance packing and
// its setters, model geometry lit by a model's irradiance against a reviewed
// picture, the environment-map choice, the point-light indices effects by
// map square, and the scattering fades. Uniform values are read back from
// the program's uniform cache on the headless driver.

#include "libs/graphics/kestrel7/effects/EffectManager.h"
#include "libs/graphics/kestrel7/effects/ScatteringEffect.h"
#include "libs/graphics/kestrel7/effects/SceneEffects.h"
#include "libs/graphics/kestrel7/effects/globalenvironmentmapping/GlobalEnvironmentMapping.h"
#include "libs/graphics/kestrel7/effects/irradiance/IrradianceEffect.h"
#include "libs/graphics/kestrel7/effects/lighting/PointLightIndicesEffect.h"
#include "libs/graphics/kestrel7/effects/tests/EffectsGLFixture.h"
#include "libs/graphics/kestrel7/effects/tests/EffectsModelAccess.h"
#include "libs/graphics/kestrel7/effects/tests/EffectsRendererFixture.h"
#include "libs/graphics/kestrel7/effects/tests/ViewTransformsEffect.h"
#include "libs/graphics/kestrel7/materials/shaders/Shader.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderCache.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderGeneratorRegistry.h"
#include "libs/graphics/kestrel7/materials/shaders/generators/EngineShaderGenerators.h"
#include "libs/graphics/kestrel7/model/GeometryBatch.h"
#include "libs/graphics/kestrel7/model/GeometryBatchInstance.h"
#include "libs/graphics/kestrel7/model/GeometryBatchRenderItem.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/graphics/kestrel7/model/RendererSet.h"
#include "libs/graphics/kestrel7/renderer/SceneRenderPass.h"
#include "libs/graphics/kestrel7/renderer/SceneRenderQueues.h"
#include "libs/graphics/kestrel7/renderer/SceneViewData.h"
#include "libs/hal/render/BlendState.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/RasterState.h"
#include "libs/hal/render/RenderPipelineState.h"
#include "libs/hal/render/RenderTargets.h"
#include "libs/hal/render/ShaderUtils.h"
#include "libs/hal/render/Texture2D.h"
#include "libs/hal/render/VertexDeclaration.h"
#include "libs/hal/render/tests/RenderFixture.h"
#include "tests/support/content/GeometryBodyWriter.h"
#include "tests/support/content/ModelPacketWriter.h"
#include "tests/support/golden/GoldenImage.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zun;
using namespace zun::graphics;

std::vector<float> CoefficientFloats(const IrradianceSHCoefs& coefs)
{
    return std::vector<float>(coefs.Data(), coefs.Data() + 28);
}

IrradianceSHCoefs PackSky(const float* r, const float* g, const float* b, float w0 = 1.0f, float w1 = 1.0f,
                       float w2 = 1.0f)
{
    IrradianceSHCoefs coefs;
    IrradianceEffect::PackCoefficients(3, r, g, b, coefs, w0, w1, w2);
    return coefs;
}

// Irradiance of one channel for a unit normal, as the shader evaluates it.
float EvaluateSky(const IrradianceSHCoefs& c, int channel, float x, float y, float z)
{
    const float* l = c.m_vectors[channel];
    const float* q = c.m_vectors[3 + channel];
    return l[0] * x + l[1] * y + l[2] * z + l[3] + q[0] * x * y + q[1] * y * z + q[2] * z * z + q[3] * z * x +
           c.m_vectors[6][channel] * (x * x - y * y);
}

TEST(IrradiancePackingTest, ZerosAndTheConstantBand)
{
    const float zeros[9] = {};
    std::vector<float> expected(28, 0.0f);
    expected[27] = 1.0f;
    EXPECT_EQ(CoefficientFloats(PackSky(zeros, zeros, zeros)), expected);

    const float dc[9] = {1.0f};
    const IrradianceSHCoefs packed = PackSky(dc, dc, dc);
    for (int v = 0; v < 3; ++v) {
        EXPECT_EQ(packed.m_vectors[v][0], 0.0f);
        EXPECT_EQ(packed.m_vectors[v][1], 0.0f);
        EXPECT_EQ(packed.m_vectors[v][2], 0.0f);
        EXPECT_EQ(packed.m_vectors[v][3], 0.28207651f);
    }
}

// Each coefficient lands in its own slot with its band constant, weight and
// sign; a channel's coefficients never reach another channel's vectors.
TEST(IrradiancePackingTest, EveryCoefficientReachesItsSlot)
{
    const float r[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const float zeros[9] = {};
    const IrradianceSHCoefs p = PackSky(zeros, r, zeros, 2.0f, 3.0f, 0.5f);
    const float* lin = p.m_vectors[1];
    const float* quad = p.m_vectors[4];
    EXPECT_FLOAT_EQ(lin[0], -0.3257139f * 3.0f * 4.0f);
    EXPECT_FLOAT_EQ(lin[1], -0.3257139f * 3.0f * 2.0f);
    EXPECT_FLOAT_EQ(lin[2], 0.3257139f * 3.0f * 3.0f);
    EXPECT_FLOAT_EQ(lin[3], 0.28207651f * 2.0f * 1.0f - 0.07884278f * 0.5f * 7.0f);
    EXPECT_FLOAT_EQ(quad[0], 0.27311942f * 0.5f * 5.0f);
    EXPECT_FLOAT_EQ(quad[1], -0.27311942f * 0.5f * 6.0f);
    EXPECT_FLOAT_EQ(quad[2], 0.23652834f * 0.5f * 7.0f);
    EXPECT_FLOAT_EQ(quad[3], -0.27311942f * 0.5f * 8.0f);
    EXPECT_FLOAT_EQ(p.m_vectors[6][1], 0.13655971f * 0.5f * 9.0f);
    for (int v : {0, 2, 3, 5}) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(p.m_vectors[v][c], 0.0f) << v << "," << c;
        }
    }
    EXPECT_EQ(p.m_vectors[6][0], 0.0f);
    EXPECT_EQ(p.m_vectors[6][2], 0.0f);
    EXPECT_EQ(p.m_vectors[6][3], 1.0f);
}

TEST(IrradiancePackingTest, DefaultSkyIsBlueAndSetsBlendLinearly)
{
    const IrradianceSHCoefs sky;
    // The sky's blue channel outweighs its red one, everywhere.
    for (float y : {-1.0f, 0.0f, 1.0f}) {
        EXPECT_GT(EvaluateSky(sky, 2, 0.0f, y, std::sqrt(1.0f - y * y)), EvaluateSky(sky, 0, 0.0f, y, std::sqrt(1 - y * y)));
    }
    const IrradianceSHCoefs sum = sky + sky;
    EXPECT_EQ(sum.m_vectors[6][3], 2.0f);
    const IrradianceSHCoefs half = sum * 0.5f;
    EXPECT_EQ(CoefficientFloats(half), CoefficientFloats(sky));
    const IrradianceSHCoefs none = sky - sky;
    EXPECT_EQ(CoefficientFloats(none), std::vector<float>(28, 0.0f));

    // The neutral set lights every normal with exactly 1.
    const IrradianceSHCoefs& neutral = IrradianceEffect::GetNeutralCoefficients();
    for (int channel = 0; channel < 3; ++channel) {
        EXPECT_EQ(EvaluateSky(neutral, channel, 0.6f, 0.0f, 0.8f), 1.0f);
        EXPECT_EQ(EvaluateSky(neutral, channel, 0.0f, -1.0f, 0.0f), 1.0f);
    }
}

TEST(IrradiancePackingTest, OnlyOrderThreeIsPacked)
{
    const float zeros[9] = {};
    IrradianceSHCoefs coefs;
    EXPECT_DEATH(IrradianceEffect::PackCoefficients(2, zeros, zeros, zeros, coefs, 1, 1, 1), "order == 3");
}

constexpr VertexElementDesc SCENE_EFFECTS_VERTEX[] = {
    {0, "aPosition", SHADER_INPUT_FORMAT_FLOAT2, 0, VERTEX_USAGE_POSITION, 0, 1},
};

// One render device for the suite; programs are made per case.
class SceneEffectsGLTest : public effects_testing::EffectsGLTest {
protected:
    void SetUp() override
    {
        EffectsGLTest::SetUp();
        m_declaration.Init(SCENE_EFFECTS_VERTEX, 1);
    }

    // A ready shader whose vertex stage reads `uniforms` through `use`.
    std::unique_ptr<Shader> MakeShader(const std::string& uniforms, const std::string& use)
    {
        const std::string vertex = std::string(ShaderUtils::WriteShaderPreamble(SHADER_STAGE_VERTEX, {}).c_str()) +
                                   "attribute vec2 aPosition;\n" + uniforms +
                                   "void main()\n{\n    int i = int(aPosition.x);\n    gl_Position = " + use +
                                   " + vec4(aPosition, 0.0, 1.0);\n}\n";
        const std::string pixel = std::string(ShaderUtils::WriteShaderPreamble(SHADER_STAGE_PIXEL, {}).c_str()) +
                                  "uniform sampler2D uMap;\nvoid main() { gl_FragColor = texture2D(uMap, vec2(0.5)); }\n";
        auto shader = std::make_unique<Shader>(ShaderType::MODEL_GEOMETRY, vertex, pixel, 1, EffectDefines{},
                                               m_declaration, m_effects, 0, Shader::TAG_NONE);
        EXPECT_TRUE(shader->IsReady());
        return shader;
    }

    // Whether the program's cache holds exactly `values` from the uniform's
    // first element. A probe that fails stores the values.
    static bool Holds(ShaderProgram& program, const char* name, const std::vector<float>& values)
    {
        const int32_t location = program.GetUniformLocation(name);
        EXPECT_GE(location, 0) << name;
        auto& cache = const_cast<ShaderProgramStateCache&>(program.GetStateCache());
        return !cache.SetFloats(location, static_cast<uint32_t>(values.size()), values.data(), 0);
    }

    static vmk::shared_ptr<render::Texture> MakeTexture(uint32_t size, bool mipChain)
    {
        auto texture = vmk::make_shared<render::Texture2D>("scene effects test");
        render::TextureDesc desc;
        desc.m_Width = size;
        desc.m_Height = size;
        desc.m_Format = render::FORMAT_RGBA8;
        desc.m_MipChain = mipChain;
        desc.m_DataMipLevels = 0;
        EXPECT_TRUE(texture->Create(desc, nullptr, 0));
        return texture;
    }

    EffectManager m_effects;
    VertexDeclaration m_declaration;
};

TEST_F(SceneEffectsGLTest, IrradianceSettersSendSevenVectors)
{
    auto shader = MakeShader("uniform highp vec4 uIrradianceSHCoefs[7];\n", "uIrradianceSHCoefs[i]");
    const IrradianceSHCoefs sky;
    IrradianceEffect::SetCoefficients(sky, *shader);
    EXPECT_TRUE(Holds(shader->GetProgram(), "uIrradianceSHCoefs", CoefficientFloats(sky)));
    IrradianceEffect::SetNeutralCoefficients(*shader);
    std::vector<float> neutral(28, 0.0f);
    neutral[3] = neutral[7] = neutral[11] = 1.0f;
    EXPECT_TRUE(Holds(shader->GetProgram(), "uIrradianceSHCoefs", neutral));
}

TEST_F(SceneEffectsGLTest, EnvironmentMapChoiceFollowsItsSources)
{
    GlobalEnvironmentMapping mapping;
    EXPECT_EQ(mapping.GetCurrentTexture(true), nullptr) << "no source at all";

    const auto staticTexture = MakeTexture(16, false);
    mapping.SetStaticTexture(staticTexture);
    auto targets = RenderTargets::MakeShared();
    ASSERT_TRUE(targets->CreateColourTarget(8, 8, render::FORMAT_RGBA8, false, false, 0, 0, 0));
    mapping.SetRenderedMap(targets);
    render::Texture* pRendered = mapping.GetCurrentTexture(true);

    // Finished rendering (progress 0 of 0): the static texture wins.
    EXPECT_EQ(pRendered, staticTexture.get());
    mapping.SetRenderedMapProgress(1, 5);
    EXPECT_NE(mapping.GetCurrentTexture(true), staticTexture.get()) << "the rendered map while in progress";
    EXPECT_NE(mapping.GetCurrentTexture(true), nullptr);
    EXPECT_EQ(mapping.GetCurrentTexture(false), staticTexture.get());
    mapping.SetPreferRenderedMap(false);
    EXPECT_EQ(mapping.GetCurrentTexture(true), staticTexture.get());

    // An explicit map wins over everything; the parameters follow it.
    const auto explicitMap = MakeTexture(256, true);
    mapping.SetEnvironmentMap(explicitMap);
    EXPECT_EQ(mapping.GetCurrentTexture(true), explicitMap.get());
    EXPECT_EQ(mapping.GetMapParameters(), (std::array<float, 4>{9.0f, 8192.0f, 0.0f, 0.0f}));

    // Setting no explicit map falls back on the others.
    mapping.SetEnvironmentMap(nullptr);
    EXPECT_EQ(mapping.GetCurrentTexture(true), staticTexture.get());
    EXPECT_EQ(mapping.GetMapParameters()[0], 1.0f);

    auto shader = MakeShader("uniform highp vec4 uGlobalEnvironmentMappingParams;\n",
                             "uGlobalEnvironmentMappingParams");
    DrawCallState state;
    mapping.Apply(state, Context(), shader->GetProgram());
    ASSERT_EQ(state.GetRenderPipelineState().m_TextureBindings.size(), 1u);
    EXPECT_EQ(state.GetRenderPipelineState().m_TextureBindings[0].m_pTexture, staticTexture.get());
    EXPECT_TRUE(Holds(shader->GetProgram(), "uGlobalEnvironmentMappingParams", {1.0f, 8192.0f, 0.0f, 0.0f}));
}

TEST_F(SceneEffectsGLTest, EnvironmentMapWithoutAnySourceIsFatal)
{
    GlobalEnvironmentMapping mapping;
    EXPECT_DEATH(mapping.SetEnvironmentMap(nullptr), "currentTexture");
}

// Registers effects under squares and removes them again at the end.
class PointLightRegistryTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (const auto& [x, z] : m_squares) {
            PointLightIndicesEffect::Remove(x, z);
        }
        EXPECT_EQ(PointLightIndicesEffect::GetRegisteredCount(), 0u);
    }
    vmk::shared_ptr<PointLightIndicesEffect> Add(int32_t x, int32_t z)
    {
        auto effect = PointLightIndicesEffect::Create();
        EXPECT_TRUE(PointLightIndicesEffect::Register(x, z, effect));
        m_squares.emplace_back(x, z);
        return effect;
    }
    std::vector<std::pair<int32_t, int32_t>> m_squares;
};

TEST_F(PointLightRegistryTest, PositionsFindTheEffectOfTheirSquare)
{
    const auto a = Add(0, 2);
    const auto b = Add(2, 0);
    struct Case {
        Vector3 m_position;
        const PointLightIndicesEffect* m_effect;
    };
    const Case cases[] = {
        {{32767.9f, 0.0f, 65536.0f}, a.get()},
        {{65536.0f, 5.0f, 100.0f}, b.get()},
        {{-1.0f, 0.0f, 0.0f}, nullptr},  // square (0, 0): truncated toward zero
        {{0.0f, 0.0f, 98303.0f}, a.get()},
        {{3.0e12f, 0.0f, 65536.0f}, nullptr},  // past the last square
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_position.x);
        EXPECT_EQ(PointLightIndicesEffect::GetForPosition(c.m_position).get(), c.m_effect);
    }
    EXPECT_DEATH(PointLightIndicesEffect::GetForPosition({-40000.0f, 0.0f, 0.0f}),
                 "mapSquareX >= 0 && mapSquareZ >= 0");
}

// Squares from 256 on keep their own entries: x and z have 16 bits each.
TEST_F(PointLightRegistryTest, WideSquareNumbersDoNotCollide)
{
    const auto a = Add(256, 0);
    const auto b = Add(0, 1);
    const auto c = Add(1, 0);
    EXPECT_EQ(PointLightIndicesEffect::GetRegisteredCount(), 3u);
    EXPECT_EQ(PointLightIndicesEffect::GetForPosition({256.5f * 32768.0f, 0.0f, 10.0f}).get(), a.get());
    EXPECT_EQ(PointLightIndicesEffect::GetForPosition({10.0f, 0.0f, 32768.0f}).get(), b.get());
    EXPECT_EQ(PointLightIndicesEffect::GetForPosition({32768.0f, 0.0f, 10.0f}).get(), c.get());
    EXPECT_EQ(PointLightIndicesEffect::MakeKey(0, 2), 2);
    EXPECT_EQ(PointLightIndicesEffect::MakeKey(3, 2), (3 << 16) | 2);
}

TEST_F(PointLightRegistryTest, RemoveDropsTheTextureAndTheEntry)
{
    const auto effect = Add(4, 5);
    effect->SetTexture(vmk::make_shared<render::Texture2D>("indices"), 3);
    PointLightIndicesEffect::Remove(9, 9);
    EXPECT_EQ(PointLightIndicesEffect::GetRegisteredCount(), 1u) << "an unregistered square changes nothing";
    PointLightIndicesEffect::Remove(4, 5);
    EXPECT_EQ(PointLightIndicesEffect::GetRegisteredCount(), 0u);
    EXPECT_EQ(effect->GetTexture(), nullptr);
    EXPECT_EQ(PointLightIndicesEffect::GetForPosition({4.5f * 32768.0f, 0.0f, 5.5f * 32768.0f}), nullptr);
    EXPECT_DEATH(PointLightIndicesEffect::Remove(-1, 0), "mapSquareX >= 0 && mapSquareZ >= 0");
}

TEST(PointLightIndicesEffectTest, LevelClampRectangleAndSpheres)
{
    PointLightIndicesEffect effect;
    effect.SetLevel(-3);
    EXPECT_EQ(effect.GetLevel(), 0);
    effect.SetLevel(2);
    EXPECT_EQ(effect.GetLevel(), 2);

    effect.SetFullLimits({100.0f, 200.0f, 300.0f, 400.0f});
    struct Case {
        std::array<float, 4> m_given;
        std::array<float, 4> m_clamp;
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {{0.0f, 0.0f, 1000.0f, 1000.0f}, {100.0f, 200.0f, 300.0f, 400.0f}},  // larger: cut to the whole
        {{150.0f, 250.0f, 160.0f, 260.0f}, {150.0f, 250.0f, 160.0f, 260.0f}},  // inside: kept
        {{50.0f, 300.0f, 200.0f, 900.0f}, {100.0f, 300.0f, 200.0f, 400.0f}},   // partly out
        {{nan, 250.0f, nan, 260.0f}, {100.0f, 250.0f, 300.0f, 260.0f}},        // NaN takes the whole
    };
    for (const Case& c : cases) {
        effect.SetClampRect(c.m_given[0], c.m_given[1], c.m_given[2], c.m_given[3]);
        EXPECT_EQ(effect.GetClampLimits(), c.m_clamp);
    }

    EXPECT_FALSE(effect.Intersects({0.0f, 0.0f, 0.0f, 1000.0f})) << "no lights";
    effect.SetLightSpheres({{0.0f, 0.0f, 0.0f, 1.0f}, {10.0f, 0.0f, 0.0f, 2.0f}});
    EXPECT_TRUE(effect.Intersects({13.0f, 0.0f, 0.0f, 1.0f})) << "touching counts";
    EXPECT_FALSE(effect.Intersects({13.1f, 0.0f, 0.0f, 1.0f}));
    EXPECT_TRUE(effect.Intersects({0.0f, 1.5f, 0.0f, 0.5f}));
    EXPECT_FALSE(effect.Intersects({5.0f, 0.0f, 0.0f, 1.0f}));
}

TEST_F(SceneEffectsGLTest, PointLightApplyBindsTheMapAndSendsWholeVectors)
{
    auto shader = MakeShader("uniform highp vec4 uPointLightData[32];\nuniform float uPointLightIndicesLevel;\n"
                             "uniform highp vec4 uPointLightIndicesClampLimits;\n",
                             "uPointLightData[i] + uPointLightIndicesClampLimits * uPointLightIndicesLevel");
    PointLightIndicesEffect effect;
    DrawCallState state;
    EXPECT_DEATH(effect.Apply(state, Context(), shader->GetProgram()), "m_texture");

    const auto texture = MakeTexture(4, false);
    effect.SetTexture(texture, 5);
    effect.SetLevel(3);
    effect.SetFullLimits({1.0f, 2.0f, 3.0f, 4.0f});
    const float data[5] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
    effect.SetLightData(data, 5);
    effect.Apply(state, Context(), shader->GetProgram());
    const auto& bindings = state.GetRenderPipelineState().m_TextureBindings;
    ASSERT_EQ(bindings.size(), 1u);
    EXPECT_EQ(bindings[0].m_pTexture, texture.get());
    EXPECT_EQ(bindings[0].m_TextureUnit, 5u);
    EXPECT_EQ(bindings[0].m_SamplerLocation, -1) << "the test program samples no indices map";
    ShaderProgram& program = shader->GetProgram();
    // Two vectors, the second padded with zeros; nothing past them.
    EXPECT_TRUE(Holds(program, "uPointLightData", {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(Holds(program, "uPointLightData", {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(Holds(program, "uPointLightIndicesClampLimits", {1.0f, 2.0f, 3.0f, 4.0f}));

    // More than the shader's 32 vectors is cut to them.
    const std::vector<float> many(200, 1.0f);
    effect.SetLightData(many.data(), 200);
    EXPECT_EQ(effect.GetLightDataCount(), 128u);
}

// A fade before, inside and after its span, and one whose span is empty.
TEST(ScatteringEffectTest, FadesMoveLinearlyBetweenTheirTimes)
{
    const ScatteringFade fade{1000, 2.0f, 3000, 6.0f};
    EXPECT_EQ(fade.Evaluate(0), 2.0f);
    EXPECT_EQ(fade.Evaluate(1000), 2.0f);
    EXPECT_EQ(fade.Evaluate(1500), 3.0f);
    EXPECT_EQ(fade.Evaluate(2999), 2.0f + 4.0f * float(1999.0 / 2000.0));
    EXPECT_EQ(fade.Evaluate(3000), 6.0f);
    EXPECT_EQ(fade.Evaluate(UINT64_MAX), 6.0f);
    const ScatteringFade step{500, 1.0f, 500, 0.0f};
    EXPECT_EQ(step.Evaluate(499), 1.0f);
    EXPECT_EQ(step.Evaluate(500), 0.0f);
}

TEST(ScatteringEffectTest, InactiveWithoutSunlightOrWhileTheFadesSaySo)
{
    using D = EffectDefine;
    const EffectDefines sun{D::SUNLIGHT_DIRECT_LIGHTING, D::SUNLIGHT_SHADOWS};
    struct Case {
        const char* name;
        EffectDefines scene;
        float first, second, third;
        bool inactive;
    };
    const Case cases[] = {
        {"no sunlight", {D::SUNLIGHT_SHADOWS}, 1, 1, 1, true},
        {"no sun shadows", {D::SUNLIGHT_DIRECT_LIGHTING}, 1, 1, 1, true},
        {"first fade out", sun, 0, 1, 1, true},
        {"second fade on", sun, 1, 1, 0, false},
        {"only the third on", sun, 1, 0, 0.5f, false},
        {"second and third out", sun, 1, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScatteringEffect effect;
        // Each fade reaches its value at 100; the clock stands at 200.
        const float values[3] = {c.first, c.second, c.third};
        for (size_t i = 0; i < ScatteringEffect::NUM_FADES; ++i) {
            effect.GetFade(i) = {0, 1.0f - values[i], 100, values[i]};
        }
        effect.SetCurrentTime(200);
        EXPECT_EQ(ScatteringEffect::IsInactive(effect, c.scene), c.inactive);
    }
    // Read at the effect's own clock: half way, the first fade is not 0 yet.
    ScatteringEffect fading;
    fading.GetFade(0) = {0, 1.0f, 100, 0.0f};
    fading.GetFade(1) = {0, 1.0f, 100, 1.0f};
    fading.SetCurrentTime(50);
    EXPECT_FALSE(ScatteringEffect::IsInactive(fading, sun));
    fading.SetCurrentTime(100);
    EXPECT_TRUE(ScatteringEffect::IsInactive(fading, sun));
}

// A model's geometry drawn through the queue and the geometry renderer with
// the engine's own shaders, lit by the model's irradiance.
class IrradianceDrawTest : public effects_testing::EffectsRendererGLTest {
protected:
    void SetUp() override
    {
        EffectsRendererGLTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        m_effects.RegisterEffect(EffectDefine::VIEW_TRANSFORMS, &m_viewTransforms);
        m_main.type = RENDER_PASS_MAIN;
        m_view.renderPasses = {&m_main};
        m_view.viewKindFlags = forwardLightingPass;
    }
    void TearDown() override
    {
        m_queues.ClearAll();
        m_effects.UnregisterEffect(EffectDefine::VIEW_TRANSFORMS);
    }

    // Four grey quads side by side, facing the camera, whose vertices carry
    // the normals +x, +y, +z and -x: each shows the irradiance from its side.
    // `skinned`: every vertex on bone 0, so that the batch has bones.
    static vmk::shared_ptr<Model> MakeQuadsModel(bool skinned = false)
    {
        testcontent::GeometryBodyDesc body;
        body.lods.emplace_back();
        const std::array<std::array<int8_t, 3>, 4> normals = {{{127, 0, 0}, {0, 127, 0}, {0, 0, 127}, {-127, 0, 0}}};
        for (size_t q = 0; q < normals.size(); ++q) {
            const int16_t left = static_cast<int16_t>(-1000 + 500 * static_cast<int>(q) + 50);
            const int16_t right = static_cast<int16_t>(left + 400);
            const uint16_t base = static_cast<uint16_t>(body.vertices.size());
            for (const auto& corner : {std::array<int16_t, 2>{left, -400}, std::array<int16_t, 2>{right, -400},
                                       std::array<int16_t, 2>{left, 400}, std::array<int16_t, 2>{right, 400}}) {
                testcontent::GeometryVertexDesc vertex;
                vertex.position = {corner[0], corner[1], 0};
                vertex.normal = normals[q];
                vertex.boneId = skinned ? 0 : 0xFFFF;
                body.vertices.push_back(vertex);
            }
            for (const uint16_t index : {0, 1, 2, 2, 1, 3}) {
                body.lods[0].push_back(static_cast<uint16_t>(base + index));
            }
            body.faceColours.push_back(0x0060);
            body.faceColours.push_back(0x0060);
        }
        body.boneIds = skinned;
        testcontent::ModelPacketDesc desc;
        desc.geometry.push_back(testcontent::GeometrySection(body));
        const testcontent::Bytes bytes = testcontent::WriteModelPacket(desc);
        CheckedPacket packet(bytes.data(), bytes.size());
        auto model = vmk::make_shared<Model>();
        EXPECT_EQ(model->Decode(packet), ModelDecodeStatus::OK);
        const MaterialSettingsTable noMaterials;
        for (const auto& instance : model->GetGeometryInstances()) {
            instance->ApplyColours(noMaterials);
            instance->SetupShaderSlots(false, 2);
        }
        ModelTestAccess::SetState(*model, ModelConstructedState::DATA_MAT_AND_ATLAS);
        model->PackVertexData();
        model->Upload();
        EXPECT_EQ(model->GetConstructedState(), ModelConstructedState::DATA_MAT_ATLAS_AND_UPLOADED);
        return model;
    }

    // Queues the model in the main pass, draws its item into a cleared
    // frame and returns the picture.
    golden::Image Draw(Model& model)
    {
        model.AddDrawables(m_queues, *m_renderers, m_view, m_effects);
        const RenderQueue& queue = m_queues.GetQueue(RENDER_PASS_MAIN, 0);
        EXPECT_EQ(queue.GetSize(), 1u);
        if (queue.GetSize() != 1) {
            return {};
        }
        auto* pItem = static_cast<GeometryBatchRenderItem*>(queue.GetEntries()[0].pItem);
        const ShaderSlot& slot = pItem->GetInstance()->GetRenderMaterial().GetShaderSlot(RENDER_PASS_MAIN);
        EXPECT_TRUE(slot.GetEffectiveDefines().Test(EffectDefine::IRRADIANCE_LIGHTING));
        slot.GetShader()->WaitForCompile();
        slot.GetShader()->PollReady(m_effects);
        EXPECT_TRUE(slot.GetShader()->IsReady());

        RenderContext& context = Context();
        DrawFrame frame;
        EXPECT_TRUE(OpenFrame(frame));
        // The picture keeps the cleared alpha (the vertex alpha fades).
        BlendStateDesc blendDesc;
        blendDesc.m_RenderTargetBlend[0].m_RenderTargetWriteMask =
            COLOUR_WRITE_RED | COLOUR_WRITE_GREEN | COLOUR_WRITE_BLUE;
        BlendState colourOnly(blendDesc);
        frame.state.GetRenderPipelineState().m_pBlendState = &colourOnly;
        const uint32_t before = context.GetFrameStatistics().m_Triangles;
        pItem->Draw(*m_renderers, frame.state, m_view, RENDER_PASS_MAIN, m_effects);
        EXPECT_EQ(context.GetFrameStatistics().m_Triangles - before, 8u);
        golden::Image image = golden::ReadFramebuffer(0, 0, s_fixture->m_desc.m_Width, s_fixture->m_desc.m_Height);
        context.EndFrame();
        m_queues.ClearAll();
        return image;
    }

    // Orthographic: model units of +-1000 span the viewport's width and
    // height.
    void SetOrthographic(const Model& model)
    {
        const float scale = model.GetGeometryInstances()[0]->GetBatch().GetDequantisationScale();
        ASSERT_GT(scale, 0.0f);
        Matrix4x4 projection = Matrix4x4::Identity();
        projection.m[0][0] = 1.0f / (1000.0f * scale);
        projection.m[1][1] = 1.0f / (1000.0f * scale);
        projection.m[2][2] = -0.001f;
        m_viewTransforms.m_projection = projection;
        m_view.projectionMatrix = projection;
        m_viewTransforms.m_camera = Vector3(0.0f, 0.0f, 1.0f);
        m_view.cameraPosition = m_viewTransforms.m_camera;
    }

    // The colour at the centre of quad `q` of the picture.
    static std::array<uint8_t, 3> QuadCentre(const golden::Image& image, uint32_t q)
    {
        const uint32_t x = image.m_width * (2 * q + 1) / 8;
        const uint32_t y = image.m_height / 2;
        const uint8_t* pixel = &image.m_rgba[(size_t(y) * image.m_width + x) * 4];
        return {pixel[0], pixel[1], pixel[2]};
    }

    SceneEffects m_effects;
    effects_testing::ViewTransformsEffect m_viewTransforms;
    SceneRenderPass m_main;
    SceneViewData m_view;
    SceneRenderQueues m_queues;
};

// Red light from +x, green from +y and blue from +z over a dim grey
// ambient: each quad takes the colour of its normal's side, the -x quad only
// the ambient; with irradiance softly off every quad is lit alike.
TEST_F(IrradianceDrawTest, GeometryTakesTheModelsIrradiance)
{
    const auto model = MakeQuadsModel();
    SetOrthographic(*model);

    // Coefficients in (l, m) order: 0 the constant band, then the linear
    // band's -y, z and -x terms.
    const float red[9] = {1.5f, 0.0f, 0.0f, -2.0f, 0, 0, 0, 0, 0};
    const float green[9] = {1.5f, -2.0f, 0.0f, 0.0f, 0, 0, 0, 0, 0};
    const float blue[9] = {1.5f, 0.0f, 2.0f, 0.0f, 0, 0, 0, 0, 0};
    model->SetIrradiance(PackSky(red, green, blue));

    m_effects.SetEnabledDefines({EffectDefine::VIEW_TRANSFORMS, EffectDefine::VERTEX_COLOUR,
                                 EffectDefine::SUNLIGHT_DIRECT_LIGHTING, EffectDefine::IRRADIANCE_LIGHTING});
    const golden::Image lit = Draw(*model);
    ASSERT_FALSE(lit.m_rgba.empty());
    const auto px = QuadCentre(lit, 0);
    const auto py = QuadCentre(lit, 1);
    const auto pz = QuadCentre(lit, 2);
    const auto nx = QuadCentre(lit, 3);
    EXPECT_GT(px[0], px[1] + 20) << "+x is red";
    EXPECT_GT(py[1], py[0] + 20) << "+y is green";
    EXPECT_GT(pz[2], pz[0] + 20) << "+z is blue";
    EXPECT_LT(nx[0], px[0]) << "-x sees only the ambient";
    EXPECT_TRUE(golden::MatchesGolden("effects/irradiance-lit-geometry", lit, 3));

    m_effects.SetEnabledDefines({EffectDefine::VIEW_TRANSFORMS, EffectDefine::VERTEX_COLOUR,
                                 EffectDefine::SUNLIGHT_DIRECT_LIGHTING, EffectDefine::IRRADIANCE_LIGHTING,
                                 EffectDefine::SOFT_DISABLE_IRRADIANCE});
    const golden::Image neutral = Draw(*model);
    ASSERT_FALSE(neutral.m_rgba.empty());
    EXPECT_EQ(QuadCentre(neutral, 0), QuadCentre(neutral, 3)) << "neutral light is the same from every side";
    EXPECT_EQ(QuadCentre(neutral, 1), QuadCentre(neutral, 2));
}

// A batch with bones and no animation state draws with the shared identity
// bones: through the engine's vertex shader it lands where the same batch
// without bones does.
TEST_F(IrradianceDrawTest, IdentityBonesLeaveTheGeometryInPlace)
{
    const auto plain = MakeQuadsModel(false);
    const auto skinned = MakeQuadsModel(true);
    ASSERT_EQ(skinned->GetGeometryInstances()[0]->GetBatch().GetBoneCount(), 2u);
    SetOrthographic(*plain);
    const float red[9] = {1.5f, 0.0f, 0.0f, -2.0f, 0, 0, 0, 0, 0};
    const float green[9] = {1.5f, -2.0f, 0.0f, 0.0f, 0, 0, 0, 0, 0};
    const float blue[9] = {1.5f, 0.0f, 2.0f, 0.0f, 0, 0, 0, 0, 0};
    plain->SetIrradiance(PackSky(red, green, blue));
    skinned->SetIrradiance(PackSky(red, green, blue));
    m_effects.SetEnabledDefines({EffectDefine::VIEW_TRANSFORMS, EffectDefine::VERTEX_COLOUR,
                                 EffectDefine::SUNLIGHT_DIRECT_LIGHTING, EffectDefine::IRRADIANCE_LIGHTING,
                                 EffectDefine::ANIMATION_VERTEX});
    const golden::Image expected = Draw(*plain);
    const golden::Image posed = Draw(*skinned);
    ASSERT_FALSE(posed.m_rgba.empty());
    EXPECT_TRUE(skinned->GetGeometryInstances()[0]->GetRenderMaterial().GetShaderSlot(RENDER_PASS_MAIN)
                    .GetEffectiveDefines().Test(EffectDefine::ANIMATION_VERTEX));
    EXPECT_TRUE(posed.m_rgba == expected.m_rgba);
}

} // namespace
