// From a fresh client to the title state against the test world served on
// loopback (an empty data folder: every archive is downloaded), with the
// client's own services, ticked without pauses. The counters give the wall
// milliseconds each loading step held the stage (named by the text it
// shows, progress texts counted with their step) and the whole start; the
// row's time is the whole start. No baseline: it is an absolute figure, and
// the steps show where a slow start goes.

#include "libs/hal/input/InputBase.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/ClientGlobals.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/contentserver/ContentServer.h"
#include "tests/support/world/TestWorld.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

using zun::Client;
using Clock = std::chrono::steady_clock;

int32_t WorldIdFor(uint16_t port)
{
    if (int32_t(port) + Client::CONTENT_PORT_OFFSET_2 - Client::CONTENT_PORT_OFFSET_1 <= 65535) {
        return int32_t(port) - Client::CONTENT_PORT_OFFSET_1;
    }
    return int32_t(port) - Client::CONTENT_PORT_OFFSET_2;
}

// The step a loading text belongs to: a progress text ("Loading fonts -
// 83%") is its step's.
std::string StepOf(const std::string& text)
{
    const size_t dash = text.find(" - ");
    return dash != std::string::npos && !text.empty() && text.back() == '%' ? text.substr(0, dash) : text;
}

void StartToTitle(benchmark::State& state)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const zun::testcontent::TestWorld world;
    std::map<std::string, double> stepMs;
    double totalMs = 0;
    for (auto _ : state) {
        zun::testcontent::ContentServer server;
        world.Serve(server);
        zun::testing_support::TemporaryDirectory folder;
        zun::InputBase input;
        zun::g_loadingText.clear();
        const Clock::time_point start = Clock::now();
        auto pClient = std::make_unique<Client>(nullptr, zun::ClientServices{});
        pClient->SetDataFolder(zun::FilePath(folder.Path().c_str()));
        pClient->Init(input);
        pClient->GetConfig().SetEnvironment(Client::ENVIRONMENT_LOCAL);
        pClient->GetConfig().SetHostAddress("127.0.0.1");
        pClient->GetConfig().SetWorldId(WorldIdFor(server.GetPort()));
        const Clock::time_point made = Clock::now();
        stepMs["(client made)"] += std::chrono::duration<double, std::milli>(made - start).count();
        const Clock::time_point limit = start + std::chrono::seconds(60);
        std::string step = "(no text yet)";
        Clock::time_point stepStart = made;
        bool reached = false;
        while (Clock::now() < limit) {
            pClient->Tick();
            const int32_t clientState = pClient->GetState();
            if (clientState == Client::CLIENT_STATE_ERROR) {
                break;
            }
            std::string now = StepOf(std::string(zun::g_loadingText.c_str()));
            if (now.empty()) {
                now = "(no text yet)";
            }
            if (now != step) {
                const Clock::time_point at = Clock::now();
                stepMs[step] += std::chrono::duration<double, std::milli>(at - stepStart).count();
                step = now;
                stepStart = at;
            }
            if (clientState == Client::CLIENT_STATE_TITLE) {
                reached = true;
                break;
            }
        }
        const Clock::time_point end = Clock::now();
        stepMs[step] += std::chrono::duration<double, std::milli>(end - stepStart).count();
        totalMs += std::chrono::duration<double, std::milli>(end - start).count();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        pClient->Quit();
        pClient->Shutdown();
        pClient = nullptr;
        if (!reached) {
            state.SkipWithError("the client did not reach the title");
            return;
        }
    }
    const double runs = double(state.iterations());
    for (const auto& [name, ms] : stepMs) {
        state.counters[name + " ms"] = ms / runs;
    }
    state.counters["whole start ms"] = totalMs / runs;
}

} // namespace

BENCHMARK(StartToTitle)->Name("StartToTitle/ours")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
