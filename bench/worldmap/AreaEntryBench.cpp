// Reading a map square's area entry: 4096 full tiles, each with four
// overlay levels and a location list on each of four levels. Ours reads
// through MapSquareData (every read bounds-checked by CheckedPacket, levels
// checked against the piece's count); the baseline is the byte loop a user
// would write over a trusted buffer, filling the same layers (one byte
// array per layer, one array of locations with a start and count per tile
// and level), with no checks at all.

#include "libs/hal/system/callstack/ErrorInfo.h"
#include "libs/tidemark/sv2lib/worldmap/MapSquareData.h"
#include "tests/support/content/WorldMapWriter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using namespace zun::testcontent;

const Bytes& Entry()
{
    static const Bytes entry = [] {
        std::vector<Bytes> tiles;
        tiles.reserve(4096);
        for (int32_t pos = 0; pos < 4096; ++pos) {
            const std::vector<TileOverlay> overlays(4, TileOverlay{uint8_t(pos % 100 + 1), uint8_t(pos % 12),
                                                                   uint8_t(pos % 4)});
            const std::vector<std::vector<TileLocation>> locations(
                4, {{pos % 1000, uint8_t(pos % 23), uint8_t(pos % 4)}, {40000 + pos, 10, 1}});
            tiles.push_back(FullTile(uint8_t(pos % 200 + 1), overlays, locations));
        }
        return SquareAreaEntry(3, 4, tiles);
    }();
    return entry;
}

void ReadOurs(benchmark::State& state)
{
    const Bytes& entry = Entry();
    zun::CheckedPacket packet(entry.data(), entry.size());
    for (auto _ : state) {
        zun::tidemark::MapSquareData square;
        square.SetPlacement(50, 50, 3, 4, 0, 4);
        packet.SetPos(0);
        zun::ErrorInfo error(false);
        square.UnpackAreaEntry(packet, error);
        benchmark::DoNotOptimize(square.GetLocs(3, 4095).data());
        if (error.HasError()) {
            state.SkipWithError("entry did not read");
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(entry.size()));
}

struct PlainLoc {
    int32_t id, shape, rotation;
};
struct PlainSlot {
    uint32_t start = 0, count = 0;
};

void ReadPlain(benchmark::State& state)
{
    const Bytes& entry = Entry();
    for (auto _ : state) {
        std::vector<uint8_t> underlay(4096), overlay(4 * 4096), shape(4 * 4096), rotation(4 * 4096);
        std::vector<PlainSlot> slots(4 * 4096);
        std::vector<PlainLoc> locs;
        locs.reserve(entry.size() / 3);
        const uint8_t* p = entry.data() + 3;
        for (int32_t pos = 0; pos < 4096; ++pos) {
            const uint32_t flags = *p++;
            if (flags == 0) {
                continue;
            }
            if (flags & 1) {
                if (flags & 2) {
                    overlay[pos] = *p++;
                }
                underlay[pos] = *p++;
                continue;
            }
            underlay[pos] = *p++;
            if (flags & 2) {
                const uint32_t n = *p++;
                for (uint32_t level = 0; level < n; ++level) {
                    const uint8_t id = *p++;
                    overlay[level * 4096 + pos] = id;
                    if (id != 0) {
                        shape[level * 4096 + pos] = *p >> 2;
                        rotation[level * 4096 + pos] = *p++ & 3;
                    }
                }
            }
            if (flags & 4) {
                const uint32_t levels = ((flags >> 3) & 3) + 1;
                for (uint32_t level = 0; level < levels; ++level) {
                    const uint32_t m = *p++;
                    PlainSlot& slot = slots[level * 4096 + pos];
                    slot.start = uint32_t(locs.size());
                    slot.count = m;
                    for (uint32_t i = 0; i < m; ++i) {
                        int32_t id;
                        if (*p & 0x80) {
                            id = int32_t((uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]) &
                                         0x7fffffff);
                            p += 4;
                        } else {
                            id = int32_t(uint32_t(p[0]) << 8 | p[1]);
                            id = id == 0x7fff ? -1 : id;
                            p += 2;
                        }
                        locs.push_back(PlainLoc{id, *p >> 2, *p & 3});
                        ++p;
                    }
                }
            }
        }
        benchmark::DoNotOptimize(locs.data());
        benchmark::DoNotOptimize(underlay.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(entry.size()));
}

} // namespace

BENCHMARK(ReadOurs)->Name("AreaEntry4096FullTiles/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadPlain)->Name("AreaEntry4096FullTiles/base:plain")->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
