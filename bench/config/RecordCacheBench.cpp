// Getting configuration records by id through the per-type record cache,
// against the same getter over the LRU a user would otherwise write: a
// std::unordered_map from id to a std::list iterator, the list in recency
// order holding std::shared_ptr records. Both read the same in-memory
// configuration archive and decode with the same opcode loop, so the
// difference is the cache itself.
//   RecordGetHit: every id is cached (a random order over the capacity);
//   RecordGetMiss: ids cycle over twice the capacity, so every get misses,
//     reads the file, decodes a record and evicts the least recently used.
// Capacities 64 (most record types) and 4096 (the location type).
//
// The client runs many threads, so reference counts are atomic on both
// sides: libstdc++'s shared_ptr skips its atomics in a process that has
// never started a thread, which a benchmark otherwise is. One thread is
// started and joined before the cases run, as the client's would be.

#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordCache.h"
#include "bench/config/StdRecordCache.h"
#include "tests/support/content/MemoryLoader.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace zun::tidemark;
using zun::CheckedPacket;
using zun::benchsupport::StdRecordCache;
using zun::testcontent::ArchiveBuilder;
using zun::testcontent::Bytes;
using zun::testcontent::MemoryLoader;

constexpr int32_t GROUP = ConfigGroups::LOC;
constexpr int32_t RECORDS = 8192;

// A small record of the usual shape: a few fields, a name.
struct BenchRecord {
    explicit BenchRecord(int32_t id) : m_id(id) {}
    void DecodeOpcode(CheckedPacket& packet, uint8_t opcode)
    {
        switch (opcode) {
        case 1:
            m_width = packet.GetUInt8();
            break;
        case 2:
            m_colour = packet.GetUInt24();
            break;
        case 3:
            m_value = packet.GetInt32();
            break;
        default:
            break;
        }
    }
    int32_t m_id;
    int32_t m_width = 1;
    int32_t m_colour = 0;
    int32_t m_value = 0;
};

class Archive {
public:
    Archive()
    {
        ArchiveBuilder builder;
        for (int32_t id = 0; id < RECORDS; ++id) {
            builder.AddFile(GROUP, id,
                            Bytes{1, uint8_t(id), 2, 0x10, uint8_t(id >> 8), 0x30, 3, 0, 0, uint8_t(id >> 8),
                                  uint8_t(id), 0});
        }
        m_loader.AddArchive(ConfigGroups::CONFIG_ARCHIVE, builder);
        m_loader.SetMasterIndexFromIndexes();
        int32_t error = 0;
        m_archive = *m_loader.OpenArchive(ConfigGroups::CONFIG_ARCHIVE, true, false, true, &error);
        for (int i = 0; i < 3 && !m_archive->HasIndex(); ++i) {
            m_loader.Update();
        }
        m_archive->RequestAllGroups();
        m_loader.Update();
    }
    const vmk::shared_ptr<Xr4>& Get() const { return m_archive; }

private:
    MemoryLoader m_loader;
    vmk::shared_ptr<Xr4> m_archive;
};

const Archive& SharedArchive()
{
    static const Archive archive;
    return archive;
}

std::vector<int32_t> HitOrder(uint32_t capacity)
{
    std::vector<int32_t> ids(capacity);
    for (uint32_t i = 0; i < capacity; ++i) {
        ids[i] = int32_t(i * 2 + 1);
    }
    std::mt19937 random(7);
    std::vector<int32_t> order;
    for (int round = 0; round < 4; ++round) {
        std::shuffle(ids.begin(), ids.end(), random);
        order.insert(order.end(), ids.begin(), ids.end());
    }
    return order;
}

template <class Cache>
void Run(benchmark::State& state, Cache& cache, const std::vector<int32_t>& order)
{
    size_t next = 0;
    int64_t sum = 0;
    for (auto _ : state) {
        sum += cache.Get(order[next])->m_width;
        if (++next == order.size()) {
            next = 0;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}

void GetHitOurs(benchmark::State& state)
{
    const uint32_t capacity = uint32_t(state.range(0));
    ConfigRecordCache<BenchRecord> cache(GROUP, capacity);
    cache.SetProvider(SharedArchive().Get());
    const std::vector<int32_t> order = HitOrder(capacity);
    for (int32_t id : order) {
        cache.Get(id);
    }
    Run(state, cache, order);
}

void GetHitStd(benchmark::State& state)
{
    const uint32_t capacity = uint32_t(state.range(0));
    StdRecordCache<BenchRecord> cache(SharedArchive().Get(), GROUP, capacity);
    const std::vector<int32_t> order = HitOrder(capacity);
    for (int32_t id : order) {
        cache.Get(id);
    }
    Run(state, cache, order);
}

std::vector<int32_t> MissOrder(uint32_t capacity)
{
    std::vector<int32_t> order(capacity * 2);
    for (uint32_t i = 0; i < order.size(); ++i) {
        order[i] = int32_t(i);
    }
    return order;
}

void GetMissOurs(benchmark::State& state)
{
    const uint32_t capacity = uint32_t(state.range(0));
    ConfigRecordCache<BenchRecord> cache(GROUP, capacity);
    cache.SetProvider(SharedArchive().Get());
    Run(state, cache, MissOrder(capacity));
}

void GetMissStd(benchmark::State& state)
{
    const uint32_t capacity = uint32_t(state.range(0));
    StdRecordCache<BenchRecord> cache(SharedArchive().Get(), GROUP, capacity);
    Run(state, cache, MissOrder(capacity));
}

} // namespace

BENCHMARK(GetHitOurs)->Name("RecordGetHit/ours")->Arg(64)->Arg(4096);
BENCHMARK(GetHitStd)->Name("RecordGetHit/base:std_unordered_map_list")->Arg(64)->Arg(4096);
BENCHMARK(GetMissOurs)->Name("RecordGetMiss/ours")->Arg(64)->Arg(4096);
BENCHMARK(GetMissStd)->Name("RecordGetMiss/base:std_unordered_map_list")->Arg(64)->Arg(4096);

int main(int argc, char** argv)
{
    std::thread([] {}).join();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
