// A full build area built by the map build: the four map squares over the
// 104 x 104 tiles, terrain on four levels, 8,000 locs of eight kinds (walls,
// corners, decorations, ground decorations, diagonals, roofs and 1 x 1 and
// 2 x 2 centrepieces) and the environment records, from the World's reset
// to the finish pass, with the loc models' caches warm (a region built
// after the first). Against the decoding of the same files alone: a plain
// reader that walks the terrain opcodes, the loc placements and the
// environment records into flat arrays and keeps nothing else. The goal is
// a build under 50 ms; the ratio says what the build costs over reading.

#include "libs/bytepacking/Packet.h"
#include "libs/tidemark/quorl3/dash3d/World.h"
#include "libs/tidemark/quorl3/graphics/Trig.h"
#include "libs/tidemark/quorl3/statics/SceneScratch.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordLog.h"
#include "libs/tidemark/sv2lib/configdecoder/FloorOverlayType.h"
#include "libs/tidemark/sv2lib/configdecoder/FloorUnderlayType.h"
#include "libs/tidemark/sv2lib/configdecoder/LocType.h"
#include "projects/etclient/clientbuild/ClientBuild.h"
#include "projects/etclient/clientbuild/ClientBuildHost.h"
#include "projects/etclient/state/CollisionMap.h"
#include "tests/support/content/MapRegionWriter.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using zun::CheckedPacket;
using zun::ClientBuild;
using zun::CollisionMap;
using zun::testcontent::MapRegionWriter;

constexpr int32_t AREA = 104;
constexpr int32_t LEVELS = 4;
constexpr int32_t WORLD_BASE = 3200;

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "benchmark setup failed: %s\n", what);
        std::abort();
    }
}

class QuietHost final : public zun::ClientBuildHost {
public:
    void CountMissingModel() override { ++m_missing; }
    int32_t m_missing = 0;
};

struct Region {
    MapRegionWriter writer{zun::testcontent::MapRegionOptions{}};
    MapRegionWriter::Archives archives;
    std::unique_ptr<zun::tidemark::World> world;
    std::array<std::unique_ptr<CollisionMap>, LEVELS> maps;
    std::array<CollisionMap*, LEVELS> pointers{};
    QuietHost host;
};

// The build as the client runs it for a region of map squares.
void Build(Region& region)
{
    region.world->Reset();
    for (const auto& pMap : region.maps) {
        pMap->Reset();
    }
    ClientBuild::BeginBuild();
    const ClientBuild::CollisionMaps maps(region.pointers);
    for (int32_t square = 0; square < MapRegionWriter::SQUARES; ++square) {
        const std::vector<uint8_t>& bytes = region.writer.Terrain(square);
        CheckedPacket terrain(bytes.data(), bytes.size());
        ClientBuild::LoadTerrainSquare(terrain, MapRegionWriter::OffsetX(square), MapRegionWriter::OffsetZ(square),
                                       WORLD_BASE, WORLD_BASE, maps);
    }
    size_t placed = 0;
    for (int32_t square = 0; square < MapRegionWriter::SQUARES; ++square) {
        const std::vector<uint8_t>& bytes = region.writer.Locs(square);
        CheckedPacket locs(bytes.data(), bytes.size());
        placed += ClientBuild::LoadLocs(locs, MapRegionWriter::OffsetX(square), MapRegionWriter::OffsetZ(square),
                                        *region.world, maps, region.host)
                      .size();
    }
    for (int32_t square = 0; square < MapRegionWriter::SQUARES; ++square) {
        const std::vector<uint8_t>& bytes = region.writer.Environment(square);
        CheckedPacket environment(bytes.data(), bytes.size());
        ClientBuild::LoadEnvironmentSquare(environment, MapRegionWriter::OffsetX(square),
                                           MapRegionWriter::OffsetZ(square));
    }
    ClientBuild::Finish(*region.world, maps, region.host);
    region.world->SetMinLevel(0);
    ClientBuild::EndBuild();
    benchmark::DoNotOptimize(placed);
}

Region& GetRegion()
{
    static Region& s_region = *[] {
        zun::tidemark::SetConfigRecordLogSink([](const char*) {});
        zun::g_mapBuildWarnings.SetSink([](const char*) {});
        zun::tidemark::Trig::InitTables();
        auto* pRegion = new Region;
        Region& region = *pRegion;
        region.archives = region.writer.Open();
        Require(region.archives.config != nullptr && region.archives.models != nullptr, "archives did not open");
        zun::tidemark::LocType::SetProvider(region.archives.config, region.archives.models, false);
        zun::tidemark::FloorUnderlayType::LoadAll(region.archives.config);
        zun::tidemark::FloorOverlayType::LoadAll(region.archives.config);
        for (auto& pMap : region.maps) {
            pMap = std::make_unique<CollisionMap>(AREA, AREA);
        }
        region.pointers = {region.maps[0].get(), region.maps[1].get(), region.maps[2].get(), region.maps[3].get()};
        region.world = std::make_unique<zun::tidemark::World>(
            LEVELS, AREA, AREA, 25, zun::tidemark::GetSceneScratch().m_tileHeights.data(), nullptr);
        // The loc models arrive as the client waits for them.
        bool ready = false;
        for (int32_t attempt = 0; attempt < 8 && !ready; ++attempt) {
            ready = true;
            for (int32_t square = 0; square < MapRegionWriter::SQUARES; ++square) {
                const std::vector<uint8_t>& bytes = region.writer.Locs(square);
                CheckedPacket locs(bytes.data(), bytes.size());
                ready = ClientBuild::AreLocsReady(locs, MapRegionWriter::OffsetX(square),
                                                  MapRegionWriter::OffsetZ(square), region.host) &&
                        ready;
            }
            region.writer.Serve();
        }
        Require(ready, "the loc models did not load");
        Require(region.writer.GetLocCount() == 8000, "the region holds 8,000 locs");
        // The first build fills the model caches.
        Build(region);
        Require(region.world->GetSquare(0, 50, 50) != nullptr, "the build made no ground");
        return pRegion;
    }();
    return s_region;
}

void BuildOurs(benchmark::State& state)
{
    Region& region = GetRegion();
    for (auto _ : state) {
        Build(region);
    }
    state.counters["locs"] = region.writer.GetLocCount();
    state.SetItemsProcessed(state.iterations() * region.writer.GetLocCount());
}

// The plain reader: what the build must read, kept in flat arrays.
struct PlainArrays {
    std::vector<int32_t> heights = std::vector<int32_t>(size_t(LEVELS) * AREA * AREA);
    std::vector<uint8_t> overlays = std::vector<uint8_t>(size_t(LEVELS) * AREA * AREA);
    std::vector<uint8_t> shapes = std::vector<uint8_t>(size_t(LEVELS) * AREA * AREA);
    std::vector<uint8_t> flags = std::vector<uint8_t>(size_t(LEVELS) * AREA * AREA);
    std::vector<uint8_t> underlays = std::vector<uint8_t>(size_t(LEVELS) * AREA * AREA);
    std::vector<uint32_t> environment = std::vector<uint32_t>(size_t(LEVELS) * AREA * AREA);
    struct Placement {
        int32_t id, level, x, z, shape, rotation;
    };
    std::vector<Placement> placements;
};

void DecodeTerrain(CheckedPacket& data, int32_t offsetX, int32_t offsetZ, PlainArrays& out)
{
    for (int32_t level = 0; level < LEVELS; ++level) {
        for (int32_t x = 0; x < 64; ++x) {
            for (int32_t z = 0; z < 64; ++z) {
                const int32_t areaX = offsetX + x;
                const int32_t areaZ = offsetZ + z;
                const bool inside = areaX < AREA && areaZ < AREA;
                const size_t at = inside ? (size_t(level) * AREA + size_t(areaX)) * AREA + size_t(areaZ) : 0;
                while (true) {
                    const uint8_t opcode = data.GetUInt8();
                    if (data.HasFailed()) {
                        return;
                    }
                    if (opcode == 0) {
                        if (inside) {
                            out.heights[at] = -1;
                        }
                        break;
                    }
                    if (opcode == 1) {
                        const uint8_t height = data.GetUInt8();
                        if (inside) {
                            out.heights[at] = height;
                        }
                        break;
                    }
                    if (opcode <= 49) {
                        const uint8_t overlay = data.GetUInt8();
                        if (inside) {
                            out.overlays[at] = overlay;
                            out.shapes[at] = uint8_t(opcode - 2);
                        }
                    } else if (opcode <= 81) {
                        if (inside) {
                            out.flags[at] = uint8_t(opcode - 49);
                        }
                    } else if (inside) {
                        out.underlays[at] = uint8_t(opcode - 81);
                    }
                }
            }
        }
    }
}

void DecodeLocs(CheckedPacket& data, int32_t offsetX, int32_t offsetZ, PlainArrays& out)
{
    int32_t id = -1;
    while (true) {
        const uint32_t delta = data.GetSmart();
        if (delta == 0 || data.HasFailed()) {
            return;
        }
        id += int32_t(delta);
        int32_t position = 0;
        while (true) {
            const uint32_t step = data.GetSmart();
            if (step == 0 || data.HasFailed()) {
                break;
            }
            position += int32_t(step) - 1;
            const uint8_t attributes = data.GetUInt8();
            const int32_t x = offsetX + ((position >> 6) & 63);
            const int32_t z = offsetZ + (position & 63);
            if (x < AREA && z < AREA) {
                out.placements.push_back({id, position >> 12, x, z, attributes >> 2, attributes & 3});
            }
        }
    }
}

void DecodeEnvironment(CheckedPacket& data, int32_t offsetX, int32_t offsetZ, PlainArrays& out)
{
    const uint32_t red = data.GetUInt8();
    const uint32_t green = data.GetUInt8();
    const uint32_t blue = data.GetUInt8();
    const uint32_t fog = data.GetUInt8();
    data.GetUInt8();
    if (data.GetUInt8() == 0) {
        for (int32_t i = 0; i < 4; ++i) {
            data.GetUInt8();
        }
    }
    const int32_t count = data.GetSmart2Or4();
    if (data.HasFailed()) {
        return;
    }
    const uint32_t word = red << 24 | green << 16 | blue << 8 | fog;
    for (int32_t i = 0; i < count && i < LEVELS * 64 * 64; ++i) {
        const int32_t x = offsetX + (i >> 6) % 64;
        const int32_t z = offsetZ + i % 64;
        if (x < AREA && z < AREA) {
            out.environment[(size_t(i >> 12) * AREA + size_t(x)) * AREA + size_t(z)] = word;
        }
    }
}

void DecodePlain(benchmark::State& state)
{
    Region& region = GetRegion();
    PlainArrays arrays;
    arrays.placements.reserve(size_t(region.writer.GetLocCount()));
    for (auto _ : state) {
        arrays.placements.clear();
        for (int32_t square = 0; square < MapRegionWriter::SQUARES; ++square) {
            const std::vector<uint8_t>& bytes = region.writer.Terrain(square);
            CheckedPacket terrain(bytes.data(), bytes.size());
            DecodeTerrain(terrain, MapRegionWriter::OffsetX(square), MapRegionWriter::OffsetZ(square), arrays);
        }
        for (int32_t square = 0; square < MapRegionWriter::SQUARES; ++square) {
            const std::vector<uint8_t>& bytes = region.writer.Locs(square);
            CheckedPacket locs(bytes.data(), bytes.size());
            DecodeLocs(locs, MapRegionWriter::OffsetX(square), MapRegionWriter::OffsetZ(square), arrays);
        }
        for (int32_t square = 0; square < MapRegionWriter::SQUARES; ++square) {
            const std::vector<uint8_t>& bytes = region.writer.Environment(square);
            CheckedPacket environment(bytes.data(), bytes.size());
            DecodeEnvironment(environment, MapRegionWriter::OffsetX(square), MapRegionWriter::OffsetZ(square),
                              arrays);
        }
        benchmark::DoNotOptimize(arrays.heights.data());
        benchmark::DoNotOptimize(arrays.placements.data());
        benchmark::ClobberMemory();
    }
    Require(arrays.placements.size() == size_t(region.writer.GetLocCount()), "the plain reader lost placements");
    state.counters["locs"] = double(arrays.placements.size());
    state.SetItemsProcessed(state.iterations() * int64_t(arrays.placements.size()));
}

} // namespace

BENCHMARK(BuildOurs)->Name("MapBuildFullRegion/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(DecodePlain)->Name("MapBuildFullRegion/base:decode_only")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
