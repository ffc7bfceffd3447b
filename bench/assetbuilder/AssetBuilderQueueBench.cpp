// Job submission.
//
// SubmitJobs10000: 10,000 jobs of mixed priority (64 levels) submitted to
// an asset builder whose queue holds them all, against inserting the same
// (priority, job) pairs in the same order into a std::multimap ordered by
// descending priority (which also keeps equal priorities in submission
// order). Both sides start empty each iteration.

#include "libs/game/kestrel5/assetbuilder/AssetBuilder.h"
#include "libs/game/kestrel5/assetbuilder/AssetBuilderMain.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <random>
#include <vector>

namespace {

constexpr int JOBS = 10000;

class BenchJob : public zun::game::AssetBuilderMain {
public:
    explicit BenchJob(int32_t priority) : AssetBuilderMain(0, priority) {}
    const zun::DataStatus* Process(void*, void*) override { return zun::DataStatus::MISSING; }
    vmk::shared_ptr<zun::game::AssetBuilderWorker> CreateWorker() override { return nullptr; }
    vmk::shared_ptr<zun::game::AssetBuilderData> GetResult() override { return nullptr; }
};

std::vector<vmk::shared_ptr<zun::game::AssetBuilderMain>>& Jobs()
{
    static std::vector<vmk::shared_ptr<zun::game::AssetBuilderMain>> s_jobs = [] {
        std::vector<vmk::shared_ptr<zun::game::AssetBuilderMain>> jobs;
        std::mt19937 random(99);
        for (int i = 0; i < JOBS; ++i) {
            jobs.push_back(vmk::make_shared<BenchJob>(int32_t(random() % 64)));
        }
        return jobs;
    }();
    return s_jobs;
}

void SubmitOurs(benchmark::State& state)
{
    auto& jobs = Jobs();
    for (auto _ : state) {
        zun::game::AssetBuilder builder(nullptr, JOBS, JOBS);
        for (const auto& job : jobs) {
            builder.SubmitJob(job);
        }
        benchmark::DoNotOptimize(builder.GetQueue().GetCount());
    }
}

void SubmitMultimap(benchmark::State& state)
{
    auto& jobs = Jobs();
    for (auto _ : state) {
        std::multimap<int32_t, vmk::shared_ptr<zun::game::AssetBuilderMain>, std::greater<int32_t>> queue;
        for (const auto& job : jobs) {
            queue.emplace(job->GetPriority(), job);
        }
        benchmark::DoNotOptimize(queue.size());
    }
}

} // namespace

BENCHMARK(SubmitOurs)->Name("SubmitJobs10000/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(SubmitMultimap)->Name("SubmitJobs10000/base:multimap")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
