// The object name search's walk: every object id from 0 to 29,999 got in
// turn, notes skipped, each other name lower-cased and searched for the
// query. With a record cache of 64 every get of the walk misses: the file is
// fetched and decoded, the note template applied (its template and link are
// got too) and the least recently used record evicted. One iteration is one
// whole walk, to compare with the client's 20 ms tick.
//
// Ours: ObjType::Get. Baseline: the getter a user would otherwise write, an
// LRU of 64 as a std::unordered_map from id to a std::list iterator holding
// std::shared_ptr records whose fields sit in standard containers
// (std::string, std::vector), with the same decode, template pass and walk.
// Both read the same in-memory configuration archive.
//
// The archive: runs of three objects, an ordinary object with a name, two
// actions, two recolours and a parameter; its note (template 0, link the
// object); and a members' object. A members world, so no free-world rule.

#include "bench/config/StdRecordCache.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/ObjType.h"
#include "tests/support/content/ConfigRecordWriter.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

using namespace zun::tidemark;
using zun::CheckedPacket;
using zun::benchsupport::StdRecordCache;
using zun::testcontent::ConfigArchive;
using zun::testcontent::ConfigRecord;
using zun::testcontent::ObjFields;

constexpr int32_t OBJECTS = 30000;
constexpr int32_t NOTE_TEMPLATE = 0;
constexpr const char* QUERY = "sword";

ObjFields ObjectFields(int32_t id)
{
    static const char* const MATERIALS[] = {"Bronze", "Iron", "Steel", "Black", "Mithril", "Adamant", "Rune"};
    static const char* const KINDS[] = {"sword", "shield", "helm", "dagger", "axe"};
    ObjFields f;
    f.modelId = uint16_t(id % 5000);
    f.name = std::string(MATERIALS[id % 7]) + " " + KINDS[id / 7 % 5] + " " + std::to_string(id);
    f.viewZoom = 1200;
    f.viewAngleX = uint16_t(id % 2048);
    f.cost = id * 3;
    f.inventoryActions[1] = "Wield";
    f.groundActions[0] = "Examine";
    f.recolours = ObjFields::ValuePairs{{uint16_t(id), 7}, {8, 9}};
    f.wornPrimary0 = ObjFields::Worn{uint16_t(id % 4000), 0};
    f.params = {{{0, 14, id, ""}}};
    return f;
}

class Archive {
public:
    Archive()
    {
        for (int32_t id = 0; id < OBJECTS; ++id) {
            ObjFields f;
            switch (id % 3) {
            case 0:
                f = ObjectFields(id);
                f.noteLinkId = uint16_t(id + 1);
                break;
            case 1:
                f.noteTemplateId = NOTE_TEMPLATE;
                f.noteLinkId = uint16_t(id - 1);
                break;
            default:
                f = ObjectFields(id);
                f.members = true;
                f.listed = true;
                break;
            }
            m_archive.Add(ConfigGroups::OBJ, id, ConfigRecord(f));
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

// The record as standard containers, decoded with the same reads.
struct StdObj;
StdRecordCache<StdObj>* g_pStdObjects = nullptr;

struct StdParamValue {
    int32_t intValue = 0;
    std::string stringValue;
    bool isString = false;
};

struct StdObj {
    explicit StdObj(int32_t objectId)
        : id(objectId)
    {
    }

    static void ReadString(CheckedPacket& packet, std::string& out)
    {
        vmk::string text;
        packet.GetString(text);
        out.assign(text.data(), text.size());
    }
    static void ReadPairs(CheckedPacket& packet, std::vector<uint16_t>& from, std::vector<uint16_t>& to)
    {
        const uint32_t count = packet.GetUInt8();
        from.resize(count);
        to.resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            from[i] = packet.GetUInt16();
            to[i] = packet.GetUInt16();
        }
    }

    void DecodeOpcode(CheckedPacket& packet, uint8_t opcode)
    {
        switch (opcode) {
        case 1: modelId = packet.GetUInt16(); break;
        case 2: ReadString(packet, name); break;
        case 4: viewZoom = packet.GetUInt16(); break;
        case 5: viewAngleX = packet.GetUInt16(); break;
        case 6: viewAngleY = packet.GetUInt16(); break;
        case 7: viewOffsetX = packet.GetInt16(); break;
        case 8: viewOffsetY = packet.GetInt16(); break;
        case 9: ReadString(packet, label); break;
        case 11: stackable = 1; break;
        case 12: cost = packet.GetInt32(); break;
        case 16: members = true; break;
        case 23: wornPrimary0 = packet.GetUInt16(); wornYOffset0 = packet.GetUInt8(); break;
        case 24: wornSecondary0 = packet.GetUInt16(); break;
        case 25: wornPrimary1 = packet.GetUInt16(); wornYOffset1 = packet.GetUInt8(); break;
        case 26: wornSecondary1 = packet.GetUInt16(); break;
        case 30: case 31: case 32: case 33: case 34: {
            std::string& action = groundActions[opcode - 30u];
            ReadString(packet, action);
            if (action.size() == 6 && (action == "Hidden" || action == "hidden")) {
                action.clear();
            }
            break;
        }
        case 35: case 36: case 37: case 38: case 39: ReadString(packet, inventoryActions[opcode - 35u]); break;
        case 40: ReadPairs(packet, recolourFrom, recolourTo); break;
        case 41: ReadPairs(packet, retextureFrom, retextureTo); break;
        case 42: defaultInventoryAction = packet.GetInt8(); break;
        case 65: listed = true; break;
        case 78: wornTertiary0 = packet.GetUInt16(); break;
        case 79: wornTertiary1 = packet.GetUInt16(); break;
        case 90: headPrimary0 = packet.GetUInt16(); break;
        case 91: headPrimary1 = packet.GetUInt16(); break;
        case 92: headSecondary0 = packet.GetUInt16(); break;
        case 93: headSecondary1 = packet.GetUInt16(); break;
        case 94: groundScriptArg = packet.GetUInt16(); break;
        case 95: viewAngleZ = packet.GetUInt16(); break;
        case 97: noteLinkId = packet.GetUInt16(); break;
        case 98: noteTemplateId = packet.GetUInt16(); break;
        case 249: {
            const uint32_t n = packet.GetUInt8();
            for (uint32_t i = 0; i < n && !packet.HasFailed(); ++i) {
                const bool isString = packet.GetUInt8() == 1;
                StdParamValue& value = params[packet.GetUInt24()];
                value.isString = isString;
                if (isString) {
                    ReadString(packet, value.stringValue);
                } else {
                    value.intValue = packet.GetInt32();
                }
            }
            break;
        }
        default:
            if (opcode >= 100 && opcode < 110) {
                if (countVariantIds.empty()) {
                    countVariantIds.assign(10, 0);
                    countVariantThresholds.assign(10, 0);
                }
                countVariantIds[opcode - 100u] = packet.GetUInt16();
                countVariantThresholds[opcode - 100u] = packet.GetUInt16();
            } else if (opcode >= 110 && opcode <= 115) {
                packet.Skip(opcode <= 112 ? 2 : 1);
            } else if (opcode == 139 || opcode == 140 || opcode == 148 || opcode == 149) {
                packet.Skip(2);
            }
            break;
        }
    }

    // The note template only: the walk's archive holds no other kind.
    void PostDecode()
    {
        if (noteTemplateId == -1) {
            return;
        }
        const std::shared_ptr<StdObj> templateRecord = g_pStdObjects->Get(noteTemplateId);
        const std::shared_ptr<StdObj> link = g_pStdObjects->Get(noteLinkId);
        modelId = templateRecord->modelId;
        viewZoom = templateRecord->viewZoom;
        viewAngleX = templateRecord->viewAngleX;
        viewAngleY = templateRecord->viewAngleY;
        viewAngleZ = templateRecord->viewAngleZ;
        viewOffsetX = templateRecord->viewOffsetX;
        viewOffsetY = templateRecord->viewOffsetY;
        recolourFrom = templateRecord->recolourFrom;
        recolourTo = templateRecord->recolourTo;
        retextureFrom = templateRecord->retextureFrom;
        retextureTo = templateRecord->retextureTo;
        name = link->name;
        members = link->members;
        cost = link->cost;
        label = link->label;
        stackable = 1;
    }

    int32_t id;
    int32_t modelId = 0;
    std::string name, label;
    std::vector<uint16_t> recolourFrom, recolourTo, retextureFrom, retextureTo;
    int32_t viewZoom = 2000, viewAngleX = 0, viewAngleY = 0, viewAngleZ = 0, viewOffsetX = 0, viewOffsetY = 0;
    int32_t stackable = 0, cost = 1;
    bool members = false, listed = false;
    std::vector<std::string> groundActions{"", "", "Take", "", ""};
    std::vector<std::string> inventoryActions{"", "", "", "", "Drop"};
    int32_t wornPrimary0 = -1, wornSecondary0 = -1, wornYOffset0 = 0, wornPrimary1 = -1, wornSecondary1 = -1;
    int32_t wornYOffset1 = 0, wornTertiary0 = -1, wornTertiary1 = -1;
    int32_t headPrimary0 = -1, headSecondary0 = -1, headPrimary1 = -1, headSecondary1 = -1, groundScriptArg = -1;
    std::vector<int32_t> countVariantIds, countVariantThresholds;
    int32_t noteLinkId = -1, noteTemplateId = -1, defaultInventoryAction = -2;
    std::unordered_map<int32_t, StdParamValue> params;
};

// The search's test: the name lower-cased (A to Z only) into a buffer kept
// between calls, then searched for the lower-case query.
bool Matches(std::string_view name, std::string& buffer)
{
    buffer.assign(name);
    for (char& c : buffer) {
        if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
    }
    return buffer.find(QUERY) != std::string::npos;
}

struct Ours {
    Ours() { ObjType::SetProvider(SharedArchive().Get(), nullptr, true, nullptr); }
    ~Ours() { ObjType::SetProvider(nullptr, nullptr, false, nullptr); }
    int32_t Walk(std::string& buffer)
    {
        int32_t matches = 0;
        for (int32_t id = 0; id < OBJECTS; ++id) {
            const vmk::shared_ptr<ObjType> record = ObjType::Get(id);
            if (record->noteTemplateId == -1 && Matches(record->name, buffer)) {
                ++matches;
            }
        }
        return matches;
    }
};

struct Std {
    Std() { g_pStdObjects = &cache; }
    ~Std() { g_pStdObjects = nullptr; }
    int32_t Walk(std::string& buffer)
    {
        int32_t matches = 0;
        for (int32_t id = 0; id < OBJECTS; ++id) {
            const std::shared_ptr<StdObj> record = cache.Get(id);
            if (record->noteTemplateId == -1 && Matches(record->name, buffer)) {
                ++matches;
            }
        }
        return matches;
    }
    StdRecordCache<StdObj> cache{SharedArchive().Get(), ConfigGroups::OBJ, ConfigGroups::RECORD_CACHE_SIZE};
};

template <class Walker>
void Run(benchmark::State& state)
{
    Walker walker;
    std::string buffer;
    int32_t matches = walker.Walk(buffer);
    for (auto _ : state) {
        benchmark::DoNotOptimize(matches = walker.Walk(buffer));
    }
    // Every fifth kind is a sword, and notes are skipped.
    if (matches == 0) {
        state.SkipWithError("the walk found nothing");
    }
    state.counters["matches"] = matches;
    state.SetItemsProcessed(state.iterations() * OBJECTS);
}

void WalkOurs(benchmark::State& state) { Run<Ours>(state); }
void WalkStd(benchmark::State& state) { Run<Std>(state); }

} // namespace

BENCHMARK(WalkOurs)->Name("ObjNameWalk30000/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(WalkStd)->Name("ObjNameWalk30000/base:std_unordered_map_list")->Unit(benchmark::kMillisecond);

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
