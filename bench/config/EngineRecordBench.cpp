// Decoding the engine's configuration records, each into a record of its
// type's pool, against the least any decoder does with the same bytes:
//   FlatRecords: about 8 MB of base animation sets, effect animations,
//     hitmarks, identity kits and inventories, against one pass summing
//     every byte through CheckedPacket::GetUInt8;
//   WorldAreas: world areas, against inserting the same coordinates into a
//     std::map per table and a std::set of map squares.
// The flat records average about 30 bytes: the byte walk spends well under
// a nanosecond per byte, while each record pays for its pool entry (the
// pool's lock when it is taken and when it goes back, the fill patterns,
// construction and destruction) and its lists' heap blocks, and the
// opcodes content picks cost dispatches the branch predictor cannot
// foresee (docs/engine-records.md, Speed).

#include "libs/bytepacking/Packet.h"
#include "libs/game/kestrel5/config/BASType.h"
#include "libs/game/kestrel5/config/EffectAnimType.h"
#include "libs/game/kestrel5/config/HitmarkType.h"
#include "libs/game/kestrel5/config/IDKType.h"
#include "libs/game/kestrel5/config/InvType.h"
#include "libs/game/kestrel5/config/WorldAreaType.h"
#include "libs/vmk/pool/SharedUniquePool.h"
#include "tests/support/content/EngineRecordWriter.h"
#include "tests/support/content/RecordFields.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace {

using zun::CheckedPacket;
using zun::DataStatus;
using namespace zun::game;
using namespace zun::testcontent;

constexpr uint64_t FLAT_BYTES = 8u << 20;
constexpr uint64_t WORLD_AREA_BYTES = 2u << 20;
constexpr int WORLD_AREA_TILES = 160;

enum class Kind : uint8_t { BAS, EFFECT_ANIM, HITMARK, IDK, INV };

struct FlatRecords {
    Bytes bytes;
    std::vector<Kind> kinds; // one per record, in stream order
};

// Content-like records: most fields of a type are present, list opcodes
// come in some records only and hold a few entries.
bool OneIn(std::mt19937& random, uint32_t n)
{
    return random() % n == 0;
}

int32_t Id(std::mt19937& random)
{
    return int32_t(OneIn(random, 3) ? random() % 200000 : random() % 30000);
}

std::vector<Substitution> Substitutions(std::mt19937& random)
{
    std::vector<Substitution> list(1 + random() % 3);
    for (Substitution& entry : list) {
        entry = {uint16_t(random()), uint16_t(random())};
    }
    return list;
}

Bytes FlatRecord(Kind kind, std::mt19937& random)
{
    switch (kind) {
    case Kind::BAS: {
        BasFields f;
        for (std::optional<int32_t>* field :
             {&f.value1a, &f.value1b, &f.value2, &f.value3, &f.value4, &f.value5, &f.value6, &f.value7, &f.value8,
              &f.value9, &f.value38, &f.value39, &f.value40, &f.value41, &f.value42, &f.value43, &f.value44,
              &f.value46, &f.value47, &f.value48, &f.value49, &f.value50, &f.value51}) {
            if (!OneIn(random, 4)) {
                *field = OneIn(random, 8) ? -1 : Id(random);
            }
        }
        f.value26a = uint8_t(random());
        f.value26b = uint8_t(random());
        f.value45 = uint16_t(random());
        f.skippedFixed = {{30, {1, 2}}, {55, {1, 2, 3}}};
        if (OneIn(random, 4)) {
            std::vector<BasWeightedEntry> entries(1 + random() % 3);
            for (BasWeightedEntry& entry : entries) {
                entry = {Id(random), uint8_t(random()), std::vector<uint8_t>(random() % 3, uint8_t(random()))};
            }
            f.weighted = entries;
        }
        return EngineRecord(f);
    }
    case Kind::EFFECT_ANIM: {
        EffectAnimFields f;
        f.modelId = Id(random);
        f.animationId = Id(random);
        if (OneIn(random, 2)) {
            f.scaleHorizontal = uint16_t(random() % 256);
            f.scaleVertical = uint16_t(random() % 256);
        }
        if (OneIn(random, 4)) {
            f.rotationDegrees = uint16_t(random() % 360);
        }
        if (OneIn(random, 4)) {
            f.ambient = int8_t(random());
        }
        if (OneIn(random, 3)) {
            f.recolour = Substitutions(random);
        }
        if (OneIn(random, 8)) {
            f.retexture = Substitutions(random);
        }
        return EngineRecord(f);
    }
    case Kind::HITMARK: {
        HitmarkFields f;
        f.fontId = Id(random);
        f.textColour = uint32_t(random() & 0xFFFFFF);
        f.leftSpriteId = Id(random);
        f.middleSpriteId = Id(random);
        f.rightSpriteId = Id(random);
        f.scrollY = int16_t(random());
        f.duration = uint16_t(random());
        f.textFormat = "<%1>";
        if (OneIn(random, 3)) {
            f.transform = HitmarkTransform{-1, int32_t(random() % 5000), std::nullopt, {Id(random) % 65535, -1}};
        }
        return EngineRecord(f);
    }
    case Kind::IDK: {
        IdkFields f;
        f.bodyPart = uint8_t(random() % 14);
        f.modelIds = std::vector<int32_t>(1 + random() % 2, Id(random));
        if (OneIn(random, 3)) {
            f.recolour = Substitutions(random);
        }
        f.headModelIds = {Id(random), Id(random), std::nullopt, std::nullopt, std::nullopt};
        return EngineRecord(f);
    }
    case Kind::INV: {
        InvFields f;
        f.size = uint16_t(random() % 500);
        if (OneIn(random, 4)) {
            std::vector<std::pair<uint16_t, uint16_t>> pairs(1 + random() % 4);
            for (auto& pair : pairs) {
                pair = {uint16_t(random() % 500), uint16_t(random())};
            }
            f.pairs = pairs;
        }
        return EngineRecord(f);
    }
    }
    return {};
}

const FlatRecords& Flat()
{
    static const FlatRecords s_records = [] {
        FlatRecords records;
        std::mt19937 random(43);
        while (records.bytes.size() < FLAT_BYTES) {
            const Kind kind = Kind(random() % 5);
            const Bytes record = FlatRecord(kind, random);
            records.bytes.insert(records.bytes.end(), record.begin(), record.end());
            records.kinds.push_back(kind);
        }
        return records;
    }();
    return s_records;
}

template <class T>
bool DecodeOne(CheckedPacket& packet)
{
    const vmk::shared_ptr<T> record = T::Create(nullptr, 1);
    const bool ready = record->DecodeRecord(packet) == DataStatus::READY;
    benchmark::DoNotOptimize(record.get());
    return ready;
}

void FlatOurs(benchmark::State& state)
{
    const FlatRecords& records = Flat();
    CheckedPacket packet(records.bytes.data(), records.bytes.size());
    const int64_t overflowBefore = zun::SharedUniquePool::GetOverflowBytes(true);
    for (auto _ : state) {
        packet.SetPos(0);
        bool ready = true;
        for (Kind kind : records.kinds) {
            switch (kind) {
            case Kind::BAS: ready &= DecodeOne<BASType>(packet); break;
            case Kind::EFFECT_ANIM: ready &= DecodeOne<EffectAnimType>(packet); break;
            case Kind::HITMARK: ready &= DecodeOne<HitmarkType>(packet); break;
            case Kind::IDK: ready &= DecodeOne<IDKType>(packet); break;
            case Kind::INV: ready &= DecodeOne<InvType>(packet); break;
            }
        }
        if (!ready || packet.GetPos() != packet.GetSize()) {
            state.SkipWithError("a record did not decode");
            break;
        }
    }
    // Every record came from its pool: nothing overflowed to the heap.
    if (zun::SharedUniquePool::GetOverflowBytes(true) != overflowBefore) {
        state.SkipWithError("records came from the heap");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(records.bytes.size()));
}

void FlatByteWalk(benchmark::State& state)
{
    const FlatRecords& records = Flat();
    CheckedPacket packet(records.bytes.data(), records.bytes.size());
    for (auto _ : state) {
        packet.SetPos(0);
        uint64_t sum = 0;
        for (uint64_t i = 0; i < records.bytes.size(); ++i) {
            sum += packet.GetUInt8();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(records.bytes.size()));
}

// World areas: the records, and the same coordinates unpacked once.
struct WorldAreaTile {
    Coord tile;
    Coord linked;
    int32_t value;
    bool link;
};
struct WorldAreas {
    Bytes bytes;
    std::vector<std::vector<WorldAreaTile>> tiles; // per record
};

const WorldAreas& Areas()
{
    static const WorldAreas s_areas = [] {
        WorldAreas areas;
        std::mt19937 random(44);
        while (areas.bytes.size() < WORLD_AREA_BYTES) {
            WorldAreaFields f;
            f.areaValue = uint32_t(random() & 0xFFFFFF);
            std::vector<WorldAreaTile> tiles;
            // Tiles clustered round a place, as an area's are.
            const int32_t baseX = int32_t(random() % 12000);
            const int32_t baseZ = int32_t(random() % 12000);
            for (int i = 0; i < WORLD_AREA_TILES; ++i) {
                const int32_t level = int32_t(random() % 4);
                const int32_t x = baseX + int32_t(random() % 512);
                const int32_t z = baseZ + int32_t(random() % 512);
                const uint32_t packed = PackCoord(level, x, z);
                if (i % 4 == 0) {
                    const uint32_t linked = PackCoord(level, x + 1, z + 1);
                    f.links.push_back({packed, linked});
                    tiles.push_back({Coord{level, x, z}, Coord{level, x + 1, z + 1}, 0, true});
                } else {
                    const int32_t value = int32_t(random());
                    f.tileValues.push_back({packed, value});
                    tiles.push_back({Coord{level, x, z}, Coord{}, value, false});
                }
            }
            const Bytes record = EngineRecord(f);
            areas.bytes.insert(areas.bytes.end(), record.begin(), record.end());
            // The writer puts links before values: keep the same order.
            std::stable_partition(tiles.begin(), tiles.end(), [](const WorldAreaTile& t) { return t.link; });
            areas.tiles.push_back(std::move(tiles));
        }
        return areas;
    }();
    return s_areas;
}

void WorldAreasOurs(benchmark::State& state)
{
    const WorldAreas& areas = Areas();
    CheckedPacket packet(areas.bytes.data(), areas.bytes.size());
    for (auto _ : state) {
        packet.SetPos(0);
        bool ready = true;
        for (size_t i = 0; i < areas.tiles.size(); ++i) {
            ready &= DecodeOne<WorldAreaType>(packet);
        }
        if (!ready || packet.GetPos() != packet.GetSize()) {
            state.SkipWithError("a record did not decode");
            break;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(areas.tiles.size()) * WORLD_AREA_TILES);
}

void WorldAreasStdContainers(benchmark::State& state)
{
    const WorldAreas& areas = Areas();
    for (auto _ : state) {
        for (const std::vector<WorldAreaTile>& tiles : areas.tiles) {
            std::map<Coord, int32_t, WorldAreaType::CoordOrder> values;
            std::map<Coord, Coord, WorldAreaType::CoordOrder> links;
            std::set<std::pair<int32_t, int32_t>> squares;
            for (const WorldAreaTile& t : tiles) {
                if (t.link) {
                    links.insert_or_assign(t.tile, t.linked);
                } else {
                    values.insert_or_assign(t.tile, t.value);
                }
                squares.insert({t.tile.x >> 6, t.tile.z >> 6});
            }
            benchmark::DoNotOptimize(values.size() + links.size() + squares.size());
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(areas.tiles.size()) * WORLD_AREA_TILES);
}

} // namespace

BENCHMARK(FlatOurs)->Name("EngineFlatRecords8MB/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(FlatByteWalk)->Name("EngineFlatRecords8MB/base:GetUInt8_walk")->Unit(benchmark::kMillisecond);
BENCHMARK(WorldAreasOurs)->Name("EngineWorldAreas/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(WorldAreasStdContainers)->Name("EngineWorldAreas/base:std_map_set")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
