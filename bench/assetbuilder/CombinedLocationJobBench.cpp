// The combined-location build job's worker.
//
// CombinedSquares8: eight squares of 1,000 locations (20 models, 60-face
// strips) built by their workers as tasks on a pool of as many workers as
// this process may use, against the same workers run one after another on
// one thread. The goal is a speed-up of at least 0.7 times the worker count
// ("workers" gives the count); both must build the same bytes (checked
// once before timing). Both sides warm up for half a second first, as the
// other pool benchmarks do.
//
// CombinedSquare: one square's worker against memcpy of its members'
// vertex and index bytes into a buffer made beforehand (goal: at most 6
// times; not met: about 24-35 times, 35% of the instructions the merge
// itself, ModelCombineHelper::Finish, 13% the tile positions and 19%
// copying and dropping the members, whose copies now take no heap block
// and no render resource).

#include "libs/bytepacking/Packet.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildcombinedlocation/BuildCombinedLocationData.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildcombinedlocation/BuildCombinedLocationWorker.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasManager.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlasOwner.h"
#include "libs/graphics/kestrel7/materials/textures/MaterialSettingsTable.h"
#include "libs/graphics/kestrel7/model/GeometryBatch.h"
#include "libs/graphics/kestrel7/model/GeometryBatchInstance.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/graphics/kestrel7/model/tests/ModelTestAccess.h"
#include "libs/hal/thread/ThreadPool.h"
#include "tests/support/content/GeometryBodyWriter.h"
#include "tests/support/content/ModelPacketWriter.h"

#include <benchmark/benchmark.h>

#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <vector>

namespace {

using zun::game::BuildCombinedLocationRequestData;
using zun::game::BuildCombinedLocationResultData;
using zun::game::BuildCombinedLocationWorker;
using zun::graphics::Model;

constexpr int SQUARES = 8;
constexpr int LOCATIONS = 1000;
constexpr int MODELS = 20;
constexpr uint32_t FACES = 60;

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "CombinedLocationJobBench: %s\n", what);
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

// An atlas layout for the merge's texture test; no material has textures.
class NoTexturesOwner final : public zun::graphics::TextureAtlasOwner {
public:
    NoTexturesOwner() { m_desc.m_values = {16, 32, 1, 1, 5, 5, 0, 0, 0}; }
    const zun::graphicutils::TextureAtlasDesc& GetAtlasDesc() const override { return m_desc; }
    const zun::graphics::MaterialSettings& GetMaterialSettings(int32_t materialId) const override
    {
        return m_table.Lookup(materialId);
    }
    vmk::shared_ptr<zun::graphics::TextureData> GetTextureData(int32_t, uint32_t) override { return {}; }

    zun::graphicutils::TextureAtlasDesc m_desc;
    zun::graphics::MaterialSettingsTable m_table;
};

zun::graphics::TextureAtlasManager& Manager()
{
    static NoTexturesOwner s_owner;
    static zun::graphics::TextureAtlasManager s_manager(s_owner);
    return s_manager;
}

// A 60-face strip, as built to the atlas step (the request's own copy).
vmk::shared_ptr<Model> MakeModel(int index)
{
    zun::testcontent::GeometryBodyDesc body =
        zun::testcontent::StripGeometryBody(FACES, {0, int16_t(index * 4), 0});
    body.faceColours.assign(FACES, uint16_t(5 + index));
    zun::testcontent::ModelPacketDesc desc;
    desc.geometry.push_back(zun::testcontent::GeometrySection(body, 0, 1));
    const zun::testcontent::Bytes bytes = zun::testcontent::WriteModelPacket(desc);
    zun::CheckedPacket packet(bytes.data(), bytes.size());
    auto model = vmk::make_shared<Model>();
    Require(model->Decode(packet) == zun::graphics::ModelDecodeStatus::OK, "decode failed");
    model->CalculateBounds();
    zun::graphics::ModelTestAccess::SetState(*model, zun::graphics::ModelConstructedState::DATA_MAT_AND_ATLAS);
    return model;
}

// A square's request as Process leaves it: 1,000 descriptors over 20
// models, spread over the square's tiles and four rotations.
vmk::shared_ptr<BuildCombinedLocationRequestData> MakeSquare()
{
    static const std::vector<vmk::shared_ptr<Model>> s_models = [] {
        std::vector<vmk::shared_ptr<Model>> models;
        for (int i = 0; i < MODELS; ++i) {
            models.push_back(MakeModel(i));
        }
        return models;
    }();
    auto request = BuildCombinedLocationRequestData::Create();
    request->atlasManager = &Manager();
    request->descriptors.reserve(LOCATIONS);
    for (int i = 0; i < LOCATIONS; ++i) {
        zun::game::LocationDescriptor& d = request->descriptors.emplace_back();
        d.locId = i % MODELS;
        d.rotation = uint8_t(i % 4);
        d.shape = 10;
        d.xInOwner = int8_t(i % 64);
        d.zInOwner = int8_t((i / 64) % 64);
        d.posX = int16_t(d.xInOwner * 512 + 256);
        d.posZ = int16_t(d.zInOwner * 512 + 256);
        d.widthFine = 512;
        d.lengthFine = 512;
        d.castsShadows = 1;
        zun::game::PerModelData& data = request->perModelData[d.GetLocationHash()];
        if (data.m_model == nullptr) {
            data.hash = d.GetLocationHash();
            data.m_model = s_models[size_t(i % MODELS)];
        }
    }
    return request;
}

vmk::shared_ptr<zun::game::AssetBuilderData> RunWorker(const vmk::shared_ptr<BuildCombinedLocationRequestData>& request)
{
    BuildCombinedLocationWorker worker;
    worker.m_request = request;
    Require(worker.Run() == zun::DataStatus::READY, "a worker failed");
    return worker.m_result;
}

std::string ResultBytes(const vmk::shared_ptr<zun::game::AssetBuilderData>& data)
{
    const auto& result = static_cast<const BuildCombinedLocationResultData&>(*data);
    std::string bytes;
    for (const auto& entry : result.combinedModels) {
        for (const auto& instance : entry.model->GetGeometryInstances()) {
            const auto& batch = instance->GetBatch();
            bytes.append(reinterpret_cast<const char*>(batch.GetPositions().data()), batch.GetPositions().size_bytes());
            bytes.append(reinterpret_cast<const char*>(batch.GetVertices().data()), batch.GetVertices().size_bytes());
            bytes.append(reinterpret_cast<const char*>(batch.GetIndices(0).data()), batch.GetIndices(0).size_bytes());
        }
    }
    return bytes;
}

std::vector<vmk::shared_ptr<BuildCombinedLocationRequestData>>& Squares()
{
    static std::vector<vmk::shared_ptr<BuildCombinedLocationRequestData>> s_squares = [] {
        std::vector<vmk::shared_ptr<BuildCombinedLocationRequestData>> squares;
        for (int i = 0; i < SQUARES; ++i) {
            squares.push_back(MakeSquare());
        }
        return squares;
    }();
    return s_squares;
}

std::vector<vmk::shared_ptr<zun::game::AssetBuilderData>> RunOnPool(zun::ThreadPool& pool)
{
    std::vector<std::future<vmk::shared_ptr<zun::game::AssetBuilderData>>> done;
    for (const auto& square : Squares()) {
        done.push_back(pool.AddTask([square] { return RunWorker(square); }));
    }
    std::vector<vmk::shared_ptr<zun::game::AssetBuilderData>> results;
    for (auto& future : done) {
        results.push_back(future.get());
    }
    return results;
}

void SquaresOurs(benchmark::State& state)
{
    const uint32_t workers = UsableCpus();
    zun::ThreadPool pool(workers, "combined-bench");
    {
        const auto results = RunOnPool(pool);
        for (size_t i = 0; i < results.size(); ++i) {
            Require(ResultBytes(results[i]) == ResultBytes(RunWorker(Squares()[i])),
                    "the pool and one thread built different bytes");
        }
    }
    for (auto _ : state) {
        auto results = RunOnPool(pool);
        state.PauseTiming();
        results.clear();
        state.ResumeTiming();
    }
    state.counters["workers"] = workers;
}

void SquaresOneThread(benchmark::State& state)
{
    std::vector<vmk::shared_ptr<zun::game::AssetBuilderData>> results;
    for (auto _ : state) {
        for (const auto& square : Squares()) {
            results.push_back(RunWorker(square));
        }
        state.PauseTiming();
        results.clear();
        state.ResumeTiming();
    }
    state.counters["workers"] = 1;
}

void SquareOurs(benchmark::State& state)
{
    const auto& square = Squares()[0];
    for (auto _ : state) {
        auto result = RunWorker(square);
        state.PauseTiming();
        result = nullptr;
        state.ResumeTiming();
    }
}

// Each member's vertex and index bytes, copied one member after another.
void SquareMemcpy(benchmark::State& state)
{
    const auto& square = *Squares()[0];
    std::vector<std::pair<const void*, size_t>> spans;
    size_t total = 0;
    for (const auto& d : square.descriptors) {
        const Model& model = *square.perModelData.at(d.GetLocationHash()).m_model;
        for (const auto& instance : model.GetGeometryInstances()) {
            const auto& batch = instance->GetBatch();
            spans.emplace_back(batch.GetPositions().data(), batch.GetPositions().size_bytes());
            spans.emplace_back(batch.GetVertices().data(), batch.GetVertices().size_bytes());
            spans.emplace_back(batch.GetIndices(0).data(), batch.GetIndices(0).size_bytes());
        }
    }
    for (const auto& span : spans) {
        total += span.second;
    }
    std::vector<uint8_t> target(total);
    for (auto _ : state) {
        uint8_t* pOut = target.data();
        for (const auto& span : spans) {
            std::memcpy(pOut, span.first, span.second);
            pOut += span.second;
        }
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(total));
}

} // namespace

BENCHMARK(SquaresOurs)->Name("CombinedSquares8/ours")->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.5);
BENCHMARK(SquaresOneThread)->Name("CombinedSquares8/base:onethread")->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.5);
BENCHMARK(SquareOurs)->Name("CombinedSquare/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(SquareMemcpy)->Name("CombinedSquare/base:memcpy")->Unit(benchmark::kMicrosecond);
