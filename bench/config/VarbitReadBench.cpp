// Reading 64 var-bits of the player variables with every record in the warm
// cache: GetVarbitValue (the var-bit's remembered field, shifted and masked
// out of the client's values) against what a user
// would otherwise write, the same fields in a std::unordered_map from id to
// (variable, low bit, high bit) with the shift and mask inline over a plain
// int32_t array.
//
// Reference counts are atomic on our side: one thread is started and joined
// before the cases run, as the client's would be.

#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/VarBitType.h"
#include "libs/tidemark/sv2lib/configdecoder/VarpValues.h"
#include "tests/support/content/ConfigRecordWriter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <thread>
#include <unordered_map>

namespace {

using namespace zun::tidemark;

constexpr int32_t VAR_BITS = 64;

struct Field {
    int32_t baseVar;
    int32_t lowBit;
    int32_t highBit;
};

// Var-bit id -> its field: four fields of 8 bits in each of 16 variables.
Field FieldOf(int32_t id)
{
    return Field{100 + id / 4, (id % 4) * 8, (id % 4) * 8 + 7};
}

void FillValues(int32_t* pValues)
{
    for (int32_t i = 0; i < VARP_VALUE_COUNT; ++i) {
        pValues[i] = int32_t(uint32_t(i) * 2654435761u);
    }
}

void VarbitReadOurs(benchmark::State& state)
{
    zun::testcontent::ConfigArchive archive;
    for (int32_t id = 0; id < VAR_BITS; ++id) {
        const Field field = FieldOf(id);
        zun::testcontent::VarBitFields fields;
        fields.range = zun::testcontent::VarBitFields::Range{uint16_t(field.baseVar), uint8_t(field.lowBit),
                                                             uint8_t(field.highBit)};
        archive.Add(ConfigGroups::VAR_BIT, id, zun::testcontent::ConfigRecord(fields));
    }
    VarBitType::SetProvider(archive.OpenLoaded());
    static VarpValueArray s_values;
    FillValues(s_values.data());
    SetVarpValues(&s_values);
    for (int32_t id = 0; id < VAR_BITS; ++id) {
        GetVarbitValue(id);
    }
    int64_t sum = 0;
    for (auto _ : state) {
        for (int32_t id = 0; id < VAR_BITS; ++id) {
            sum += GetVarbitValue(id);
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * VAR_BITS);
    SetVarpValues(nullptr);
    VarBitType::SetProvider(nullptr);
}

void VarbitReadStd(benchmark::State& state)
{
    std::unordered_map<int32_t, Field> fields;
    for (int32_t id = 0; id < VAR_BITS; ++id) {
        fields.emplace(id, FieldOf(id));
    }
    static int32_t s_values[VARP_VALUE_COUNT];
    FillValues(s_values);
    int64_t sum = 0;
    for (auto _ : state) {
        for (int32_t id = 0; id < VAR_BITS; ++id) {
            const Field& field = fields.find(id)->second;
            const uint32_t width = uint32_t(field.highBit - field.lowBit);
            const uint32_t mask = width >= 31 ? 0xFFFFFFFFu : (2u << width) - 1;
            sum += int32_t((uint32_t(s_values[field.baseVar]) >> field.lowBit) & mask);
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * VAR_BITS);
}

} // namespace

BENCHMARK(VarbitReadOurs)->Name("VarbitRead64/ours");
BENCHMARK(VarbitReadStd)->Name("VarbitRead64/base:std_unordered_map");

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
