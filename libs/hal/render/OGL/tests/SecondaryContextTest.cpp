// Secondary contexts on the pool's workers: what a worker makes is drawn by
// the main context, a worker may wait for the render thread while the main
// thread waits for it, a context reset gives the workers contexts that share
// the new one's objects, programs compile and link on a worker behind a sync
// fence, and a device without several contexts has none.

#include "libs/hal/render/BuiltInShaderLibrary.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/HALTextures.h"
#include "libs/hal/render/OGL/tests/GLTestSupport.h"
#include "libs/hal/render/RenderTargets.h"
#include "libs/hal/render/RenderToTexture.h"
#include "libs/hal/render/ShaderUtils.h"
#include "libs/hal/render/SyncFence.h"
#include "libs/hal/render/Texture2D.h"
#include "libs/hal/render/VertexBuffer.h"
#include "libs/hal/thread/ThisThread.h"
#include "libs/hal/thread/ThreadPool.h"
#include "libs/vmk/AutoSingleton.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace zun;
using namespace zun::render;
using namespace zun::render_testing;

constexpr float UNIT_MATRIX[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
using Colour = std::array<uint8_t, 4>;

Colour WorkerColour(uint32_t index)
{
    return Colour{static_cast<uint8_t>(40 + 50 * index), static_cast<uint8_t>(220 - 40 * index),
                  static_cast<uint8_t>(90 + 30 * index), 255};
}

// What one worker made: a 2 x 2 texture of its colour and a quad of its
// colour over its own column of the drawable.
struct WorkerObjects {
    uint32_t m_index = 0;
    Texture2D m_texture;
    VertexBuffer m_quad;
    bool m_onOwnContext = false;
};

class SecondaryContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_fixture.m_initialised);
        ASSERT_TRUE(m_fixture.m_device->HasSecondaryRenderContexts());
        m_caches = std::make_unique<RenderStateCaches>(8, 8, 8);
        Context().Lock();
        m_library = std::make_unique<BuiltInShaderLibrary>();
        m_workers = vmk::AutoSingleton<ThreadPool>::Instance().GetNumWorkers();
    }
    void TearDown() override
    {
        m_objects.clear();
        m_library = nullptr;
        Context().Unlock();
    }
    RenderContext& Context() { return m_fixture.Context(); }
    uint32_t ColumnWidth() const { return m_fixture.m_desc.m_Width / m_workers; }

    // Every worker makes its objects on its own context.
    void MakeObjectsOnWorkers()
    {
        m_objects.clear();
        for (uint32_t i = 0; i < m_workers; ++i) {
            m_objects.push_back(std::make_unique<WorkerObjects>());
            m_objects.back()->m_index = i;
        }
        std::atomic<uint32_t> next{0};
        RenderDevice& device = *m_fixture.m_device;
        RenderContext* pMain = &Context();
        device.RunWithThreadPoolRenderContexts([&](RenderContext& context) {
            WorkerObjects& objects = *m_objects[next.fetch_add(1)];
            objects.m_onOwnContext = !this_thread::IsMainThread() && &context != pMain &&
                                     context.GetDesc().m_SecondaryContext &&
                                     device.GetCurrentThreadRenderContext() == &context && context.IsLocked();
            const Colour colour = WorkerColour(objects.m_index);
            std::array<uint8_t, 16> texels{};
            for (size_t t = 0; t < texels.size(); ++t) {
                texels[t] = colour[t % 4];
            }
            CreateHALTexture2D(objects.m_texture, 2, 2, texels.data(), 1, texels.size(), false, false, false,
                               HAL_FORMAT_RGBA8);
            const float left = -1.0f + 2.0f * static_cast<float>(objects.m_index) / static_cast<float>(m_workers);
            const float right = left + 2.0f / static_cast<float>(m_workers);
            const float r = colour[0] / 255.0f;
            const float g = colour[1] / 255.0f;
            const float b = colour[2] / 255.0f;
            const VertexColourVertex quad[6] = {
                {left, -1, 0, r, g, b, 1}, {right, -1, 0, r, g, b, 1}, {left, 1, 0, r, g, b, 1},
                {left, 1, 0, r, g, b, 1},  {right, -1, 0, r, g, b, 1}, {right, 1, 0, r, g, b, 1},
            };
            objects.m_quad.Create(sizeof(quad), 0, quad);
        });
    }

    // Each worker's texture into its column of a target, resolved onto the
    // drawable; then the column's centre.
    void ExpectTexturesDrawInTheirColumns()
    {
        RenderTargets target;
        ASSERT_TRUE(target.CreateColourTarget(m_fixture.m_desc.m_Width, m_fixture.m_desc.m_Height, FORMAT_RGBA8,
                                              false, false, 0, 0, 0));
        ASSERT_TRUE(Context().BeginFrame());
        DrawCallState state;
        state.GetRenderPipelineState().m_pDepthStencilState =
            &m_fixture.m_states->GetDepthStencilState(CommonRenderStates::DEPTH_STENCIL_DISABLED);
        OutputMergerState& outputMerger = state.GetOutputMergerState();
        outputMerger.SetRenderTargets(&target);
        Viewport full;
        full.m_Width = static_cast<int32_t>(m_fixture.m_desc.m_Width);
        full.m_Height = static_cast<int32_t>(m_fixture.m_desc.m_Height);
        outputMerger.m_Viewports.assign(1, full);
        RasterStateDesc noCulling;
        noCulling.m_CullMode = 0;
        RasterState raster(noCulling);
        state.GetRenderPipelineState().m_pRasterState = &raster;
        ShaderProgram& program = BuiltInShaderLibrary::GetTextureProgram();
        program.Bind(Context());
        program.SetMatrices(BuiltInShaderLibrary::WORLD_MATRIX, 1, UNIT_MATRIX);
        program.SetMatrices(BuiltInShaderLibrary::VIEW_PROJECTION_MATRIX, 1, UNIT_MATRIX);
        RenderToTextureState drawer;
        for (const auto& objects : m_objects) {
            ASSERT_TRUE(objects->m_texture.IsCreated()) << "worker " << objects->m_index;
            const PixelRect rect{static_cast<int32_t>(objects->m_index * ColumnWidth()), 0,
                                 static_cast<int32_t>(ColumnWidth()),
                                 static_cast<int32_t>(m_fixture.m_desc.m_Height)};
            ASSERT_TRUE(RenderToTexture(drawer, Context(), state, objects->m_texture, &rect));
        }
        Context().SetRenderTargets(&target);
        Context().ResolveRenderTargets(nullptr, RESOLVE_COLOUR);
        Context().SetRenderTargets(nullptr);
        for (const auto& objects : m_objects) {
            EXPECT_EQ(ReadPixel(static_cast<int32_t>(objects->m_index * ColumnWidth() + ColumnWidth() / 2),
                                static_cast<int32_t>(m_fixture.m_desc.m_Height / 2)),
                      WorkerColour(objects->m_index))
                << "texture of worker " << objects->m_index;
        }
        Context().EndFrame();
    }

    RenderFixture m_fixture{2.0f};
    std::unique_ptr<RenderStateCaches> m_caches;
    std::unique_ptr<BuiltInShaderLibrary> m_library;
    uint32_t m_workers = 0;
    std::vector<std::unique_ptr<WorkerObjects>> m_objects;
};

TEST_F(SecondaryContextTest, WhatWorkersMakeTheMainContextDraws)
{
    MakeObjectsOnWorkers();
    for (const auto& objects : m_objects) {
        EXPECT_TRUE(objects->m_onOwnContext) << "worker " << objects->m_index;
    }
    ExpectTexturesDrawInTheirColumns();

    // The workers' vertex buffers, through the vertex-array objects of the
    // main context.
    ASSERT_TRUE(Context().BeginFrame());
    ShaderProgram& program = BuiltInShaderLibrary::GetVertexColourProgram();
    program.Bind(Context());
    program.SetMatrices(BuiltInShaderLibrary::WORLD_MATRIX, 1, UNIT_MATRIX);
    program.SetMatrices(BuiltInShaderLibrary::VIEW_PROJECTION_MATRIX, 1, UNIT_MATRIX);
    DrawCallState state;
    state.GetRenderPipelineState().m_pShaderProgram = &program;
    state.GetRenderPipelineState().m_pDepthStencilState =
        &m_fixture.m_states->GetDepthStencilState(CommonRenderStates::DEPTH_STENCIL_DISABLED);
    RasterStateDesc noCulling;
    noCulling.m_CullMode = 0;
    RasterState raster(noCulling);
    state.GetRenderPipelineState().m_pRasterState = &raster;
    Viewport full;
    full.m_Width = static_cast<int32_t>(m_fixture.m_desc.m_Width);
    full.m_Height = static_cast<int32_t>(m_fixture.m_desc.m_Height);
    state.GetOutputMergerState().m_Viewports.assign(1, full);
    const Vector4 black(0.0f, 0.0f, 0.0f, 0.0f);
    Context().ClearColour(&black, 1);
    for (const auto& objects : m_objects) {
        ASSERT_TRUE(objects->m_quad.IsCreated());
        state.GetInputAssemblerState().SetVertexBuffer(&program.GetVertexDeclaration(), &objects->m_quad);
        ASSERT_TRUE(Context().Draw(state, PRIMITIVE_TRIANGLES, 0, 6));
    }
    for (const auto& objects : m_objects) {
        EXPECT_EQ(ReadPixel(static_cast<int32_t>(objects->m_index * ColumnWidth() + 1), 3),
                  WorkerColour(objects->m_index))
            << "quad of worker " << objects->m_index;
    }
    Context().EndFrame();
}

TEST_F(SecondaryContextTest, WorkersMayWaitForTheRenderThreadWhileItWaitsForThem)
{
    std::atomic<uint32_t> ranOnMain{0};
    std::atomic<uint32_t> answered{0};
    RenderContext& main = Context();
    m_fixture.m_device->RunWithThreadPoolRenderContexts([&](RenderContext&) {
        const bool ran = main.RunOnContextThread([&](RenderContext&) {
            if (this_thread::IsMainThread()) {
                ranOnMain.fetch_add(1);
            }
        });
        if (ran) {
            answered.fetch_add(1);
        }
    });
    EXPECT_EQ(ranOnMain.load(), m_workers);
    EXPECT_EQ(answered.load(), m_workers);
}

TEST_F(SecondaryContextTest, AfterAResetTheWorkersShareTheNewContextsObjects)
{
    // Only with their contexts made again do the workers' objects belong to
    // the new context; otherwise they would land in the old share group and
    // the main context would draw its invalid texture instead.
    m_library = nullptr;
    Context().Unlock();
    ASSERT_TRUE(Context().Reset(m_fixture.m_desc));
    Context().Lock();
    ASSERT_TRUE(m_fixture.m_device->HasSecondaryRenderContexts());
    m_library = std::make_unique<BuiltInShaderLibrary>();
    MakeObjectsOnWorkers();
    ExpectTexturesDrawInTheirColumns();
}

std::string WithPreamble(uint32_t type, const char* body)
{
    return std::string(ShaderUtils::WriteShaderPreamble(type, ShaderPrecisions{}).c_str()) + body;
}

constexpr const char* FLAT_VERTEX = "attribute vec3 aPosition;\n"
                                    "attribute vec4 aColour;\n"
                                    "varying vec4 vColour;\n"
                                    "void main() {\n"
                                    "  vColour = aColour;\n"
                                    "  gl_Position = vec4(aPosition, 1.0);\n"
                                    "}\n";
constexpr const char* FLAT_PIXEL = "varying vec4 vColour;\n"
                                   "void main() { gl_FragColor = vColour.bgra; }\n";

// The device as one with sync objects would be: threaded programs keep
// their flags.
class ThreadedProgramTest : public SecondaryContextTest {
protected:
    void SetUp() override
    {
        SecondaryContextTest::SetUp();
        RenderDeviceCaps& caps = m_fixture.m_device->EditDeviceCaps();
        caps.m_SyncFenceObjectsSync = true;
        caps.m_AsyncShaderPrograms = true;
    }

    // Polls until the program left the job's states, with a deadline.
    static bool WaitUntilSettled(const ShaderProgram& program)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            const ShaderProgramLinkState state = program.GetLinkState();
            if (state == ShaderProgramLinkState::READY || state == ShaderProgramLinkState::FAILED) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
};

TEST_F(ThreadedProgramTest, AProgramLinkedOnAWorkerDrawsAfterItsFence)
{
    const int32_t liveFences = SyncFence::GetLiveCount();
    ShaderProgram program("Threaded");
    const std::string vertex = WithPreamble(GL_VERTEX_SHADER, FLAT_VERTEX);
    const std::string pixel = WithPreamble(GL_FRAGMENT_SHADER, FLAT_PIXEL);
    ASSERT_TRUE(program.Create(vertex.c_str(), pixel.c_str(), BuiltInShaderLibrary::GetVertexColourElements(), 2,
                               SHADER_COMPILE_THREADED));
    EXPECT_EQ(program.GetCompileFlags(), SHADER_COMPILE_THREADED);
    EXPECT_TRUE(program.IsRegistered()) << "a threaded program hears the frame ends";
    ASSERT_TRUE(WaitUntilSettled(program));
    ASSERT_TRUE(program.IsReady());
    EXPECT_EQ(SyncFence::GetLiveCount(), liveFences + 1) << "the worker left its fence";
    // The end of a frame hands the fence to the render thread, which waits
    // on it once.
    m_fixture.m_device->CallEndFrameCallbacks();
    EXPECT_EQ(SyncFence::GetLiveCount(), liveFences);
    m_fixture.m_device->CallEndFrameCallbacks();
    EXPECT_EQ(SyncFence::GetLiveCount(), liveFences);

    ASSERT_NE(program.GetNativeShaderProgram(), 0u);
    ASSERT_TRUE(Context().BeginFrame());
    const VertexColourVertex triangle[3] = {
        {-1.0f, -1.0f, 0.0f, 0.0f, 0.5f, 1.0f, 1.0f},
        {3.0f, -1.0f, 0.0f, 0.0f, 0.5f, 1.0f, 1.0f},
        {-1.0f, 3.0f, 0.0f, 0.0f, 0.5f, 1.0f, 1.0f},
    };
    VertexBuffer buffer;
    ASSERT_TRUE(buffer.Create(sizeof(triangle), 0, triangle));
    DrawCallState state;
    state.GetRenderPipelineState().m_pShaderProgram = &program;
    state.GetRenderPipelineState().m_pDepthStencilState =
        &m_fixture.m_states->GetDepthStencilState(CommonRenderStates::DEPTH_STENCIL_DISABLED);
    RasterStateDesc noCulling;
    noCulling.m_CullMode = 0;
    RasterState raster(noCulling);
    state.GetRenderPipelineState().m_pRasterState = &raster;
    Viewport full;
    full.m_Width = static_cast<int32_t>(m_fixture.m_desc.m_Width);
    full.m_Height = static_cast<int32_t>(m_fixture.m_desc.m_Height);
    state.GetOutputMergerState().m_Viewports.assign(1, full);
    state.GetInputAssemblerState().SetVertexBuffer(&program.GetVertexDeclaration(), &buffer);
    ASSERT_TRUE(Context().Draw(state, PRIMITIVE_TRIANGLES, 0, 3));
    EXPECT_EQ(ReadPixel(5, 5), (Colour{255, 128, 0, 255})) << "the program's own swizzle";
    Context().EndFrame();
}

TEST_F(ThreadedProgramTest, ABrokenProgramOfAnAsyncJobEndsFailedAndKeepsNothing)
{
    // The worker's context reports the compile error: collect it instead of
    // failing the test.
    static std::atomic<int> s_errors{0};
    s_errors = 0;
    SetGLDebugMessageHandler([](const char*) { s_errors.fetch_add(1); });
    const int32_t liveFences = SyncFence::GetLiveCount();
    ShaderProgram program("Broken");
    const std::string vertex = WithPreamble(GL_VERTEX_SHADER, FLAT_VERTEX);
    const std::string pixel = WithPreamble(GL_FRAGMENT_SHADER, "void main() { gl_FragColor = nothing; }\n");
    EXPECT_TRUE(program.Create(vertex.c_str(), pixel.c_str(), BuiltInShaderLibrary::GetVertexColourElements(), 2,
                               SHADER_COMPILE_THREADED_ASYNC))
        << "true while the job runs";
    EXPECT_EQ(program.GetNativeShaderProgram(), 0u);
    EXPECT_EQ(program.GetLinkState(), ShaderProgramLinkState::FAILED);
    EXPECT_EQ(SyncFence::GetLiveCount(), liveFences);
    SetGLDebugMessageHandler(&FailOnDriverError);
    EXPECT_GE(s_errors.load(), 1);
    program.Destroy();

    // The flags survive only where the device has sync objects.
    m_fixture.m_device->EditDeviceCaps().m_AsyncShaderPrograms = false;
    ShaderProgram plain("Plain");
    const std::string goodPixel = WithPreamble(GL_FRAGMENT_SHADER, FLAT_PIXEL);
    ASSERT_TRUE(plain.Create(vertex.c_str(), goodPixel.c_str(), BuiltInShaderLibrary::GetVertexColourElements(), 2,
                             SHADER_COMPILE_THREADED));
    EXPECT_EQ(plain.GetCompileFlags(), 0);
    EXPECT_TRUE(plain.IsReady()) << "made on the calling thread";
    EXPECT_FALSE(plain.IsRegistered());
}

TEST(SecondaryContextOffTest, WithoutSeveralContextsThereAreNoWorkerContexts)
{
    RenderFixture fixture(1.0f, false);
    fixture.m_device->EditDeviceCaps().m_DisableMultiContext = true;
    ASSERT_TRUE(fixture.m_device->CreateRenderContexts(fixture.m_desc));
    const RenderDeviceCaps& caps = fixture.m_device->GetDeviceCaps();
    EXPECT_FALSE(caps.m_MultiContext || caps.m_MultiContextResourceCreation || caps.m_AsyncShaderPrograms);
    EXPECT_FALSE(fixture.m_device->HasSecondaryRenderContexts());
    EXPECT_DEATH(fixture.m_device->RunWithThreadPoolRenderContexts([](RenderContext&) {}), "m_MultiContext is off");
    RenderContextDesc secondary = fixture.m_desc;
    secondary.m_SecondaryContext = true;
    EXPECT_DEATH(ImmediateRenderContext().Init(secondary), "m_MultiContext");
}

} // namespace
