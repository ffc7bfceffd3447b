// The shader cache, its Shaders and the material slots on the headless
// driver: programs shared by text across declarations and define sets,
// requests told apart by their fields when hashes collide, failed programs
// that stay unready with one warning, slots that refetch only on a change of
// defines, and compiles on a pool worker set up on the polling thread.

#include "libs/graphics/kestrel7/effects/Effect.h"
#include "libs/graphics/kestrel7/effects/EffectManager.h"
#include "libs/graphics/kestrel7/materials/shaders/Shader.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderCache.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderSlot.h"
#include "libs/graphics/kestrel7/materials/shaders/tests/CacheTestGenerators.h"
#include "libs/graphics/kestrel7/renderer/SceneRenderPass.h"
#include "libs/graphics/kestrel7/renderer/SceneViewData.h"
#include "libs/hal/render/VertexDeclaration.h"
#include "libs/hal/render/tests/RenderFixture.h"
#include "libs/hal/thread/ThisThread.h"
#include "libs/hal/thread/ThreadPool.h"
#include "libs/vmk/AutoSingleton.h"
#include "libs/vmk/WarningChannel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

using namespace zun;
using namespace zun::graphics;
using namespace zun::graphics::cache_testing;
using namespace zun::render_testing;

// One pool worker with its secondary context is enough for threaded
// compiles, and cheap to set up for every test.
class ShaderCacheTestPool final : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (vmk::AutoSingleton<ThreadPool>::InstancePtr() == nullptr) {
            ThreadPool::CreateSingleton(1);
        }
    }
};

[[maybe_unused]] ::testing::Environment* const g_shaderCacheTestPool =
    ::testing::AddGlobalTestEnvironment(new ShaderCacheTestPool);

std::vector<std::string>& ShaderWarnings()
{
    static std::vector<std::string> s_messages;
    return s_messages;
}

void CollectShaderWarning(const char* message)
{
    ShaderWarnings().emplace_back(message);
}

// Which programs the effect was asked to set up, and whether on the main
// thread.
class SetupRecordingEffect final : public Effect {
public:
    void Apply(DrawCallState&, RenderContext&, ShaderProgram&) override {}
    void SetupShaderProgram(ShaderProgram& program) override
    {
        EXPECT_TRUE(program.IsReady());
        EXPECT_TRUE(this_thread::IsMainThread());
        m_programs.push_back(&program);
    }

    std::vector<const ShaderProgram*> m_programs;
};

constexpr VertexElementDesc COLOUR_IN_STREAM_1[] = {
    {0, "aVertexPosition", SHADER_INPUT_FORMAT_FLOAT3, 0, VERTEX_USAGE_POSITION, 0, 1},
    {1, "aVertexColour", SHADER_INPUT_FORMAT_UBYTE4N, 1, VERTEX_USAGE_COLOUR, 0, 2},
};
constexpr VertexElementDesc COLOUR_FIRST[] = {
    {0, "aVertexColour", SHADER_INPUT_FORMAT_UBYTE4N, 1, VERTEX_USAGE_COLOUR, 0, 2},
    {0, "aVertexPosition", SHADER_INPUT_FORMAT_FLOAT3, 0, VERTEX_USAGE_POSITION, 0, 1},
};

const EffectDefines PLAIN{EffectDefine::VIEW_TRANSFORMS};
const EffectDefines COLOURED{EffectDefine::VIEW_TRANSFORMS, EffectDefine::VERTEX_COLOUR};
const EffectDefines TINTED{EffectDefine::VIEW_TRANSFORMS, EffectDefine::TINT};

class ShaderCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_fixture.m_initialised);
        m_fixture.Context().Lock();
        // The device as one with sync objects would be: threaded programs
        // keep their flags and compile on the pool's worker.
        RenderDeviceCaps& caps = m_fixture.m_device->EditDeviceCaps();
        caps.m_SyncFenceObjectsSync = true;
        caps.m_AsyncShaderPrograms = true;
        RegisterCacheTestTypes(m_registry);
        m_effects.RegisterEffect(EffectDefine::VIEW_TRANSFORMS, &m_viewEffect, false);
        m_effects.RegisterEffect(EffectDefine::TINT, &m_tintEffect, false);
        ShaderWarnings().clear();
        m_previousSink = Shader::GetWarnings().SetSink(&CollectShaderWarning);
        m_declaration.Init(CACHE_TEST_VERTEX, 2);
    }
    void TearDown() override
    {
        Shader::GetWarnings().SetSink(m_previousSink);
        m_fixture.Context().Unlock();
    }

    std::shared_ptr<Shader> Get(const EffectDefines& defines, const VertexDeclaration& declaration,
                                uint8_t flags = 0, ShaderType type = COLOURED_TYPE)
    {
        return m_cache.GetShader(type, m_effects, defines, declaration, flags, RENDER_PASS_MAIN);
    }
    // Effect set-up only calls the effects on a device with uniform buffers;
    // texts are generated without them (the driver reads GLSL ES 1.00).
    void PollWithUniformBuffers(Shader& shader)
    {
        RenderDeviceCaps& caps = m_fixture.m_device->EditDeviceCaps();
        const bool uniformBuffers = caps.m_UniformBuffers;
        caps.m_UniformBuffers = true;
        shader.PollReady(m_effects);
        caps.m_UniformBuffers = uniformBuffers;
    }

    RenderFixture m_fixture;
    ShaderGeneratorRegistry m_registry;
    SetupRecordingEffect m_viewEffect;
    SetupRecordingEffect m_tintEffect;
    EffectManager m_effects;
    VertexDeclaration m_declaration;
    WarningChannel::Sink m_previousSink = nullptr;
    // Last: its Shaders go before the device.
    ShaderCache m_cache{m_registry};
};

TEST_F(ShaderCacheTest, DeclarationsThatBindTheSameAttributesShareOneProgram)
{
    VertexDeclaration otherStreams;
    otherStreams.Init(COLOUR_IN_STREAM_1, 2);
    VertexDeclaration colourFirst;
    colourFirst.Init(COLOUR_FIRST, 2);
    ASSERT_NE(otherStreams.GetHash(), m_declaration.GetHash());

    const int generatedBefore = GeneratedTextCount();
    const std::shared_ptr<Shader> first = Get(COLOURED, m_declaration);
    ASSERT_TRUE(first->IsReady());
    const std::shared_ptr<Shader> second = Get(COLOURED, otherStreams);
    EXPECT_EQ(second, first) << "same texts, same attribute locations";
    EXPECT_EQ(m_cache.GetEntryCount(), 2u);
    EXPECT_EQ(m_cache.GetCreatedCount(), 1u);
    EXPECT_EQ(GeneratedTextCount() - generatedBefore, 4) << "each new key generates both stages";

    // Known keys are found without generating.
    EXPECT_EQ(Get(COLOURED, m_declaration), first);
    EXPECT_EQ(Get(COLOURED, otherStreams), first);
    EXPECT_EQ(GeneratedTextCount() - generatedBefore, 4);

    // The same texts bound to other locations would draw wrongly with the
    // first program: they get their own.
    const std::shared_ptr<Shader> third = Get(COLOURED, colourFirst);
    EXPECT_NE(third, first);
    EXPECT_TRUE(third->IsReady());
    EXPECT_EQ(third->GetSourceHash(), first->GetSourceHash());
    EXPECT_EQ(m_cache.GetCreatedCount(), 2u);
    EXPECT_EQ(first->GetTag(), static_cast<int32_t>(RENDER_PASS_MAIN));
}

TEST_F(ShaderCacheTest, ShaderNumbersWrapAfter65536)
{
    Shader::SetNextId(65534);
    const std::shared_ptr<Shader> a = Get(PLAIN, m_declaration);
    const std::shared_ptr<Shader> b = Get(COLOURED, m_declaration);
    const std::shared_ptr<Shader> c = Get(TINTED, m_declaration);
    EXPECT_EQ(a->GetId(), 65534);
    EXPECT_EQ(b->GetId(), 65535);
    EXPECT_EQ(c->GetId(), 0);
    EXPECT_EQ(Shader::GetNextId(), 1);
    // A shared program keeps its number.
    VertexDeclaration otherStreams;
    otherStreams.Init(COLOUR_IN_STREAM_1, 2);
    EXPECT_EQ(Get(PLAIN, otherStreams)->GetId(), 65534);
    EXPECT_EQ(Shader::GetNextId(), 1);
}

TEST_F(ShaderCacheTest, CollidingHashesStillServeEachRequestItsOwnProgram)
{
    // Every request and every pair of texts hashes alike: only the stored
    // fields and the texts tell them apart.
    m_cache.ForceHashesForTesting(0x1234, 0x5678);
    const EffectDefines sets[] = {PLAIN, COLOURED, TINTED};
    std::vector<std::shared_ptr<Shader>> shaders;
    for (const EffectDefines& defines : sets) {
        shaders.push_back(Get(defines, m_declaration));
        EXPECT_EQ(shaders.back()->GetDefines(), defines);
        EXPECT_EQ(shaders.back()->GetSourceHash(), 0x5678u);
        EXPECT_TRUE(shaders.back()->IsReady());
    }
    EXPECT_NE(shaders[0], shaders[1]);
    EXPECT_NE(shaders[1], shaders[2]);
    EXPECT_NE(shaders[0], shaders[2]);
    EXPECT_EQ(m_cache.GetCreatedCount(), 3u);
    for (size_t i = 0; i < shaders.size(); ++i) {
        EXPECT_EQ(Get(sets[i], m_declaration), shaders[i]) << i;
    }
    // Another declaration with the same fields but its own layout is a key
    // of its own that shares by text.
    VertexDeclaration otherStreams;
    otherStreams.Init(COLOUR_IN_STREAM_1, 2);
    EXPECT_EQ(Get(TINTED, otherStreams), shaders[2]);
    EXPECT_EQ(m_cache.GetEntryCount(), 4u);
    EXPECT_EQ(m_cache.GetCreatedCount(), 3u);

    // Names are compared as text: the same names held elsewhere find the
    // same key.
    const std::string position = CACHE_TEST_VERTEX[0].m_Name;
    const std::string colour = CACHE_TEST_VERTEX[1].m_Name;
    VertexElementDesc copied[2] = {CACHE_TEST_VERTEX[0], CACHE_TEST_VERTEX[1]};
    copied[0].m_Name = position.c_str();
    copied[1].m_Name = colour.c_str();
    VertexDeclaration copiedNames;
    copiedNames.Init(copied, 2);
    EXPECT_EQ(Get(COLOURED, copiedNames), shaders[1]);
    EXPECT_EQ(m_cache.GetEntryCount(), 4u);
}

TEST_F(ShaderCacheTest, AFailedProgramStaysUnreadyAndWarnsOnce)
{
    // The driver reports the errors it logs; here they are expected.
    static std::atomic<int> s_driverErrors{0};
    s_driverErrors = 0;
    SetRenderDriverErrorHandler([](const char*) { ++s_driverErrors; });
    struct FailureCase {
        const char* m_name;
        EffectDefines m_defines;
        uint8_t m_flags;
    };
    const FailureCase cases[] = {
        {"compile error", {EffectDefine::VIEW_TRANSFORMS, EffectDefine::DEBUG_WIREFRAME}, 0},
        {"link error", {EffectDefine::VIEW_TRANSFORMS, EffectDefine::DEBUG_ALBEDO}, 0},
        {"compile error on the pool", {EffectDefine::VIEW_TRANSFORMS, EffectDefine::DEBUG_WIREFRAME,
                                       EffectDefine::VERTEX_COLOUR}, SHADER_COMPILE_THREADED_ASYNC},
        {"link error on the pool, waited for", {EffectDefine::VIEW_TRANSFORMS, EffectDefine::DEBUG_ALBEDO,
                                                EffectDefine::TINT}, SHADER_COMPILE_THREADED},
    };
    for (const FailureCase& failure : cases) {
        SCOPED_TRACE(failure.m_name);
        ShaderWarnings().clear();
        ShaderSlot slot;
        slot.SetEffectiveDefines(failure.m_defines);
        slot.GetReadyShader(m_effects, m_cache, COLOURED_TYPE, m_declaration, RENDER_PASS_MAIN, failure.m_flags);
        const std::shared_ptr<Shader> shader = slot.GetShader();
        ASSERT_NE(shader, nullptr);
        EXPECT_EQ(shader->GetCompileFlags(), failure.m_flags);
        shader->WaitForCompile();
        for (int poll = 0; poll < 3; ++poll) {
            slot.GetReadyShader(m_effects, m_cache, COLOURED_TYPE, m_declaration, RENDER_PASS_MAIN,
                                failure.m_flags);
            EXPECT_FALSE(shader->IsReady());
        }
        EXPECT_TRUE(shader->HasFailed());
        ASSERT_EQ(ShaderWarnings().size(), 1u);
        const std::string& warning = ShaderWarnings()[0];
        EXPECT_NE(warning.find("shader type 8"), std::string::npos) << warning;
        EXPECT_NE(warning.find(Shader::DescribeDefines(failure.m_defines)), std::string::npos) << warning;
        // The entry stays: the same key gets the same failed Shader.
        const uint32_t created = m_cache.GetCreatedCount();
        EXPECT_EQ(Get(failure.m_defines, m_declaration, failure.m_flags), shader);
        EXPECT_EQ(m_cache.GetCreatedCount(), created);
    }
    SetRenderDriverErrorHandler(&FailOnDriverError);
    EXPECT_GE(s_driverErrors, 1);
    EXPECT_EQ(Shader::DescribeDefines({EffectDefine::TINT, EffectDefine::VIEW_TRANSFORMS}), "VIEW_TRANSFORMS TINT");
    EXPECT_EQ(Shader::DescribeDefines({}), "(none)");
}

TEST_F(ShaderCacheTest, SlotsGoBackToTheCacheOnlyWhenTheirDefinesChange)
{
    ShaderSlot slot;
    slot.SetRequestedDefines(COLOURED);
    slot.SetEffectiveDefines(PLAIN);
    slot.GetReadyShader(m_effects, m_cache, COLOURED_TYPE, m_declaration, RENDER_PASS_MAIN, 0);
    const std::shared_ptr<Shader> plain = slot.GetShader();
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->IsReady());

    // A cache the slot would have to ask stays empty while nothing changes.
    ShaderCache other(m_registry);
    slot.GetReadyShader(m_effects, other, COLOURED_TYPE, m_declaration, RENDER_PASS_MAIN, 0);
    EXPECT_EQ(other.GetEntryCount(), 0u);
    EXPECT_EQ(slot.GetShader(), plain);

    slot.SetEffectiveDefines(COLOURED);
    slot.GetReadyShader(m_effects, m_cache, COLOURED_TYPE, m_declaration, RENDER_PASS_MAIN, 0);
    EXPECT_NE(slot.GetShader(), plain);
    EXPECT_EQ(slot.GetShader()->GetDefines(), COLOURED);
    EXPECT_EQ(plain.use_count(), 3) << "the slot let the old one go; the cache (key and texts) and this test hold it";

    // A slot whose defines share another set's program keeps it too.
    ShaderSlot shared;
    shared.SetEffectiveDefines(PLAIN);
    shared.GetReadyShader(m_effects, m_cache, PREAMBLE_ONLY_TYPE, m_declaration, RENDER_PASS_MAIN, 0);
    shared.SetEffectiveDefines(TINTED);
    shared.GetReadyShader(m_effects, m_cache, PREAMBLE_ONLY_TYPE, m_declaration, RENDER_PASS_MAIN, 0);
    EXPECT_EQ(shared.GetShader()->GetDefines(), PLAIN) << "the first requester's defines";
    shared.GetReadyShader(m_effects, other, PREAMBLE_ONLY_TYPE, m_declaration, RENDER_PASS_MAIN, 0);
    EXPECT_EQ(other.GetEntryCount(), 0u);

    slot.Reset();
    EXPECT_EQ(slot.GetShader(), nullptr);
    EXPECT_TRUE(slot.GetRequestedDefines().IsEmpty());
    EXPECT_TRUE(slot.GetEffectiveDefines().IsEmpty());
}

TEST_F(ShaderCacheTest, PoolCompilesAreSetUpByTheNextPollOnTheDrawingThread)
{
    ASSERT_TRUE(m_fixture.m_device->HasSecondaryRenderContexts());

    const std::shared_ptr<Shader> shader = Get(PLAIN, m_declaration, SHADER_COMPILE_THREADED_ASYNC);
    EXPECT_EQ(shader->GetCompileFlags(), SHADER_COMPILE_THREADED_ASYNC);
    EXPECT_FALSE(shader->IsReady());
    // Another define set with the same texts shares the compiling program;
    // its effects wait for it.
    const std::shared_ptr<Shader> preamble = Get(PLAIN, m_declaration, SHADER_COMPILE_THREADED_ASYNC,
                                                 PREAMBLE_ONLY_TYPE);
    EXPECT_EQ(Get(TINTED, m_declaration, SHADER_COMPILE_THREADED_ASYNC, PREAMBLE_ONLY_TYPE), preamble);

    shader->WaitForCompile();
    preamble->WaitForCompile();
    ASSERT_TRUE(shader->GetProgram().IsReady());
    EXPECT_FALSE(shader->IsReady()) << "set-up waits for a poll";
    EXPECT_TRUE(m_viewEffect.m_programs.empty());

    PollWithUniformBuffers(*shader);
    EXPECT_TRUE(shader->IsReady());
    PollWithUniformBuffers(*preamble);
    EXPECT_TRUE(preamble->IsReady());
    EXPECT_EQ(m_viewEffect.m_programs,
              (std::vector<const ShaderProgram*>{&shader->GetProgram(), &preamble->GetProgram(),
                                                 &preamble->GetProgram()}))
        << "each define set of the shared program";
    EXPECT_EQ(m_tintEffect.m_programs, (std::vector<const ShaderProgram*>{&preamble->GetProgram()}));
    PollWithUniformBuffers(*shader);
    EXPECT_EQ(m_viewEffect.m_programs.size(), 3u) << "set up once";

    // The minimap pass's threaded compile is waited for at the first poll.
    ShaderSlot slot;
    slot.SetEffectiveDefines(COLOURED);
    slot.GetReadyShader(m_effects, m_cache, COLOURED_TYPE, m_declaration, RENDER_PASS_MINIMAP,
                        SHADER_COMPILE_THREADED);
    EXPECT_EQ(slot.GetShader()->GetCompileFlags(), SHADER_COMPILE_THREADED);
    EXPECT_TRUE(slot.GetShader()->IsReady());

    // A view that waits for programs blocks until the compile ended.
    ShaderSlot waiting;
    waiting.SetEffectiveDefines(TINTED);
    waiting.GetReadyShader(m_effects, m_cache, COLOURED_TYPE, m_declaration, RENDER_PASS_MAIN,
                           SHADER_COMPILE_THREADED_ASYNC);
    SceneViewData view;
    view.compileFlags = VIEW_COMPILE_WAIT_FOR_PROGRAMS;
    const std::shared_ptr<Shader>& drawn = ShaderSlot::GetShader(waiting, view);
    ASSERT_EQ(drawn, waiting.GetShader());
    EXPECT_TRUE(drawn->GetProgram().IsReady());
    EXPECT_EQ(ShaderSlot::GetShader(ShaderSlot(), view), nullptr);

    // Without the device's threaded compiles both flags compile at once.
    m_fixture.m_device->EditDeviceCaps().m_AsyncShaderPrograms = false;
    VertexDeclaration colourFirst;
    colourFirst.Init(COLOUR_FIRST, 2);
    for (const uint8_t flags : {SHADER_COMPILE_THREADED, SHADER_COMPILE_THREADED_ASYNC}) {
        SCOPED_TRACE(static_cast<int>(flags));
        const EffectDefines defines = flags == SHADER_COMPILE_THREADED ? PLAIN : COLOURED;
        const std::shared_ptr<Shader> atOnce = Get(defines, colourFirst, flags);
        EXPECT_EQ(atOnce->GetCompileFlags(), 0);
        EXPECT_TRUE(atOnce->IsReady());
    }
}

// The requests are refused before anything is generated or compiled: no
// device is needed.
TEST(ShaderCacheDeathTest, RequestsOutsideTheTypesDefinesAreFatal)
{
    ShaderGeneratorRegistry registry;
    RegisterCacheTestTypes(registry);
    ShaderCache cache(registry);
    const EffectManager effects;
    VertexDeclaration declaration;
    declaration.Init(CACHE_TEST_VERTEX, 2);
    const auto request = [&](ShaderType type, const EffectDefines& defines) {
        cache.GetShader(type, effects, defines, declaration, 0, RENDER_PASS_MAIN);
    };
    // A required define missing, a define outside the generators' sets, a
    // type without generators.
    EXPECT_DEATH(request(COLOURED_TYPE, {EffectDefine::VERTEX_COLOUR}), "");
    EXPECT_DEATH(request(COLOURED_TYPE, {EffectDefine::VIEW_TRANSFORMS, EffectDefine::FOG_DEPTH}), "");
    EXPECT_DEATH(request(ShaderType::WATER, PLAIN), "");
}

} // namespace
