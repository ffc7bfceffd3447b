// Picking a 10,000-triangle model with a point that lies on none of its
// triangles (so every triangle is tested), against a plain loop of the same
// edge tests over screen points projected beforehand. The model is a grid
// of 100 x 100 cells with one triangle each, filling most of a 1024 x 768
// viewport; the point lies in the empty half of a middle cell.

#include "libs/bytepacking/Packet.h"
#include "libs/graphics/kestrel7/model/GeometryBatch.h"
#include "libs/graphics/kestrel7/model/GeometryBatchInstance.h"
#include "libs/graphics/kestrel7/model/ModelPickQuery.h"
#include "tests/support/content/GeometryBodyWriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using zun::graphics::GeometryBatch;
using zun::graphics::GeometryBatchInstance;
using zun::graphics::ModelPickQuery;
using zun::graphics::PickPoint;

constexpr int32_t CELLS = 100;
constexpr int32_t CELL_UNITS = 60;
constexpr int32_t VIEWPORT_WIDTH = 1024;
constexpr int32_t VIEWPORT_HEIGHT = 768;

struct PickScene {
    std::unique_ptr<GeometryBatchInstance> instance;
    zun::Matrix4x4 world = zun::Matrix4x4::Identity();
    PickPoint point;
};

const PickScene& Scene()
{
    static const PickScene s_scene = [] {
        PickScene scene;
        zun::testcontent::GeometryBodyDesc desc;
        desc.lods.emplace_back();
        const int32_t side = CELLS + 1;
        for (int32_t y = 0; y < side; ++y) {
            for (int32_t x = 0; x < side; ++x) {
                zun::testcontent::GeometryVertexDesc vertex;
                vertex.position = {static_cast<int16_t>((x - CELLS / 2) * CELL_UNITS),
                                   static_cast<int16_t>((y - CELLS / 2) * CELL_UNITS), 0};
                desc.vertices.push_back(vertex);
            }
        }
        for (int32_t y = 0; y < CELLS; ++y) {
            for (int32_t x = 0; x < CELLS; ++x) {
                const auto corner = [&](int32_t dx, int32_t dy) { return static_cast<uint16_t>((y + dy) * side + x + dx); };
                desc.lods[0].insert(desc.lods[0].end(), {corner(0, 0), corner(1, 0), corner(0, 1)});
                desc.faceColours.push_back(0x03C0);
            }
        }
        scene.instance = std::make_unique<GeometryBatchInstance>(nullptr, 1);
        GeometryBatch& batch = scene.instance->GetBatch();
        const zun::testcontent::Bytes bytes = zun::testcontent::WriteGeometryBody(desc);
        zun::CheckedPacket packet(bytes.data(), bytes.size());
        if (batch.Decode(packet, zun::testcontent::GeometryBodyFlags(desc)) != GeometryBatch::DecodeStatus::OK) {
            std::fprintf(stderr, "Ks7ModelPickBench: the grid was refused\n");
            std::abort();
        }
        batch.CreateSecondaryVertexBuffers();
        // Model units to clip space: the grid spans +-3000 units, 0.9 of
        // the viewport.
        const float scale = 0.9f / (CELLS / 2 * CELL_UNITS);
        scene.world.m[0][0] = scene.world.m[1][1] = scene.world.m[2][2] = scale;
        // The upper right half of the cell right of the centre.
        const float cellPixels = 0.9f * VIEWPORT_WIDTH / CELLS;
        scene.point = {static_cast<int32_t>(VIEWPORT_WIDTH / 2 + cellPixels * 0.8f),
                       static_cast<int32_t>(VIEWPORT_HEIGHT / 2 + 0.9f * VIEWPORT_HEIGHT / CELLS * 0.8f)};
        return scene;
    }();
    return s_scene;
}

ModelPickQuery MakeQuery(const PickScene& scene)
{
    ModelPickQuery query;
    query.viewportWidth = VIEWPORT_WIDTH;
    query.viewportHeight = VIEWPORT_HEIGHT;
    query.pointMode = true;
    query.point = scene.point;
    return query;
}

void PickOurs(benchmark::State& state)
{
    const PickScene& scene = Scene();
    ModelPickQuery query = MakeQuery(scene);
    GeometryBatchInstance* instances[] = {scene.instance.get()};
    if (query.TestModel(scene.world, instances, 0, ModelPickQuery::ALL_MODELS)) {
        std::fprintf(stderr, "Ks7ModelPickBench: the point hit a triangle\n");
        std::abort();
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(query.TestModel(scene.world, instances, 0, ModelPickQuery::ALL_MODELS));
    }
    state.SetItemsProcessed(state.iterations() * CELLS * CELLS);
}

// The same edge tests over the points the query projected, in a plain loop.
void PickPlainEdgeTests(benchmark::State& state)
{
    const PickScene& scene = Scene();
    ModelPickQuery query = MakeQuery(scene);
    GeometryBatchInstance* instances[] = {scene.instance.get()};
    query.TestModel(scene.world, instances, 0, ModelPickQuery::ALL_MODELS);
    const std::vector<PickPoint> points(query.GetScreenPoints().begin(), query.GetScreenPoints().end());
    const auto indices = scene.instance->GetBatch().GetIndices(0);
    const PickPoint p = scene.point;
    for (auto _ : state) {
        bool hit = false;
        for (size_t j = 0; j + 3 <= indices.size(); j += 3) {
            const PickPoint t1 = points[indices[j]];
            const PickPoint t2 = points[indices[j + 1]];
            const PickPoint t3 = points[indices[j + 2]];
            if (t1 == ModelPickQuery::NOT_VISIBLE || t2 == ModelPickQuery::NOT_VISIBLE ||
                t3 == ModelPickQuery::NOT_VISIBLE) {
                continue;
            }
            const int32_t e1 = (t1.y - t3.y) * (t1.x - p.x) + (p.y - t1.y) * (t1.x - t3.x);
            const int32_t e2 = (t2.x - p.x) * (t2.y - t1.y) + (p.y - t2.y) * (t2.x - t1.x);
            const int32_t e3 = (t3.x - p.x) * (t3.y - t2.y) + (p.y - t3.y) * (t3.x - t2.x);
            if ((e1 > 0 && e2 > 0 && e3 > 0) || (e1 < 0 && e2 < 0 && e3 < 0)) {
                hit = true;
                break;
            }
        }
        benchmark::DoNotOptimize(hit);
    }
    state.SetItemsProcessed(state.iterations() * CELLS * CELLS);
}

} // namespace

BENCHMARK(PickOurs)->Name("Ks7ModelPick10kTriangles/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(PickPlainEdgeTests)->Name("Ks7ModelPick10kTriangles/base:edge-tests")->Unit(benchmark::kMicrosecond);
