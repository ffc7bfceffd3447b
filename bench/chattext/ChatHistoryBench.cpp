// ChatHistory::AddMessage with full rings of 10 types, so that every add
// evicts a message, against a plain ring of string records per type doing
// the same copies and the same "[%R]" formatting in local time and UTC.
// The counter "allocs/add" is what the engine heap saw per add of ours once
// the rings were full (the goal is 0).

#include "libs/heap/HeapInterface.h"
#include "projects/etclient/state/ChatHistory.h"
#include "tests/support/HeapAllocationCounter.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr int32_t TYPES = 10;
constexpr int32_t RING = 100;


class FixedClockHost final : public zun::ChatHistoryHost {
public:
    time_t GetWallClock() const override { return m_clock; }
    int32_t GetChatTimestampMode() const override { return 1; }
    time_t m_clock = 1797379170;
};

struct Line {
    std::string m_sender;
    std::string m_text;
};

std::vector<Line> Lines()
{
    std::vector<Line> lines;
    for (int i = 0; i < 64; ++i) {
        lines.push_back({i % 3 == 0 ? "" : (i % 3 == 1 ? "<img=1>Somebody " : "Player ") + std::to_string(i),
                         "a chat line of a usual length, number " + std::to_string(i) + ", with some words after"});
    }
    return lines;
}

void Ours(benchmark::State& state)
{
    const std::vector<Line> lines = Lines();
    FixedClockHost host;
    zun::ChatHistory history(&host);
    // Full rings, and every message object has held each line it will hold
    // again (its strings have their largest storage).
    for (int32_t i = 0; i < TYPES * RING * 64; ++i) {
        const Line& line = lines[static_cast<size_t>(i) % lines.size()];
        history.AddMessage(i % TYPES, line.m_sender, line.m_text, "");
    }
    // Allocations counted over a fixed run of adds apart from the timed
    // loop, so that the benchmark's own bookkeeping does not count.
    constexpr int64_t COUNTED_ADDS = 20000;
    zun::testing_support::HeapAllocationCounter counter(zun::GetHeapInterface()->GetCurrentAllocator());
    zun::GetHeapInterface()->PushAllocator(&counter);
    for (int64_t n = 0; n < COUNTED_ADDS; ++n) {
        const Line& line = lines[static_cast<size_t>(n) % lines.size()];
        host.m_clock += 1;
        history.AddMessage(static_cast<int32_t>(n % TYPES), line.m_sender, line.m_text, "");
    }
    zun::GetHeapInterface()->PopAllocator();
    state.counters["allocs/add"] = static_cast<double>(counter.GetCount()) / static_cast<double>(COUNTED_ADDS);

    size_t i = 0;
    for (auto _ : state) {
        const Line& line = lines[i % lines.size()];
        // One add a second: the formatting is not all served by one minute.
        host.m_clock += 1;
        history.AddMessage(static_cast<int32_t>(i % TYPES), line.m_sender, line.m_text, "");
        ++i;
    }
}

// The plain ring: records of strings overwritten in place, the oldest first.
struct Record {
    int32_t m_id = 0;
    int32_t m_type = 0;
    std::string m_sender;
    std::string m_channel;
    std::string m_text;
    std::string m_display;
    char m_local[8] = {};
    char m_utc[8] = {};
};

void PlainRing(benchmark::State& state)
{
    const std::vector<Line> lines = Lines();
    std::vector<std::array<Record, RING>> rings(TYPES);
    std::vector<int32_t> next(TYPES, 0);
    time_t clock = 1797379170;
    int32_t id = 0;
    const auto add = [&](int32_t type, const Line& line) {
        Record& record = rings[static_cast<size_t>(type)][static_cast<size_t>(next[type])];
        next[type] = (next[type] + 1) % RING;
        record.m_id = id++;
        record.m_type = type;
        record.m_sender.assign(line.m_sender);
        record.m_channel.assign("");
        record.m_text.assign(line.m_text);
        tm parts{};
        localtime_r(&clock, &parts);
        strftime(record.m_local, sizeof(record.m_local), "[%R]", &parts);
        gmtime_r(&clock, &parts);
        strftime(record.m_utc, sizeof(record.m_utc), "[%R]", &parts);
        record.m_display.assign(record.m_utc);
        record.m_display.push_back(' ');
        record.m_display.append(record.m_text);
    };
    for (int32_t i = 0; i < TYPES * RING * 2; ++i) {
        add(i % TYPES, lines[static_cast<size_t>(i) % lines.size()]);
    }
    size_t i = 0;
    for (auto _ : state) {
        clock += 1;
        add(static_cast<int32_t>(i % TYPES), lines[i % lines.size()]);
        ++i;
    }
    benchmark::DoNotOptimize(rings.data());
}

} // namespace

[[maybe_unused]] static const int REGISTERED = [] {
    benchmark::RegisterBenchmark("ChatHistoryAdd/ours", Ours);
    benchmark::RegisterBenchmark("ChatHistoryAdd/base:plain-ring", PlainRing);
    return 0;
}();

BENCHMARK_MAIN();
