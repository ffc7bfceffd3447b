// Getting enumerations and parameter sets by id, against the same getters
// over what a user would otherwise write: an LRU of the same capacity (64)
// as a std::unordered_map from id to a std::list iterator, the list in
// recency order holding std::shared_ptr records whose entries sit in
// standard containers (std::vector, std::string, std::unordered_map). Both
// read the same in-memory configuration archive with the same packet reads.
//   Hit: every id is cached (a random order over the capacity);
//   Miss: ids cycle over twice the capacity, so every get misses, reads the
//     file, decodes the record and evicts the least recently used.
// Records: a 500-entry integer enumeration; a 20-parameter set (15 integers,
// 5 strings).
//
// Reference counts are atomic on both sides: one thread is started and
// joined before the cases run, as the client's would be (libstdc++'s
// shared_ptr skips its atomics in a process that never started a thread).

#include "bench/config/StdRecordCache.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordDecoder.h"
#include "libs/tidemark/sv2lib/configdecoder/EnumType.h"
#include "libs/tidemark/sv2lib/configdecoder/ParamSetType.h"
#include "tests/support/content/ConfigRecordWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

using namespace zun::tidemark;
using zun::CheckedPacket;
using zun::benchsupport::StdRecordCache;
using zun::testcontent::ConfigArchive;
using zun::testcontent::ConfigRecord;

constexpr uint32_t CAPACITY = ConfigGroups::RECORD_CACHE_SIZE;
constexpr int32_t RECORDS = int32_t(CAPACITY * 2);
constexpr int32_t ENUM_ENTRIES = 500;
constexpr int32_t SET_PARAMETERS = 20;

class Archive {
public:
    Archive()
    {
        for (int32_t id = 0; id < RECORDS; ++id) {
            zun::testcontent::EnumFields enumeration;
            enumeration.keyType = 'i';
            enumeration.valueType = 'i';
            enumeration.defaultInt = -1;
            enumeration.intEntries.emplace();
            for (int32_t key = 0; key < ENUM_ENTRIES; ++key) {
                enumeration.intEntries->emplace_back(key, key * id);
            }
            m_archive.Add(ConfigGroups::ENUM, id, ConfigRecord(enumeration));
            zun::testcontent::ParamSetFields set;
            set.tables.emplace_back();
            for (int32_t param = 0; param < SET_PARAMETERS; ++param) {
                const bool text = param % 4 == 3;
                set.tables[0].push_back({uint8_t(text ? 1 : 0), uint32_t(1000 + param * 7), param + id,
                                         text ? "value " + std::to_string(param) : ""});
            }
            m_archive.Add(ConfigGroups::PARAM_SET, id, ConfigRecord(set));
        }
        m_config = m_archive.OpenLoaded();
    }
    const vmk::shared_ptr<Xr4>& Get() const { return m_config; }

private:
    ConfigArchive m_archive;
    vmk::shared_ptr<Xr4> m_config;
};

const Archive& SharedArchive()
{
    static const Archive archive;
    return archive;
}

// The records as standard containers, decoded with the same reads.
struct StdEnum {
    explicit StdEnum(int32_t) {}
    void DecodeOpcode(CheckedPacket& packet, uint8_t opcode)
    {
        switch (opcode) {
        case 1:
            keyType = packet.GetUInt8();
            break;
        case 2:
            valueType = packet.GetUInt8();
            break;
        case 3: {
            vmk::string text;
            packet.GetString(text);
            defaultString.assign(text.data(), text.size());
            break;
        }
        case 4:
            defaultInt = packet.GetInt32();
            break;
        case 6: {
            const uint32_t n = packet.GetUInt16();
            keys.clear();
            intValues.clear();
            for (uint32_t i = 0; i < n && !packet.HasFailed(); ++i) {
                keys.push_back(packet.GetInt32());
                intValues.push_back(packet.GetInt32());
            }
            count = int32_t(keys.size());
            break;
        }
        default:
            break;
        }
    }
    int32_t Size() const { return count; }
    uint16_t keyType = 0, valueType = 0;
    std::string defaultString = "null";
    int32_t defaultInt = 0;
    int32_t count = 0;
    std::vector<int32_t> keys, intValues;
    std::vector<std::string> stringValues;
};

struct StdParamValue {
    int32_t intValue = 0;
    std::string stringValue;
    bool isString = false;
};

struct StdParamSet {
    explicit StdParamSet(int32_t) {}
    void DecodeOpcode(CheckedPacket& packet, uint8_t opcode)
    {
        if (opcode != 249) {
            return;
        }
        const uint32_t n = packet.GetUInt8();
        for (uint32_t i = 0; i < n && !packet.HasFailed(); ++i) {
            const bool isString = packet.GetUInt8() == 1;
            StdParamValue& value = params[packet.GetUInt24()];
            value.isString = isString;
            if (isString) {
                vmk::string text;
                packet.GetString(text);
                value.stringValue.assign(text.data(), text.size());
            } else {
                value.intValue = packet.GetInt32();
            }
        }
    }
    int32_t Size() const { return int32_t(params.size()); }
    std::unordered_map<int32_t, StdParamValue> params;
};

struct OursEnum {
    OursEnum() { EnumType::SetProvider(SharedArchive().Get()); }
    ~OursEnum() { EnumType::SetProvider(nullptr); }
    int32_t Size(int32_t id) { return EnumType::Get(id)->GetSize(); }
};
struct OursParamSet {
    OursParamSet() { ParamSetType::SetProvider(SharedArchive().Get()); }
    ~OursParamSet() { ParamSetType::SetProvider(nullptr); }
    int32_t Size(int32_t id) { return int32_t(ParamSetType::Get(id)->params.size()); }
};
template <class R, int32_t GROUP>
struct Std {
    StdRecordCache<R> cache{SharedArchive().Get(), GROUP, CAPACITY};
    int32_t Size(int32_t id) { return cache.Get(id)->Size(); }
};

std::vector<int32_t> HitOrder()
{
    std::vector<int32_t> ids(CAPACITY);
    for (uint32_t i = 0; i < CAPACITY; ++i) {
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

std::vector<int32_t> MissOrder()
{
    std::vector<int32_t> order(static_cast<size_t>(RECORDS));
    for (int32_t i = 0; i < RECORDS; ++i) {
        order[size_t(i)] = i;
    }
    return order;
}

template <class Getter>
void Run(benchmark::State& state, bool hits)
{
    Getter getter;
    const std::vector<int32_t> order = hits ? HitOrder() : MissOrder();
    if (hits) {
        for (int32_t id : order) {
            getter.Size(id);
        }
    }
    size_t next = 0;
    int64_t sum = 0;
    for (auto _ : state) {
        sum += getter.Size(order[next]);
        if (++next == order.size()) {
            next = 0;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}

using StdEnumGetter = Std<StdEnum, ConfigGroups::ENUM>;
using StdParamSetGetter = Std<StdParamSet, ConfigGroups::PARAM_SET>;

void EnumHitOurs(benchmark::State& state) { Run<OursEnum>(state, true); }
void EnumHitStd(benchmark::State& state) { Run<StdEnumGetter>(state, true); }
void EnumMissOurs(benchmark::State& state) { Run<OursEnum>(state, false); }
void EnumMissStd(benchmark::State& state) { Run<StdEnumGetter>(state, false); }
void ParamSetHitOurs(benchmark::State& state) { Run<OursParamSet>(state, true); }
void ParamSetHitStd(benchmark::State& state) { Run<StdParamSetGetter>(state, true); }
void ParamSetMissOurs(benchmark::State& state) { Run<OursParamSet>(state, false); }
void ParamSetMissStd(benchmark::State& state) { Run<StdParamSetGetter>(state, false); }

} // namespace

BENCHMARK(EnumHitOurs)->Name("EnumGetHit/ours");
BENCHMARK(EnumHitStd)->Name("EnumGetHit/base:std_unordered_map_list");
BENCHMARK(EnumMissOurs)->Name("EnumGetMiss/ours");
BENCHMARK(EnumMissStd)->Name("EnumGetMiss/base:std_unordered_map_list");
BENCHMARK(ParamSetHitOurs)->Name("ParamSetGetHit/ours");
BENCHMARK(ParamSetHitStd)->Name("ParamSetGetHit/base:std_unordered_map_list");
BENCHMARK(ParamSetMissOurs)->Name("ParamSetGetMiss/ours");
BENCHMARK(ParamSetMissStd)->Name("ParamSetGetMiss/base:std_unordered_map_list");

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
