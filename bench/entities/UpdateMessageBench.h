#pragma once
// What the player and NPC information benchmarks share: the set-up check,
// the steady tick's heap allocations, and the bit-walk floor both compare
// against.

#include "libs/heap/HeapInterface.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/HeadbarType.h"
#include "libs/tidemark/sv2lib/configdecoder/HitmarkType.h"
#include "libs/tidemark/sv2lib/configdecoder/SeqType.h"
#include "tests/support/HeapAllocationCounter.h"
#include "tests/support/content/ConfigRecordWriter.h"
#include "tests/support/content/EngineRecordWriter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace zun::benchsupport {

// Serves what the update blocks name (hit mark 0, head bar 0, `sequence`
// replayed without restarting) with the records the caller added before,
// and points those three record types at the archive, which it answers.
inline vmk::shared_ptr<zun::tidemark::Xr4> ServeBlockRecords(zun::testcontent::ConfigArchive& config,
                                                             int32_t sequence)
{
    zun::testcontent::HitmarkFields hit;
    hit.duration = 30;
    config.Add(zun::tidemark::ConfigGroups::HITMARK, 0, zun::testcontent::RecordOf(hit));
    config.Add(zun::tidemark::ConfigGroups::HEADBAR, 0, zun::testcontent::ConfigRecord(zun::testcontent::HeadbarFields{}));
    zun::testcontent::SeqFields seq;
    seq.replayMode = 2;
    config.Add(zun::tidemark::ConfigGroups::SEQ, sequence, zun::testcontent::ConfigRecord(seq));
    vmk::shared_ptr<zun::tidemark::Xr4> archive = config.OpenLoaded();
    zun::tidemark::HitmarkType::SetProvider(archive, nullptr, nullptr);
    zun::tidemark::HeadbarType::SetProvider(archive, nullptr);
    zun::tidemark::SeqType::SetProvider(archive, nullptr, nullptr);
    return archive;
}

// Stops the program when a set-up step failed: the figures would mean
// nothing.
inline void Require(bool condition, const char* benchmark, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "%s benchmark: %s\n", benchmark, what);
        std::abort();
    }
}

// Heap allocations per call of `tick(n)` over 64 calls, after 8 warming
// ones (every entity has its head bar and hit mark slots in use by then).
template <class TICK>
double AllocationsPerTick(TICK&& tick)
{
    for (int64_t n = 0; n < 8; ++n) {
        tick(n);
    }
    constexpr int64_t COUNTED_TICKS = 64;
    zun::testing_support::HeapAllocationCounter counter(zun::GetHeapInterface()->GetCurrentAllocator());
    zun::GetHeapInterface()->PushAllocator(&counter);
    for (int64_t n = 0; n < COUNTED_TICKS; ++n) {
        tick(n);
    }
    zun::GetHeapInterface()->PopAllocator();
    return double(counter.GetCount()) / double(COUNTED_TICKS);
}

// The floor: every bit of the two messages read one at a time, most
// significant first, alternating between them.
inline void RunBitWalk(benchmark::State& state, const std::vector<uint8_t>& first,
                       const std::vector<uint8_t>& second, int64_t entities)
{
    const std::vector<uint8_t>* const pMessages[2] = {&first, &second};
    int64_t n = 0;
    for (auto _ : state) {
        const std::vector<uint8_t>& bytes = *pMessages[n++ & 1];
        const size_t bits = bytes.size() * 8;
        uint32_t ones = 0;
        for (size_t bit = 0; bit < bits; ++bit) {
            ones += uint32_t(bytes[bit >> 3]) >> (7 - (bit & 7)) & 1;
        }
        benchmark::DoNotOptimize(ones);
    }
    state.SetItemsProcessed(state.iterations() * entities);
    state.SetBytesProcessed(state.iterations() * int64_t(second.size()));
}

} // namespace zun::benchsupport
