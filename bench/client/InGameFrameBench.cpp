// One frame of the whole client in the game state: the client application
// (its render side on this thread, the real client on its logic thread, an
// offscreen GL window at 800 x 600 on llvmpipe) logged in to the local world
// (tests/support/world: the terrain around the spawn, the other players,
// NPCs and objects, the chat box and the root interface), the frame drawn
// and waited for on the GPU; against a frame that only clears the drawable
// and waits for it, in the same run and the same GL context. Neither is
// presented (there is no display). The one login serves both rows. Goal:
// the frame under 16.7 ms; the ratio says what the world costs over the
// least a frame costs.

#include "libs/hal/render/RenderContext.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderTypes.h"
#include "libs/math/Vector.h"
#include "projects/etclient/Client.h"
#include "tests/support/world/LocalWorldClient.h"
#include "tests/support/world/WorldGame.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using zun::testcontent::LocalWorldClient;

// The logged-in client both rows draw with.
LocalWorldClient* g_pInGameWorld = nullptr;

zun::RenderContext& InGameContext()
{
    return *zun::RenderDevice::Instance().GetRenderThreadRenderContext();
}

void InGameFrameOurs(benchmark::State& state)
{
    if (g_pInGameWorld == nullptr) {
        state.SkipWithError("not logged in");
        return;
    }
    LocalWorldClient& world = *g_pInGameWorld;
    // Unpaced: the sleep to the display's rate is not the frame's work.
    world.App().SetFrameRateCaps(0, 0);
    for (auto _ : state) {
        world.App().MainUpdate(0.016f);
        zun::RenderContext& context = InGameContext();
        context.Lock();
        context.WaitForGPU();
        context.Unlock();
    }
    if (world.State() != zun::Client::CLIENT_STATE_GAME) {
        state.SkipWithError("the client left the game");
    }
}

void InGameFrameClear(benchmark::State& state)
{
    if (g_pInGameWorld == nullptr) {
        state.SkipWithError("not logged in");
        return;
    }
    zun::RenderContext& context = InGameContext();
    const zun::Vector4 colour(0.0f, 0.0f, 0.0f, 1.0f);
    for (auto _ : state) {
        context.Lock();
        if (context.BeginFrame()) {
            context.SetRenderTargets(nullptr);
            context.ClearColour(&colour, 1);
            context.ClearDepthStencil(0, zun::CLEAR_DEPTH | zun::CLEAR_STENCIL, 1.0f);
            context.EndFrame();
        }
        context.WaitForGPU();
        context.Unlock();
    }
}

} // namespace

BENCHMARK(InGameFrameOurs)->Name("InGameFrame/ours")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(InGameFrameClear)->Name("InGameFrame/base:clear")->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    // Headless, as the tests run: no display, no sound device.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    bool failed = false;
    {
        auto pWorld = std::make_unique<LocalWorldClient>(800, 600);
        std::string error = pWorld->Start();
        if (error.empty()) {
            error = pWorld->LogIn();
        }
        // The map built and around the player before the frames count.
        if (error.empty() && !pWorld->FramesUntil([&] { return pWorld->Game()->GetEvents().m_mapLoaded > 0; },
                                                  std::chrono::seconds(30))) {
            error = "the map did not load";
        }
        if (!error.empty()) {
            std::fprintf(stderr, "in-game frame benchmark: %s\n", error.c_str());
            failed = true;
        } else {
            pWorld->Frames(30);
            g_pInGameWorld = pWorld.get();
        }
        benchmark::RunSpecifiedBenchmarks();
        g_pInGameWorld = nullptr;
    }
    benchmark::Shutdown();
    return failed ? 1 : 0;
}
