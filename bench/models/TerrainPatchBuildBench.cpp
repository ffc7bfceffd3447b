// Building the terrain of one map square (64 x 64 tiles, two materials,
// shaped tiles on a hill, a material table) into its vertex streams, against
// a plain loop appending the same number of 36-byte vertices to a reserved
// array. "reallocations" counts the builds whose vertex arrays moved: the
// arrays are reserved for every vertex a build can emit, so it must stay 0.

#include "libs/graphics/kestrel7/terrain/TerrainPatch.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace zun::graphics;

constexpr int32_t TILES = 64;
constexpr int32_t TILE_SIZE = 512;

TerrainOverlayMaterial Material(int32_t id, uint32_t vertexColour)
{
    TerrainOverlayMaterial material;
    material.materialId = id;
    material.colour = 0xFFFFFFFFu;
    material.vertexColour = vertexColour;
    material.blend = 1;
    material.priority = id;
    return material;
}

struct MapSquare {
    MapSquare() : tiles(static_cast<size_t>((TILES + 2) * (TILES + 2)))
    {
        auto table = std::make_shared<TerrainMaterialTable>();
        (*table)[1] = TerrainMaterialTableEntry{0x0102, 1, 0, -1};
        (*table)[2] = TerrainMaterialTableEntry{0x0304, 0, 1, 7};
        materials = table;
        const TerrainOverlayMaterial grass = Material(1, 0x60A040FFu);
        const TerrainOverlayMaterial rock = Material(2, 0xB08858FFu);
        for (int32_t r = 0; r < TILES + 2; ++r) {
            for (int32_t c = 0; c < TILES + 2; ++c) {
                TerrainTileRecord& tile = tiles[static_cast<size_t>(r * (TILES + 2) + c)];
                const float x = static_cast<float>(r - 32) / 20.0f;
                const float z = static_cast<float>(c - 28) / 24.0f;
                tile.present = 1;
                tile.height = static_cast<int32_t>(3000.0f * std::exp(-(x * x + z * z)));
                tile.baseMaterial = r + c < TILES + 8 ? grass : rock;
                tile.shape = TerrainOverlayShape::Get(0);
                if ((r * 7 + c * 3) % 11 == 0) {
                    tile.shape = TerrainOverlayShape::Get(1 + (r + c) % 11);
                    tile.rotation = (r + 2 * c) % 4;
                    tile.firstMaterial = rock;
                    tile.firstMaterialValid = 1;
                    tile.secondMaterial = grass;
                    tile.secondMaterialValid = 1;
                }
            }
        }
    }

    std::vector<TerrainTileRecord> tiles;
    std::shared_ptr<const TerrainMaterialTable> materials;
};

// Vertices one build of the square emits.
size_t BuiltVertexCount()
{
    MapSquare square;
    const TerrainPatch patch(0, square.materials, square.tiles, TILES, TILE_SIZE);
    return patch.GetVertices().size();
}

void BuildOurs(benchmark::State& state)
{
    MapSquare square;
    TerrainPatch patch(0, square.materials, square.tiles, TILES, TILE_SIZE);
    int64_t reallocations = 0;
    for (auto _ : state) {
        const TerrainVertex* before = patch.GetVertices().data();
        const TerrainPositionVertex* positionsBefore = patch.GetPositionVertices().data();
        patch.Build();
        if (patch.GetVertices().data() != before || patch.GetPositionVertices().data() != positionsBefore) {
            ++reallocations;
        }
        benchmark::DoNotOptimize(patch.GetVertices().data());
    }
    if (patch.GetVertices().capacity() != static_cast<size_t>(TILES * TILES * 12)) {
        ++reallocations;
    }
    state.counters["reallocations"] = static_cast<double>(reallocations);
    state.counters["vertices"] = static_cast<double>(patch.GetVertices().size());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(patch.GetVertices().size()));
}

// The same number of 36-byte vertices appended to a reserved array, each
// with its position, normal, colour and weight written.
void BuildPlainLoop(benchmark::State& state)
{
    const size_t count = BuiltVertexCount();
    if (count == 0) {
        std::fprintf(stderr, "TerrainPatchBuildBench: the square builds nothing\n");
        std::abort();
    }
    std::vector<TerrainVertex> vertices;
    vertices.reserve(static_cast<size_t>(TILES * TILES * 12));
    for (auto _ : state) {
        vertices.clear();
        for (size_t i = 0; i < count; ++i) {
            TerrainVertex vertex{};
            vertex.x = static_cast<int16_t>(i & 0x3FFF);
            vertex.y = static_cast<int16_t>(i >> 4);
            vertex.z = static_cast<int16_t>(i >> 2);
            vertex.normalFog[1] = 127;
            vertex.colour[0] = static_cast<uint8_t>(i);
            vertex.weights[i % 3] = 1;
            vertices.push_back(vertex);
        }
        benchmark::DoNotOptimize(vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
}

} // namespace

BENCHMARK(BuildOurs)->Name("TerrainPatchBuild64/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BuildPlainLoop)->Name("TerrainPatchBuild64/base:plain-loop")->Unit(benchmark::kMicrosecond);
