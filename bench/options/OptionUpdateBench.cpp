// A logic tick's update of the client's two option stores (DeviceOptions and
// GameOptions) with no delayed value pending and nothing to save, against a
// loop reading one field (the pending deadline) per option from a plain
// array. The store's clock is replaced by a counting one: the "clock_reads"
// counter must stay 0.

#include "projects/etclient/options/DeviceOptions.h"
#include "projects/etclient/options/GameOptions.h"

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::atomic<int64_t> g_clockReads{0};

int64_t CountingClock()
{
    g_clockReads.fetch_add(1, std::memory_order_relaxed);
    return 1000;
}

int32_t CountOptions(const zun::OptionStore& store)
{
    int32_t count = 0;
    store.ForEachOption([&count](zun::IOption&) { ++count; });
    return count;
}

void UpdateOurs(benchmark::State& state)
{
    char pattern[] = "/tmp/optupdate.XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        state.SkipWithError("no folder");
        return;
    }
    {
        zun::DeviceOptions device(zun::FilePath(pattern), "optbench", "/tmp/shots");
        zun::GameOptions game(true);
        // The first update writes the new store's file; the ticks measured
        // find nothing to do.
        device.Update();
        game.Update();
        zun::OptionStore::SetClock(&CountingClock);
        g_clockReads = 0;
        for (auto _ : state) {
            device.Update();
            game.Update();
            benchmark::ClobberMemory();
        }
        zun::OptionStore::SetClock(nullptr);
        state.counters["clock_reads"] = double(g_clockReads.load());
        state.counters["options"] = double(CountOptions(device) + CountOptions(game));
    }
    std::remove((std::string(pattern) + "/preferences_client.dat").c_str());
    rmdir(pattern);
}

struct PlainOption {
    int64_t m_deadlineMs = 0;
    int32_t m_value = 0;
};

void UpdatePlain(benchmark::State& state)
{
    // As many as the two stores hold.
    std::array<PlainOption, 30> options{};
    int64_t due = 0;
    for (auto _ : state) {
        for (const PlainOption& option : options) {
            if (option.m_deadlineMs != 0) {
                ++due;
            }
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(due);
}

} // namespace

BENCHMARK(UpdateOurs)->Name("OptionStoresTick/ours");
BENCHMARK(UpdatePlain)->Name("OptionStoresTick/base:plain_field_loop");

BENCHMARK_MAIN();
