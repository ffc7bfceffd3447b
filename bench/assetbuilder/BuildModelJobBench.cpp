// The model build job.
//
// ModelJobs200: 200 jobs of four writer-made packets each (a 120-face
// strip apiece, each part scaled and recoloured), submitted to the asset
// builder and run through its runner on a pool of as many workers as this
// process may use, against the same workers run one after another on one
// thread (a request, a worker and its Run per job, nothing else). The
// goal is a speed-up of at least 0.7 times the worker count; the
// "workers" counter gives the count. Both sides warm up for half a second
// first: each runs in a fresh process, and the first rounds measure the C
// library growing each thread's heap page by page, not the jobs.
//
// DecodeMergePacket: one of those packets decoded into a part model and
// merged into a new target, as the worker does for each packet, against
// memcpy of the packet's bytes (goal: at most 5 times).

#include "libs/bytepacking/Packet.h"
#include "libs/game/kestrel5/assetbuilder/AssetBuilder.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildmodel/BuildModelMain.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildmodel/BuildModelRequestData.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildmodel/BuildModelWorker.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasManager.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasOwner.h"
#include "libs/graphics/kestrel7/materials/textures/MaterialSettingsTable.h"
#include "libs/graphics/kestrel7/model/KS7Core.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/hal/thread/ThreadPool.h"
#include "tests/support/content/GeometryBodyWriter.h"
#include "tests/support/content/ModelPacketWriter.h"

#include <benchmark/benchmark.h>

#include <sched.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using zun::CheckedPacket;
using zun::game::BuildModelMain;
using zun::game::BuildModelRequestData;
using zun::graphics::Model;

constexpr int JOBS = 200;
constexpr int PACKETS = 4;
constexpr uint32_t FACES = 120;

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "BuildModelJobBench: %s\n", what);
        std::abort();
    }
}

uint32_t UsableCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0) {
        return 1;
    }
    const int count = CPU_COUNT(&set);
    return count > 0 ? uint32_t(count) : 1u;
}

const zun::testcontent::Bytes& PacketBytes()
{
    static const zun::testcontent::Bytes s_bytes = [] {
        zun::testcontent::GeometryBodyDesc body = zun::testcontent::StripGeometryBody(FACES);
        body.faceColours.assign(FACES, 5);
        zun::testcontent::ModelPacketDesc desc;
        desc.geometry.push_back(zun::testcontent::GeometrySection(body, 0, 1));
        return zun::testcontent::WriteModelPacket(desc);
    }();
    return s_bytes;
}

vmk::shared_ptr<BuildModelRequestData> MakeRequest()
{
    const zun::testcontent::Bytes& bytes = PacketBytes();
    vmk::shared_ptr<BuildModelRequestData> request = BuildModelRequestData::Create();
    for (int i = 0; i < PACKETS; ++i) {
        request->packets.emplace_back(bytes.data(), bytes.size());
        request->partScales.push_back(1.0f + float(i));
        request->partRecolours.push_back({5, 6 + i});
    }
    request->model = vmk::make_shared<Model>();
    return request;
}

// Construct amount 1 reads nothing of the core but its readiness.
class NoTexturesOwner final : public zun::graphics::TextureAtlasOwner {
public:
    const zun::graphicutils::TextureAtlasDesc& GetAtlasDesc() const override { return m_desc; }
    const zun::graphics::MaterialSettings& GetMaterialSettings(int32_t materialId) const override
    {
        return m_table.Lookup(materialId);
    }
    vmk::shared_ptr<zun::graphics::TextureData> GetTextureData(int32_t, uint32_t) override { return {}; }

    zun::graphicutils::TextureAtlasDesc m_desc;
    zun::graphics::MaterialSettingsTable m_table;
};

zun::graphics::KS7Core& Core()
{
    static NoTexturesOwner s_owner;
    static zun::graphics::TextureAtlasManager s_manager(s_owner);
    static zun::graphics::KS7Core s_core = [] {
        zun::graphics::KS7Core core;
        core.materialList = &s_owner.m_table;
        core.textureManager = &s_manager;
        core.ready = true;
        return core;
    }();
    return s_core;
}

void JobsOurs(benchmark::State& state)
{
    const uint32_t workers = UsableCpus();
    zun::ThreadPool pool(workers, "model-bench");
    std::vector<vmk::shared_ptr<BuildModelMain>> jobs;
    jobs.reserve(JOBS);
    for (auto _ : state) {
        state.PauseTiming();
        jobs.clear();
        for (int i = 0; i < JOBS; ++i) {
            jobs.push_back(BuildModelMain::Create(&Core(), MakeRequest(), 1));
        }
        state.ResumeTiming();
        zun::game::AssetBuilder builder(&pool, JOBS, JOBS, JOBS);
        for (const auto& job : jobs) {
            builder.SubmitJob(job);
        }
        while (!builder.IsIdle()) {
            builder.Update();
            // The runner is ticked like a frame loop with nothing else to
            // do, not spun: a spinning main thread would take a core from
            // the workers. It sleeps until a pool thread runs out of jobs.
            builder.WaitForWorkers(std::chrono::milliseconds(16));
        }
        state.PauseTiming();
        for (const auto& job : jobs) {
            Require(job->m_model != nullptr, "a job built no model");
        }
        jobs.clear();
        state.ResumeTiming();
    }
    state.counters["workers"] = workers;
}

void JobsOneThread(benchmark::State& state)
{
    std::vector<vmk::shared_ptr<BuildModelRequestData>> requests;
    requests.reserve(JOBS);
    for (auto _ : state) {
        state.PauseTiming();
        requests.clear();
        for (int i = 0; i < JOBS; ++i) {
            requests.push_back(MakeRequest());
        }
        state.ResumeTiming();
        for (const auto& request : requests) {
            zun::game::BuildModelWorker worker;
            worker.m_request = request;
            worker.Run();
            Require(worker.m_result != nullptr, "a worker built no model");
        }
        state.PauseTiming();
        requests.clear();
        state.ResumeTiming();
    }
    state.counters["workers"] = 1;
}

void DecodeMergeOurs(benchmark::State& state)
{
    const zun::testcontent::Bytes& bytes = PacketBytes();
    CheckedPacket packet(bytes.data(), bytes.size());
    Model part;
    for (auto _ : state) {
        Model target;
        target.StartTransform();
        Require(part.Decode(packet) == zun::graphics::ModelDecodeStatus::OK, "decode failed");
        part.StartTransform();
        part.EndTransform(false);
        part.CalculateBounds();
        target.Append(part);
        target.EndTransform(false);
        benchmark::DoNotOptimize(target.GetGeometryInstances().size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void DecodeMergeMemcpy(benchmark::State& state)
{
    const zun::testcontent::Bytes& bytes = PacketBytes();
    std::vector<uint8_t> target(bytes.size());
    for (auto _ : state) {
        std::memcpy(target.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

} // namespace

BENCHMARK(JobsOurs)->Name("ModelJobs200/ours")->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.5);
BENCHMARK(JobsOneThread)->Name("ModelJobs200/base:onethread")->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.5);
BENCHMARK(DecodeMergeOurs)->Name("DecodeMergePacket/ours")->Unit(benchmark::kNanosecond);
BENCHMARK(DecodeMergeMemcpy)->Name("DecodeMergePacket/base:memcpy")->Unit(benchmark::kNanosecond);
