// Decoding the client's location, NPC, map-element and sequence records on
// their own (no archive, no cache): each case decodes about 2 MB of
// content-like records of one type, record by record, into a fresh record
// with its after-decode pass, against the floor of one pass summing every
// byte of the same records through CheckedPacket::GetUInt8. No decoder can
// beat the byte walk; the ratio says what the opcodes, the record's own
// allocations (names, options, model and frame lists) and the after-decode
// pass cost per byte. Argument: 0 locations, 1 NPCs, 2 map elements,
// 3 sequences.

#include "libs/bytepacking/Packet.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordDecoder.h"
#include "libs/tidemark/sv2lib/configdecoder/LocType.h"
#include "libs/tidemark/sv2lib/configdecoder/MapElementType.h"
#include "libs/tidemark/sv2lib/configdecoder/NpcType.h"
#include "libs/tidemark/sv2lib/configdecoder/SeqType.h"
#include "tests/support/content/ConfigRecordWriter.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using zun::CheckedPacket;
using namespace zun::tidemark;
using namespace zun::testcontent;

constexpr uint64_t BYTES_PER_KIND = 2u << 20;
constexpr int KINDS = 4;
const char* const KIND_NAMES[KINDS] = {"locations", "NPCs", "map elements", "sequences"};

bool OneIn(std::mt19937& random, uint32_t n)
{
    return random() % n == 0;
}

std::string Word(std::mt19937& random)
{
    static const char* const WORDS[] = {"Door", "Tree", "Guard", "Bank booth", "Open", "Examine", "Talk-to",
                                        "Attack", "Chop down", "Climb-up", "Pickpocket", "Fountain"};
    return WORDS[random() % (sizeof(WORDS) / sizeof(WORDS[0]))];
}

ReplacementPairs Pairs(std::mt19937& random)
{
    ReplacementPairs pairs(1 + random() % 4);
    for (auto& pair : pairs) {
        pair = {uint16_t(random()), uint16_t(random())};
    }
    return pairs;
}

Bytes LocRecord(std::mt19937& random)
{
    LocFields f;
    f.name = Word(random);
    if (OneIn(random, 3)) {
        std::vector<std::pair<uint16_t, uint8_t>> shaped(1 + random() % 3);
        for (auto& entry : shaped) {
            entry = {uint16_t(random() % 60000), uint8_t(random() % 23)};
        }
        f.modelsWithShapes = shaped;
    } else {
        f.models = std::vector<uint16_t>(1 + random() % 2, uint16_t(random() % 60000));
    }
    f.sizeX = uint8_t(1 + random() % 3);
    f.sizeZ = uint8_t(1 + random() % 3);
    f.interactive = uint8_t(random() % 2);
    f.blocksWalk = OneIn(random, 2);
    for (uint32_t i = 0; i < random() % 3; ++i) {
        f.options[i] = Word(random);
    }
    if (OneIn(random, 4)) {
        f.recolours = Pairs(random);
    }
    if (OneIn(random, 5)) {
        f.animId = uint16_t(random() % 30000);
    }
    if (OneIn(random, 6)) {
        f.mapElement = uint16_t(random() % 1000);
    }
    if (OneIn(random, 8)) {
        VariantFields variants;
        variants.varBit = uint16_t(random() % 8000);
        variants.ids = {uint16_t(random() % 60000), uint16_t(random() % 60000), 0xFFFF};
        f.variants = variants;
    }
    return ConfigRecord(f);
}

Bytes NpcRecord(std::mt19937& random)
{
    NpcFields f;
    f.name = Word(random);
    std::vector<uint16_t> models(2 + random() % 6);
    for (uint16_t& model : models) {
        model = uint16_t(random() % 60000);
    }
    f.models = models;
    f.size = uint8_t(1 + random() % 2);
    f.readyAnim = uint16_t(random() % 30000);
    f.walkAnim = uint16_t(random() % 30000);
    f.options[0] = "Talk-to";
    f.options[2] = OneIn(random, 2) ? std::optional<std::string>("Attack") : std::nullopt;
    f.combatLevel = uint16_t(random() % 200);
    if (OneIn(random, 3)) {
        f.recolours = Pairs(random);
    }
    if (OneIn(random, 4)) {
        f.headModels = std::vector<uint16_t>(1 + random() % 2, uint16_t(random() % 60000));
    }
    return ConfigRecord(f);
}

Bytes MapElementRecord(std::mt19937& random)
{
    ClientMapElementFields f;
    f.sprite = int32_t(random() % 3000);
    if (OneIn(random, 2)) {
        f.text = Word(random);
        f.textColour = uint32_t(random() & 0xFFFFFF);
        f.textSize = uint8_t(random() % 3);
    }
    f.flags = uint8_t(random());
    f.category = uint16_t(random() % 100);
    if (OneIn(random, 3)) {
        f.options[0] = Word(random);
    }
    if (OneIn(random, 10)) {
        ClientMapElementFields::Polygon polygon;
        const uint32_t points = 3 + random() % 6;
        for (uint32_t i = 0; i < points; ++i) {
            polygon.points.emplace_back(int16_t(random() % 64), int16_t(random() % 64));
            polygon.bytes.push_back(uint8_t(random()));
        }
        polygon.value = int32_t(random() & 0xFFFFFF);
        f.polygon = polygon;
    }
    return ConfigRecord(f);
}

Bytes SeqRecord(std::mt19937& random)
{
    SeqFields f;
    std::vector<SeqFields::Frame> frames(4 + random() % 20);
    const uint16_t group = uint16_t(random() % 5000);
    for (size_t i = 0; i < frames.size(); ++i) {
        frames[i] = {uint16_t(2 + random() % 6), group, uint16_t(i)};
    }
    f.frames = frames;
    f.priority = uint8_t(random() % 10);
    if (OneIn(random, 3)) {
        f.overrideSlot3 = uint16_t(random() % 20000);
        f.overrideSlot5 = uint16_t(random() % 20000);
    }
    if (OneIn(random, 4)) {
        f.frameSounds = std::vector<uint32_t>(frames.size(), uint32_t(random() & 0xFFFFFF));
    }
    if (OneIn(random, 5)) {
        f.loopOffset = uint16_t(random() % frames.size());
        f.maxLoops = uint8_t(1 + random() % 5);
    }
    return ConfigRecord(f);
}

struct Records {
    std::vector<Bytes> m_records;
    uint64_t m_bytes = 0;
};

const Records& RecordsOf(int kind)
{
    static const std::array<Records, KINDS> s_all = [] {
        std::array<Records, KINDS> all;
        for (int k = 0; k < KINDS; ++k) {
            std::mt19937 random(1234u + uint32_t(k));
            Records& records = all[size_t(k)];
            while (records.m_bytes < BYTES_PER_KIND) {
                Bytes record = k == 0   ? LocRecord(random)
                               : k == 1 ? NpcRecord(random)
                               : k == 2 ? MapElementRecord(random)
                                        : SeqRecord(random);
                records.m_bytes += record.size();
                records.m_records.push_back(std::move(record));
            }
        }
        return all;
    }();
    return s_all[size_t(kind)];
}

// The number of records that decoded whole (all of them, or the writer and
// the decoder disagree and the figure means nothing).
template <class R>
int64_t DecodeAll(const Records& records)
{
    int64_t complete = 0;
    int32_t id = 0;
    for (const Bytes& bytes : records.m_records) {
        R record(id++);
        CheckedPacket packet(bytes.data(), bytes.size());
        const ConfigRecordDecodeResult result = DecodeConfigRecord(record, packet);
        RunPostDecode(record);
        complete += result.IsComplete() && !packet.HasFailed() ? 1 : 0;
        benchmark::DoNotOptimize(record);
    }
    return complete;
}

void Label(benchmark::State& state, int kind, const Records& records)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(records.m_bytes));
    state.counters["records"] = double(records.m_records.size());
    state.SetLabel(KIND_NAMES[kind]);
}

void DecodeOurs(benchmark::State& state)
{
    const int kind = int(state.range(0));
    const Records& records = RecordsOf(kind);
    for (auto _ : state) {
        int64_t result = 0;
        switch (kind) {
        case 0: result = DecodeAll<LocType>(records); break;
        case 1: result = DecodeAll<NpcType>(records); break;
        case 2: result = DecodeAll<MapElementType>(records); break;
        default: result = DecodeAll<SeqType>(records); break;
        }
        if (result != int64_t(records.m_records.size())) {
            state.SkipWithError("a record did not decode whole");
            break;
        }
    }
    Label(state, kind, records);
}
BENCHMARK(DecodeOurs)->Name("ClientRecords2MB/ours")->DenseRange(0, KINDS - 1)->Unit(benchmark::kMillisecond);

// The floor: every byte of the same records read once through the same
// checked packet.
void DecodeByteWalk(benchmark::State& state)
{
    const int kind = int(state.range(0));
    const Records& records = RecordsOf(kind);
    for (auto _ : state) {
        uint64_t sum = 0;
        for (const Bytes& bytes : records.m_records) {
            CheckedPacket packet(bytes.data(), bytes.size());
            for (size_t i = 0; i < bytes.size(); ++i) {
                sum += packet.GetUInt8();
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    Label(state, kind, records);
}
BENCHMARK(DecodeByteWalk)
    ->Name("ClientRecords2MB/base:GetUInt8_walk")
    ->DenseRange(0, KINDS - 1)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
