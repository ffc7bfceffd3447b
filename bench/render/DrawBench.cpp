// Draw submission on Mesa, headless: the CPU cost of one tiny draw through
// the draw-call state on the vertex-array-object path and on the dynamic
// path, against a raw glDrawArrays with everything bound once beforehand;
// and the GL calls and state-cache hits of a recorded frame of mixed draws.

#include "bench/support/OffscreenRenderDevice.h"
#include "libs/hal/render/CommonRenderStates.h"
#include "libs/hal/render/DrawCallState.h"
#include "libs/hal/render/OGL/GLUtils.h"
#include "libs/hal/render/OGL/ImmediateRenderContext_OGL.h"
#include "libs/hal/render/OGL/RenderTypesInc_OGL.h"
#include "libs/hal/render/PooledBuffer.h"
#include "libs/hal/render/RenderContext.h"
#include "libs/hal/render/ShaderProgram.h"
#include "libs/hal/render/VertexBuffer.h"
#include "libs/vmk/managed_ptr/make_unique.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zun;

constexpr VertexElementDesc ELEMENTS[] = {
    {0, "aPosition", SHADER_INPUT_FORMAT_FLOAT3, 0, VERTEX_USAGE_POSITION, 0, 1},
    {0, "aColour", SHADER_INPUT_FORMAT_UBYTE4N, 1, VERTEX_USAGE_COLOUR, 0, 2},
};

struct Vertex {
    float m_position[3];
    uint8_t m_colour[4];
};

// One pixel-sized triangle: the GPU side of a draw stays small, so the
// figures show the submission cost.
constexpr Vertex TRIANGLE[3] = {
    {{0.0f, 0.0f, 0.0f}, {255, 0, 0, 255}},
    {{0.01f, 0.0f, 0.0f}, {255, 0, 0, 255}},
    {{0.0f, 0.01f, 0.0f}, {255, 0, 0, 255}},
};

// A device drawing into a small offscreen window with a colour program and
// the draw-call state pools, inside a frame.
class DrawFrame {
public:
    DrawFrame() : m_target(64, 64)
    {
        m_caches = vmk::make_unique<RenderStateCaches>();
        m_viewport.m_Width = static_cast<int32_t>(m_target.Width());
        m_viewport.m_Height = static_cast<int32_t>(m_target.Height());
        if (!m_target.IsReady()) {
            return;
        }
        const std::string vertex = std::string(ShaderUtils::WriteShaderPreamble(GL_VERTEX_SHADER, {}).c_str()) +
                                   "attribute vec3 aPosition;\nattribute vec4 aColour;\nvarying vec4 vColour;\n"
                                   "void main() { vColour = aColour; gl_Position = vec4(aPosition, 1.0); }\n";
        const std::string pixel = std::string(ShaderUtils::WriteShaderPreamble(GL_FRAGMENT_SHADER, {}).c_str()) +
                                  "varying vec4 vColour;\nuniform float uScale;\nvoid main() { gl_FragColor = vColour * uScale; }\n";
        m_program = vmk::make_unique<ShaderProgram>("bench");
        m_ready = m_program->Create(vertex.c_str(), pixel.c_str(), ELEMENTS, 2, 0) && Context().BeginFrame();
    }
    ~DrawFrame()
    {
        if (m_ready) {
            Context().EndFrame();
        }
        m_program = nullptr;
    }

    RenderContext& Context() { return m_target.Context(); }
    bool IsReady() const { return m_ready; }
    ShaderProgram& Program() { return *m_program; }

    // The pipeline and output merger every draw of these benchmarks uses.
    void SetUp(DrawCallState& state, const RasterState* pRaster)
    {
        RenderPipelineState& pipeline = state.GetRenderPipelineState();
        pipeline.m_pShaderProgram = m_program.get();
        pipeline.m_pRasterState = pRaster;
        pipeline.m_pDepthStencilState = &CommonRenderStates::Instance().GetDepthStencilState(CommonRenderStates::DEPTH_STENCIL_DISABLED);
        state.GetOutputMergerState().m_Viewports.assign(1, m_viewport);
    }
    const RasterState& NoCulling() const { return m_noCulling; }

    // Finishes the GPU work of the frame and starts another, so the
    // driver's queue does not grow across iterations.
    void NextFrame()
    {
        Context().EndFrame();
        Context().Finish();
        m_target.Device().CallEndFrameCallbacks();
        Context().BeginFrame();
    }

private:
    static RasterStateDesc NoCullingDesc()
    {
        RasterStateDesc desc;
        desc.m_CullMode = 0;
        return desc;
    }

    bench_support::OffscreenRenderDevice m_target;
    vmk::unique_ptr<RenderStateCaches> m_caches;
    vmk::unique_ptr<ShaderProgram> m_program;
    RasterState m_noCulling{NoCullingDesc()};
    Viewport m_viewport;
    bool m_ready = false;
};

DrawFrame& GetFrame()
{
    static DrawFrame* s_pFrame = new DrawFrame();
    return *s_pFrame;
}

// One static state drawn again and again: after the first draw its
// vertex-array object stays bound, so the figure is the submission path.
void DrawVAO_Ours(benchmark::State& state)
{
    DrawFrame& frame = GetFrame();
    if (!frame.IsReady()) {
        state.SkipWithError("no GL context");
        return;
    }
    VertexBuffer buffer;
    buffer.Create(sizeof(TRIANGLE), 0, TRIANGLE);
    DrawCallState draw;
    frame.SetUp(draw, &frame.NoCulling());
    draw.GetInputAssemblerState().SetVertexBuffer(&frame.Program().GetVertexDeclaration(), &buffer);
    const auto count = static_cast<size_t>(state.range(0));
    RenderContext& context = frame.Context();
    for (auto _ : state) {
        for (size_t i = 0; i < count; ++i) {
            context.Draw(draw, PRIMITIVE_TRIANGLES, 0, 3);
        }
        state.PauseTiming();
        frame.NextFrame();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
    draw.GetInputAssemblerState().Clear();
}

// Every draw streams its triangle through a dynamic buffer.
void DrawDynamic_Ours(benchmark::State& state)
{
    DrawFrame& frame = GetFrame();
    if (!frame.IsReady()) {
        state.SkipWithError("no GL context");
        return;
    }
    DynamicBuffer stream;
    DrawCallState draw;
    frame.SetUp(draw, &frame.NoCulling());
    draw.GetInputAssemblerState().SetFlags(InputAssemblerState::Flags::DYNAMIC);
    const auto count = static_cast<size_t>(state.range(0));
    RenderContext& context = frame.Context();
    const auto drawFrame = [&]() {
        for (size_t i = 0; i < count; ++i) {
            stream.Next(context);
            stream.SetData(TRIANGLE, sizeof(TRIANGLE));
            draw.GetInputAssemblerState().SetVertexBuffer(&frame.Program().GetVertexDeclaration(),
                                                          &stream.GetCurrent());
            context.Draw(draw, PRIMITIVE_TRIANGLES, 0, 3);
        }
    };
    // Until the pool hands back buffers instead of making them.
    for (int warmUp = 0; warmUp < 6; ++warmUp) {
        drawFrame();
        frame.NextFrame();
    }
    for (auto _ : state) {
        for (size_t i = 0; i < count; ++i) {
            stream.Next(context);
            stream.SetData(TRIANGLE, sizeof(TRIANGLE));
            draw.GetInputAssemblerState().SetVertexBuffer(&frame.Program().GetVertexDeclaration(),
                                                          &stream.GetCurrent());
            context.Draw(draw, PRIMITIVE_TRIANGLES, 0, 3);
        }
        state.PauseTiming();
        frame.NextFrame();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}

// The same number of draws with the program, buffer and attributes bound
// once: the GL work alone.
void DrawRaw(benchmark::State& state)
{
    DrawFrame& frame = GetFrame();
    if (!frame.IsReady()) {
        state.SkipWithError("no GL context");
        return;
    }
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(TRIANGLE), TRIANGLE, GL_STATIC_DRAW);
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<const void*>(12));
    glUseProgram(frame.Program().GetNativeShaderProgram());
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    const auto count = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        for (size_t i = 0; i < count; ++i) {
            glDrawArrays(GL_TRIANGLES, 0, 3);
        }
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &buffer);
    // Back to the state the context's cache believes in.
    frame.NextFrame();
    frame.Context().GetImmediateContext().ApplyDefaultState(true);
}

// The GL a streamed draw needs at least: its own buffer (one per draw of
// the frame, reused the next frame after the finish), its three vertices
// written with glBufferSubData, the two attribute pointers set again for the
// new buffer, and the draw. The fair baseline of the dynamic path, which
// the resident-data draw above is not.
void DrawStreamedRaw(benchmark::State& state)
{
    DrawFrame& frame = GetFrame();
    if (!frame.IsReady()) {
        state.SkipWithError("no GL context");
        return;
    }
    const auto count = static_cast<size_t>(state.range(0));
    std::vector<GLuint> buffers(count);
    glGenBuffers(static_cast<GLsizei>(count), buffers.data());
    for (GLuint buffer : buffers) {
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, sizeof(TRIANGLE), nullptr, GL_DYNAMIC_DRAW);
    }
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glUseProgram(frame.Program().GetNativeShaderProgram());
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    for (auto _ : state) {
        for (size_t i = 0; i < count; ++i) {
            glBindBuffer(GL_ARRAY_BUFFER, buffers[i]);
            glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(TRIANGLE), TRIANGLE);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
            glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<const void*>(12));
            glDrawArrays(GL_TRIANGLES, 0, 3);
        }
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(static_cast<GLsizei>(count), buffers.data());
    frame.NextFrame();
    frame.Context().GetImmediateContext().ApplyDefaultState(true);
}

// Counts GL calls, and the draws among them.
class CallCounter final : public GLCallObserver {
public:
    void OnGLCall(const char* callText) override
    {
        ++m_calls;
        if (strncmp(callText, "glDraw", 6) == 0) {
            ++m_draws;
        }
    }
    uint64_t m_calls = 0;
    uint64_t m_draws = 0;
};

// A frame as a renderer records it: 512 draws over 8 buffers, 4 raster
// states and 2 blend states in runs of 16, with per-draw uniform values that
// repeat. Reports GL calls per frame and the share of state sets that the
// caches answered without GL.
void RecordedFrame_Ours(benchmark::State& state)
{
    DrawFrame& frame = GetFrame();
    if (!frame.IsReady()) {
        state.SkipWithError("no GL context");
        return;
    }
    const CommonRenderStates& presets = CommonRenderStates::Instance();
    std::vector<std::unique_ptr<VertexBuffer>> buffers;
    for (int i = 0; i < 8; ++i) {
        buffers.push_back(std::make_unique<VertexBuffer>());
        buffers.back()->Create(sizeof(TRIANGLE), 0, TRIANGLE);
    }
    constexpr uint32_t DRAWS = 512;
    std::vector<std::unique_ptr<DrawCallState>> draws;
    for (uint32_t i = 0; i < DRAWS; ++i) {
        auto draw = std::make_unique<DrawCallState>();
        frame.SetUp(*draw, i / 16 % 4 == 0 ? &frame.NoCulling() : &presets.GetRasterState(i / 16 % 4));
        draw->GetRenderPipelineState().m_pBlendState = &presets.GetBlendState(i / 16 % 2);
        draw->GetInputAssemblerState().SetVertexBuffer(&frame.Program().GetVertexDeclaration(),
                                                       buffers[i / 16 % 8].get());
        draws.push_back(std::move(draw));
    }
    RenderContext& context = frame.Context();
    CallCounter counter;
    const int32_t scale = frame.Program().GetUniformLocation("uScale");
    uint64_t frames = 0;
    for (auto _ : state) {
        SetGLCallObserver(&counter);
        for (uint32_t i = 0; i < DRAWS; ++i) {
            frame.Program().SetFloat(scale, static_cast<float>(i / 64));
            context.Draw(*draws[i], PRIMITIVE_TRIANGLES, 0, 3);
        }
        SetGLCallObserver(nullptr);
        ++frames;
        state.PauseTiming();
        frame.NextFrame();
        state.ResumeTiming();
    }
    // Per draw the context asks for the blend, depth-stencil and raster
    // states, the program, the viewport, the scissor, the render target, the
    // input and one uniform: nine sets, each a GL call or more without the
    // caches.
    const double perFrame = static_cast<double>(counter.m_calls) / static_cast<double>(frames);
    const double stateCalls = perFrame - static_cast<double>(counter.m_draws) / static_cast<double>(frames);
    state.counters["gl_calls_per_frame"] = perFrame;
    state.counters["gl_calls_per_draw"] = perFrame / DRAWS;
    state.counters["state_hit_rate"] = 1.0 - stateCalls / (9.0 * DRAWS);
    for (auto& draw : draws) {
        draw->GetInputAssemblerState().Clear();
    }
}

} // namespace

BENCHMARK(DrawVAO_Ours)->Name("DrawVAO/ours")->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawRaw)->Name("DrawVAO/base:gles")->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
// Every streamed draw holds a buffer for the four frames the pool rests it:
// 2,000 draws a frame keep 10,000 buffers, within the GPU-memory monitor's
// 12,288 records.
BENCHMARK(DrawDynamic_Ours)->Name("DrawDynamic/ours")->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawRaw)->Name("DrawDynamic/base:gles")->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawStreamedRaw)->Name("DrawDynamic/base:gles-streamed")->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(RecordedFrame_Ours)->Name("RecordedFrame/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
