// The state a frame sets before each draw (depth-stencil, raster and blend
// states, viewport, scissor) through the context's state cache, against
// sending the same GL calls every time as a renderer without a cache would.
// "Unchanged" sets the state the previous draw had; "Alternating" switches
// between two depth-stencil states on every draw, so the cache applies them.
// Runs on Mesa, headless.

#include "bench/support/OffscreenRenderDevice.h"
#include "libs/hal/render/CommonRenderStates.h"
#include "libs/hal/render/OGL/ImmediateRenderContext_OGL.h"
#include "libs/hal/render/OGL/RenderTypesInc_OGL.h"
#include "libs/hal/render/RenderContext.h"

#include <benchmark/benchmark.h>

namespace {

using namespace zun;

// A device drawing into a small offscreen window, inside a frame.
class Frame {
public:
    Frame() : m_target(64, 64) { m_ready = m_target.IsReady() && Context().BeginFrame(); }
    ~Frame()
    {
        if (m_ready) {
            Context().EndFrame();
        }
    }

    RenderContext& Context() { return m_target.Context(); }
    bool IsReady() const { return m_ready; }

private:
    bench_support::OffscreenRenderDevice m_target;
    bool m_ready = false;
};

const Viewport VIEWPORT{0, 0, 64, 64, 0.0f, 1.0f};

void SetThroughCache(ImmediateRenderContext& context, const DepthStencilState& depthStencil)
{
    const CommonRenderStates& states = CommonRenderStates::Instance();
    context.SetDepthStencilState(&depthStencil);
    context.SetRasterState(&states.GetDefaultRasterState());
    context.SetBlendState(&states.GetDefaultBlendState());
    context.SetViewports(&VIEWPORT, 1);
    context.SetScissor(false, 0, 0, 0, 0);
}

// The calls of applying the states without a cache.
void SetDirectly(bool depthWrites)
{
    glEnable(GL_DEPTH_TEST);
    glDepthMask(depthWrites ? GL_TRUE : GL_FALSE);
    glDepthFunc(GL_LESS);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glLineWidth(1.0f);
    glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    glDisable(GL_BLEND);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glViewport(VIEWPORT.m_X, VIEWPORT.m_Y, VIEWPORT.m_Width, VIEWPORT.m_Height);
    glDepthRangef(VIEWPORT.m_MinDepth, VIEWPORT.m_MaxDepth);
    glDisable(GL_SCISSOR_TEST);
}

void Unchanged_Ours(benchmark::State& state)
{
    Frame frame;
    if (!frame.IsReady()) {
        state.SkipWithError("no render context");
        return;
    }
    ImmediateRenderContext& context = frame.Context().GetImmediateContext();
    const DepthStencilState& depthStencil = CommonRenderStates::Instance().GetDefaultDepthStencilState();
    for (auto _ : state) {
        SetThroughCache(context, depthStencil);
    }
}

void Unchanged_GL(benchmark::State& state)
{
    Frame frame;
    if (!frame.IsReady()) {
        state.SkipWithError("no render context");
        return;
    }
    for (auto _ : state) {
        SetDirectly(true);
    }
}

void Alternating_Ours(benchmark::State& state)
{
    Frame frame;
    if (!frame.IsReady()) {
        state.SkipWithError("no render context");
        return;
    }
    ImmediateRenderContext& context = frame.Context().GetImmediateContext();
    const CommonRenderStates& states = CommonRenderStates::Instance();
    const DepthStencilState& writing = states.GetDefaultDepthStencilState();
    const DepthStencilState& reading = states.GetDepthStencilState(CommonRenderStates::DEPTH_STENCIL_LESS_NO_WRITE);
    bool write = false;
    for (auto _ : state) {
        write = !write;
        SetThroughCache(context, write ? writing : reading);
    }
}

void Alternating_GL(benchmark::State& state)
{
    Frame frame;
    if (!frame.IsReady()) {
        state.SkipWithError("no render context");
        return;
    }
    bool write = false;
    for (auto _ : state) {
        write = !write;
        SetDirectly(write);
    }
}

BENCHMARK(Unchanged_Ours)->Name("SetDrawStates/ours/unchanged");
BENCHMARK(Unchanged_GL)->Name("SetDrawStates/base:gles/unchanged");
BENCHMARK(Alternating_Ours)->Name("SetDrawStates/ours/alternating");
BENCHMARK(Alternating_GL)->Name("SetDrawStates/base:gles/alternating");

} // namespace

BENCHMARK_MAIN();
