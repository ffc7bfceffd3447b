// The effect manager on the headless driver: the define block of a shader
// text, effect calls per draw and per ready program, the per-draw uniform
// setters; the fog effect's distance test; and the colour-target lookup on the render thread and another.

#include "libs/graphics/kestrel7/effects/ColourTargetLookup.h"
#include "libs/graphics/kestrel7/effects/Effect.h"
#include "libs/graphics/kestrel7/effects/EffectManager.h"
#include "libs/graphics/kestrel7/effects/FogDistanceEffect.h"
#include "libs/graphics/kestrel7/effects/tests/EffectsGLFixture.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/RenderStateValues.h"
#include "libs/hal/render/RenderTargets.h"
#include "libs/hal/render/ShaderProgram.h"
#include "libs/hal/render/ShaderUtils.h"
#include "libs/hal/render/Texture.h"
#include "libs/hal/render/tests/RenderFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace zun;
using namespace zun::graphics;

const std::string BANNER = "\n"
                           "/***************************************************/\n"
                           "/***************** Effect Defines ******************/\n"
                           "/***************************************************/\n";
const std::string CLOSE = "\n/*************************************************/\n\n";

std::string DefineBlock(const EffectDefines& defines)
{
    vmk::string text = "prefix";
    vmk::string& returned = EffectManager::WriteEffectDefines(defines, text);
    EXPECT_EQ(&returned, &text);
    return std::string(text.c_str()).substr(6);
}

TEST(EffectDefineBlockTest, BannerDefinesInOrderAndClose)
{
    ASSERT_EQ(BANNER.size(), 163u);
    ASSERT_EQ(CLOSE.size(), 54u);
    EXPECT_EQ(DefineBlock(EffectDefines()), BANNER + CLOSE);
    EXPECT_EQ(DefineBlock({EffectDefine::DEBUG_TERRAIN_SPECULAR_MAX}),
              BANNER + "#define DEBUG_TERRAIN_SPECULAR_MAX\n" + CLOSE);
    EXPECT_EQ(DefineBlock({EffectDefine::ANIMATION_COLOUR_RGB, EffectDefine::DEBUG_TANGENTS}),
              BANNER + "#define DEBUG_TANGENTS\n#define ANIMATION_COLOUR_RGB\n" + CLOSE);
}

TEST(AlphaTestThresholdTest, ThresholdIsHalfAStepAboveTheByteValue)
{
    struct Case {
        int32_t m_threshold;
        float m_value;
    };
    const Case cases[] = {{255, 1.0019609f}, {0, 0.0019607844f}, {-1, -0.0019607844f}, {90, 0.35490197f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_threshold);
        const float value = EffectManager::GetAlphaTestThresholdValue(c.m_threshold);
        EXPECT_EQ(std::bit_cast<uint32_t>(value), std::bit_cast<uint32_t>(c.m_value)) << value;
    }
}

// Squared distances against a fog distance of 12 (144): a point exactly at
// the distance is not beyond it.
TEST(FogDistanceEffectTest, BeyondOnlyPastTheSquaredFogDistance)
{
    FogDistanceEffect fog(12.0f);
    EffectManager manager;
    manager.RegisterEffect(EffectDefine::FOG_DISTANCE, &fog, false);
    const auto& registered = static_cast<const FogDistanceEffect&>(*manager.GetEffect(EffectDefine::FOG_DISTANCE));
    struct Case {
        float m_squaredDistance;
        bool m_beyond;
    };
    const Case cases[] = {{143.9f, false}, {144.0f, false}, {144.1f, true}, {0.0f, false}, {1.0e6f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_squaredDistance);
        EXPECT_EQ(FogDistanceEffect::IsBeyond(registered, c.m_squaredDistance), c.m_beyond);
    }
    // A squared distance is compared with the square, not the distance.
    fog.SetFogDistance(2.0f);
    EXPECT_TRUE(FogDistanceEffect::IsBeyond(registered, 4.5f));
    EXPECT_FALSE(FogDistanceEffect::IsBeyond(registered, 3.0f));
    EXPECT_EQ(manager.GetEffectMask().Test(EffectDefine::FOG_DISTANCE), false) << "nothing to apply per draw";
}

// Callers check readiness before they draw: a program that is not ready
// reaching the manager is our own fault, and so is a missing target set.
TEST(EffectManagerMisuseTest, NotReadyProgramAndMissingTargetsAreFatal)
{
    ShaderProgram program("not ready");
    const EffectManager manager;
    EXPECT_DEATH(manager.SetupShaderProgram(program, {EffectDefine::TINT}), "shaderProgram.IsReady\\(\\)");
    EXPECT_DEATH(EffectManager::SetAlphaTestThreshold(program, 0), "IsReady\\(\\)");
    EXPECT_DEATH(EffectManager::SetDebugInstanceColour(program, 0.0f, 0.0f, 0.0f, 1.0f), "IsReady\\(\\)");
    EXPECT_DEATH(GetFirstColourTargetTexture(vmk::shared_ptr<RenderTargets>()), "renderTargets != nullptr");
}

// Records the order of the calls every effect of a test receives.
struct CallLog {
    std::vector<std::pair<char, int>> m_calls;
};

class RecordingEffect final : public Effect {
public:
    RecordingEffect(CallLog& log, int id) : m_log(log), m_id(id) {}
    void Apply(DrawCallState&, RenderContext&, ShaderProgram&) override { m_log.m_calls.emplace_back('A', m_id); }
    void SetupShaderProgram(ShaderProgram& program) override
    {
        EXPECT_TRUE(program.IsReady());
        m_log.m_calls.emplace_back('S', m_id);
    }

private:
    CallLog& m_log;
    int m_id;
};

constexpr VertexElementDesc POSITION_ONLY[] = {
    {0, "aPosition", SHADER_INPUT_FORMAT_FLOAT2, 0, VERTEX_USAGE_POSITION, 0, 1},
};

class EffectManagerTest : public effects_testing::EffectsGLTest {
protected:
    // A ready program; `pixelUniforms` declares what its pixel stage reads.
    void MakeProgram(ShaderProgram& program, const char* pixelUniforms, const char* pixelColour)
    {
        const std::string vertex =
            std::string(ShaderUtils::WriteShaderPreamble(SHADER_STAGE_VERTEX, {}).c_str()) +
            "attribute vec2 aPosition;\nvoid main() { gl_Position = vec4(aPosition, 0.0, 1.0); }\n";
        const std::string pixel = std::string(ShaderUtils::WriteShaderPreamble(SHADER_STAGE_PIXEL, {}).c_str()) +
                                  pixelUniforms + "void main() { gl_FragColor = " + pixelColour + "; }\n";
        ASSERT_TRUE(program.Create(vertex.c_str(), pixel.c_str(), POSITION_ONLY, 1, 0));
        ASSERT_TRUE(program.IsReady());
    }
};

TEST_F(EffectManagerTest, DrawCallsActiveEffectsInAscendingDefineOrder)
{
    CallLog log;
    RecordingEffect e3(log, 3);
    RecordingEffect e5(log, 5);
    RecordingEffect e70(log, 70);
    EffectManager manager;
    // Registered in descending order: the order of calls follows the defines.
    manager.RegisterEffect(EffectDefine::ANIMATION_COLOUR_RGB, &e70);
    manager.RegisterEffect(EffectDefine::DEBUG_FRESNEL, &e5, false);
    manager.RegisterEffect(EffectDefine::DEBUG_TANGENTS, &e3);
    EXPECT_EQ(manager.GetEffectMask(), EffectDefines({EffectDefine::DEBUG_TANGENTS, EffectDefine::ANIMATION_COLOUR_RGB}));

    ShaderProgram program("effects");
    DrawCallState drawCallState;
    manager.ApplyEffects(drawCallState, Context(), program,
                         {EffectDefine::DEBUG_FRESNEL, EffectDefine::DEBUG_ALBEDO, EffectDefine::TINT});
    EXPECT_TRUE(log.m_calls.empty()) << "no define of the draw is in the per-draw mask";

    manager.ApplyEffects(drawCallState, Context(), program,
                         {EffectDefine::ANIMATION_COLOUR_RGB, EffectDefine::DEBUG_FRESNEL, EffectDefine::DEBUG_TANGENTS,
                          EffectDefine::TINT});
    EXPECT_EQ(log.m_calls, (std::vector<std::pair<char, int>>{{'A', 3}, {'A', 70}}));

    manager.UnregisterEffect(EffectDefine::ANIMATION_COLOUR_RGB);
    EXPECT_EQ(manager.GetEffect(EffectDefine::ANIMATION_COLOUR_RGB), nullptr);
    log.m_calls.clear();
    manager.ApplyEffects(drawCallState, Context(), program,
                         {EffectDefine::ANIMATION_COLOUR_RGB, EffectDefine::DEBUG_TANGENTS});
    EXPECT_EQ(log.m_calls, (std::vector<std::pair<char, int>>{{'A', 3}}));
}

TEST_F(EffectManagerTest, ReadyProgramIsSetUpOnlyWithUniformBuffers)
{
    ShaderProgram program("setup");
    MakeProgram(program, "", "vec4(1.0)");
    CallLog log;
    RecordingEffect e3(log, 3);
    RecordingEffect e5(log, 5);
    RecordingEffect e70(log, 70);
    EffectManager manager;
    manager.RegisterEffect(EffectDefine::ANIMATION_COLOUR_RGB, &e70);
    manager.RegisterEffect(EffectDefine::DEBUG_FRESNEL, &e5, false);
    manager.RegisterEffect(EffectDefine::DEBUG_TANGENTS, &e3);
    const EffectDefines defines = {EffectDefine::ANIMATION_COLOUR_RGB, EffectDefine::DEBUG_FRESNEL,
                                   EffectDefine::DEBUG_TANGENTS, EffectDefine::TINT};

    RenderDeviceCaps& caps = s_fixture->m_device->EditDeviceCaps();
    const bool uniformBuffers = caps.m_UniformBuffers;
    caps.m_UniformBuffers = false;
    manager.SetupShaderProgram(program, defines);
    EXPECT_TRUE(log.m_calls.empty());

    // Every effect of the defines, the mask aside; TINT has none.
    caps.m_UniformBuffers = true;
    manager.SetupShaderProgram(program, defines);
    caps.m_UniformBuffers = uniformBuffers;
    EXPECT_EQ(log.m_calls, (std::vector<std::pair<char, int>>{{'S', 3}, {'S', 5}, {'S', 70}}));
}

TEST_F(EffectManagerTest, UniformSettersReachOnlyProgramsThatDeclareThem)
{
    ShaderProgram declares("declares");
    MakeProgram(declares, "uniform float uAlphaTestThreshold;\nuniform vec4 uDebugInstanceColour;\n",
                "uDebugInstanceColour * uAlphaTestThreshold");
    ShaderProgram lacks("lacks");
    MakeProgram(lacks, "", "vec4(1.0)");
    ASSERT_GE(declares.GetUniformLocation("uAlphaTestThreshold"), 0);
    ASSERT_GE(declares.GetUniformLocation("uDebugInstanceColour"), 0);

    // A value that reaches a program is kept in its state cache.
    EffectManager::SetAlphaTestThreshold(declares, 90);
    EXPECT_EQ(declares.GetStateCache().GetBlockCount(), 1u);
    EffectManager::SetDebugInstanceColour(declares, 1.0f, 0.5f, 0.25f, 1.0f);
    EXPECT_EQ(declares.GetStateCache().GetBlockCount(), 2u);

    EffectManager::SetAlphaTestThreshold(lacks, -1);
    EffectManager::SetDebugInstanceColour(lacks, 1.0f, 0.5f, 0.25f, 1.0f);
    EXPECT_EQ(lacks.GetStateCache().GetBlockCount(), 0u);
}

// Colour targets: the test's thread is the render thread (it made the
// device's render-thread context); a second thread stands for the main
// thread and every other one.
class ColourTargetLookupTest : public EffectManagerTest {
protected:
    template <class Read>
    render::Texture* OnOtherThread(Read&& read)
    {
        render::Texture* pResult = nullptr;
        std::atomic<bool> done{false};
        std::thread other([&]() {
            EXPECT_FALSE(RenderDevice::Instance().IsRenderThread());
            pResult = read();
            done = true;
        });
        // The other thread may queue work for the render thread (a keep-alive
        // reference); run it while waiting.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done && std::chrono::steady_clock::now() < deadline) {
            Context().ExecutePendingCommands();
            std::this_thread::yield();
        }
        other.join();
        Context().ExecutePendingCommands();
        return pResult;
    }
};

TEST_F(ColourTargetLookupTest, EachThreadReadsItsOwnView)
{
    ASSERT_TRUE(RenderDevice::Instance().IsRenderThread());
    vmk::shared_ptr<RenderTargets> targets = RenderTargets::MakeShared();
    ASSERT_TRUE(targets->CreateColourTarget(16, 16, render::FORMAT_RGBA8, false, false, 0, 0, 0));
    render::Texture* const pColour = GetFirstColourTargetTexture(targets);
    ASSERT_NE(pColour, nullptr);
    EXPECT_EQ(OnOtherThread([&]() { return GetFirstColourTargetTexture(targets); }), pColour);

    // Destroyed from another thread: that thread's view empties at once, the
    // render thread's keeps the texture until it runs the queued release.
    std::atomic<bool> destroyed{false};
    std::thread other([&]() {
        targets->Destroy();
        EXPECT_EQ(GetFirstColourTargetTexture(targets), nullptr);
        destroyed = true;
    });
    other.join();
    ASSERT_TRUE(destroyed);
    EXPECT_EQ(GetFirstColourTargetTexture(targets), pColour) << "the render thread's view";
    Context().ExecutePendingCommands();
    EXPECT_EQ(GetFirstColourTargetTexture(targets), nullptr);
}

TEST_F(ColourTargetLookupTest, SetWithoutKeepAliveIsReadOnEveryThread)
{
    vmk::shared_ptr<RenderTargets> targets = RenderTargets::MakeShared();
    ASSERT_TRUE(targets->CreateColourTarget(8, 8, render::FORMAT_RGBA8, false, false, 0, 0,
                                            RenderTargets::NO_KEEP_ALIVE));
    render::Texture* const pColour = GetFirstColourTargetTexture(targets);
    ASSERT_NE(pColour, nullptr);
    EXPECT_EQ(OnOtherThread([&]() { return GetFirstColourTargetTexture(targets); }), pColour);
    // Such a set's owner destroys it on the render thread itself.
    targets->Destroy();

    vmk::shared_ptr<RenderTargets> empty = RenderTargets::MakeShared();
    EXPECT_EQ(GetFirstColourTargetTexture(empty), nullptr);
    EXPECT_EQ(OnOtherThread([&]() { return GetFirstColourTargetTexture(empty); }), nullptr);
}

} // namespace
