// The frame hand-off between the logic thread and the main thread: one
// meeting at the render core's frame barrier with its completion step (the
// frame halves' swap), against the standard library's two-party barrier.
// And the client application's main-thread frame with an empty client,
// headless at 1024 x 768: frames per second and the main thread's CPU time
// per frame (the driver rasterises on its own threads, so this is the share
// spent outside GL drawing).

#include "libs/clientapp/ClientApp.h"
#include "libs/framework/gameclient/GameClientInterface.h"
#include "libs/hal/thread/ThreadPool.h"
#include "libs/tidemark/etrendercore/ETRenderCore.h"
#include "libs/tidemark/etrendercore/KVRRenderer.h"
#include "libs/vmk/AutoSingleton.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <barrier>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace {

void FrameHandOffOurs(benchmark::State& state)
{
    zun::tidemark::ETRenderCore core;
    zun::tidemark::FrameBarrier& barrier = core.GetFrameBarrier();
    std::thread logic([&barrier] {
        while (barrier.ArriveAndWait()) {
        }
    });
    for (auto _ : state) {
        benchmark::DoNotOptimize(barrier.ArriveAndWait());
    }
    barrier.Shutdown();
    logic.join();
    state.SetItemsProcessed(state.iterations());
}

void FrameHandOffStd(benchmark::State& state)
{
    std::barrier<> barrier(2);
    std::atomic<bool> stop{false};
    std::thread logic([&] {
        while (!stop.load(std::memory_order_acquire)) {
            barrier.arrive_and_wait();
        }
    });
    for (auto _ : state) {
        barrier.arrive_and_wait();
    }
    // Frees a partner waiting in its phase without waiting for one that
    // already saw the stop and left.
    stop.store(true, std::memory_order_release);
    barrier.arrive_and_drop();
    logic.join();
    state.SetItemsProcessed(state.iterations());
}

class EmptyClient final : public zun::GameClientInterface {
public:
    bool ParseCommandLine(const vmk::Array<vmk::string>&) override { return true; }
    bool Draw(bool, float) override { return zun::tidemark::KVRRenderer::Instance().PresentLogicFrame(); }
};

vmk::unique_ptr<zun::GameClientInterface> MakeEmptyClient(zun::ClientApp&)
{
    return vmk::make_unique<EmptyClient>();
}

double ThreadCpuSeconds()
{
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

void MainThreadFrameOurs(benchmark::State& state)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    zun::ClientApp::SetClientFactory(&MakeEmptyClient);
    {
        zun::ClientApp app;
        zun::AppInitParams params;
        params.m_Width = 1024;
        params.m_Height = 768;
        params.m_Scale = 1.0f;
        if (!app.MainInit(params)) {
            state.SkipWithError("no render context");
            return;
        }
        app.SetRunning(true);
        app.SetFrameRateCaps(0, 0);
        app.MainUpdate(0.016f);
        const double cpuStart = ThreadCpuSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        for (auto _ : state) {
            app.MainUpdate(0.016f);
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        const double cpu = ThreadCpuSeconds() - cpuStart;
        state.counters["fps"] = static_cast<double>(state.iterations()) / wall;
        state.counters["main_cpu_share"] = cpu / wall;
        state.counters["main_cpu_us_per_frame"] = cpu * 1e6 / static_cast<double>(state.iterations());
        app.SetRunning(false);
        app.MainShutdown();
        app.MainWindowShutdown();
    }
    zun::ClientApp::SetClientFactory(nullptr);
    vmk::AutoSingleton<zun::ThreadPool>::Destroy();
}

} // namespace

BENCHMARK(FrameHandOffOurs)->Name("FrameHandOff/ours")->UseRealTime();
BENCHMARK(FrameHandOffStd)->Name("FrameHandOff/base:std::barrier")->UseRealTime();
BENCHMARK(MainThreadFrameOurs)->Name("MainThreadFrame/ours/1024x768")->UseRealTime()->Iterations(300);

BENCHMARK_MAIN();
