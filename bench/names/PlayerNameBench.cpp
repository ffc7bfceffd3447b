// 100,000 names (ASCII, accented Latin, separators) each made a PlayerName
// (normalised), hashed and looked up in a set of the same names, against
// ASCII lower-casing and FNV-1 of the same bytes in a
// std::unordered_set<std::string>. The counter "allocs/name" is what the
// engine heap saw per name of ours (the goal is one: the name's own key).

#include "libs/heap/HeapInterface.h"
#include "libs/tidemark/quorl3/client/names/PlayerName.h"
#include "libs/vmk/Containers.h"
#include "tests/support/HeapAllocationCounter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

constexpr int32_t NAME_COUNT = 100000;

std::vector<std::string> Names()
{
    // Forms of display names: plain, capitals, accented (UTF-8), with
    // spaces, hyphens and underscores; at most 12 key bytes.
    const char* const forms[] = {"plain%d", "Capital%d", "\xC3\xA9lan %d", "Mr_%d", "x-%d y", "\xC3\x85sa%d",
                                 "Zed %d", "a_b-c%d"};
    std::vector<std::string> names;
    names.reserve(NAME_COUNT);
    char buffer[32];
    for (int32_t i = 0; i < NAME_COUNT; ++i) {
        snprintf(buffer, sizeof(buffer), forms[i % 8], i);
        names.emplace_back(buffer);
    }
    return names;
}

void Ours(benchmark::State& state)
{
    const std::vector<std::string> names = Names();
    vmk::unordered_set<zun::tidemark::PlayerName, zun::tidemark::PlayerName::HashKey,
                       zun::tidemark::PlayerName::EqualKey>
        set;
    for (const std::string& name : names) {
        set.emplace(std::string_view(name), 0);
    }
    {
        zun::testing_support::HeapAllocationCounter counter(zun::GetHeapInterface()->GetCurrentAllocator());
        zun::GetHeapInterface()->PushAllocator(&counter);
        size_t found = 0;
        for (const std::string& name : names) {
            const zun::tidemark::PlayerName key(std::string_view(name), 0);
            found += set.count(key);
        }
        zun::GetHeapInterface()->PopAllocator();
        benchmark::DoNotOptimize(found);
        state.counters["allocs/name"] = static_cast<double>(counter.GetCount()) / NAME_COUNT;
    }
    for (auto _ : state) {
        size_t found = 0;
        for (const std::string& name : names) {
            const zun::tidemark::PlayerName key(std::string_view(name), 0);
            found += set.count(key);
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * NAME_COUNT);
}

struct Fnv1 {
    size_t operator()(const std::string& text) const
    {
        uint32_t hash = 0x811C9DC5u;
        for (const char c : text) {
            hash = (hash * 0x01000193u) ^ static_cast<uint8_t>(c);
        }
        return hash;
    }
};

std::string LowerAscii(const std::string& text)
{
    std::string lowered(text);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lowered;
}

void LowerFnv(benchmark::State& state)
{
    const std::vector<std::string> names = Names();
    std::unordered_set<std::string, Fnv1> set;
    for (const std::string& name : names) {
        set.insert(LowerAscii(name));
    }
    for (auto _ : state) {
        size_t found = 0;
        for (const std::string& name : names) {
            found += set.count(LowerAscii(name));
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * NAME_COUNT);
}

} // namespace

[[maybe_unused]] static const int REGISTERED = [] {
    benchmark::RegisterBenchmark("PlayerNameLookup/ours", Ours);
    benchmark::RegisterBenchmark("PlayerNameLookup/base:lower-fnv1", LowerFnv);
    return 0;
}();

BENCHMARK_MAIN();
