// Loading one interface of 300 components (`IfType::LoadGroup`), in each of
// the two file layouts, from a group stored unpacked in an archive served
// from memory, against a reader that trusts every byte and fills plain
// structs from the same 300 files. Ours also unpacks and splits the group
// and makes each component a shared record with its 35 hook lists; the
// baseline gets the files already split. Argument: 0 newer layout, 1 older.
// The counter "allocs/group" is what the engine heap saw for one load.

#include "libs/heap/HeapInterface.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/sv2lib/util/IfType.h"
#include "tests/support/HeapAllocationCounter.h"
#include "tests/support/content/ArchiveBuilder.h"
#include "tests/support/content/IfTypeWriter.h"
#include "tests/support/content/MemoryLoader.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <string>
#include <vector>

namespace {

using zun::testcontent::Bytes;
using zun::testcontent::IfNewerFields;
using zun::testcontent::IfOlderFields;
using zun::tidemark::IfType;

constexpr int32_t INTERFACES = 3;
constexpr int32_t COMPONENTS = 300;
// Groups 0 and 1: the two layouts.
constexpr int32_t GROUPS = 2;

// A mix like a real interface's: layers, texts, pictures, boxes, a few
// models and lines; names, options, hooks and triggers on some.
Bytes NewerFile(int32_t index)
{
    static constexpr uint8_t TYPES[] = {0, 4, 5, 3, 4, 5, 6, 9, 4, 5};
    IfNewerFields f;
    f.type = TYPES[index % 10];
    f.contentType = uint16_t(index % 7 == 0 ? 1200 : 0);
    f.x = int16_t(index * 3 % 500);
    f.y = int16_t(index * 7 % 300);
    f.width = uint16_t(20 + index % 60);
    f.height = uint16_t(10 + index % 40);
    f.parent = index == 0 ? 0xFFFF : uint16_t(index / 10 * 10 == index ? 0 : index / 10 * 10);
    f.scrollHeight = 300;
    f.colour = 0xFF981F;
    f.font = 495;
    f.text = index % 3 == 0 ? "Select an option" : "Ok";
    f.graphic = 1000 + index;
    f.modelId = uint16_t(200 + index);
    f.zoom = 800;
    f.flags = uint32_t(index % 4 == 0 ? 0x3E : 0);
    f.name = index % 2 == 0 ? "Button" : "";
    if (index % 4 == 0) {
        f.options = {"Select", "Examine"};
    }
    if (index % 5 == 0) {
        f.hooks[0] = {int32_t(500 + index), int32_t(-2147483645), std::string("label")};
        f.hooks[1] = {int32_t(501), int32_t(-2147483643)};
        f.triggers[0] = {1021, 1022, 1023};
    }
    return zun::testcontent::WriteIfNewer(f);
}

Bytes OlderFile(int32_t index)
{
    static constexpr uint8_t TYPES[] = {0, 4, 5, 3, 4, 5, 6, 2, 4, 5};
    IfOlderFields f;
    f.type = TYPES[index % 10];
    f.buttonType = uint8_t(index % 6 == 0 ? 1 : 0);
    f.x = int16_t(index * 3 % 500);
    f.y = int16_t(index * 7 % 300);
    f.width = uint16_t(f.type == 2 ? 4 : 20 + index % 60);
    f.height = uint16_t(f.type == 2 ? 7 : 10 + index % 40);
    f.parent = index == 0 ? 0xFFFF : uint16_t(index / 10 * 10 == index ? 0 : index / 10 * 10);
    if (index % 5 == 0) {
        f.conditions = {{1, 1}, {2, 30}};
        f.scripts = {{1, 300, 0}, {4, 3214, 995, 0}};
    }
    f.scrollHeight = 300;
    f.slots[0] = zun::testcontent::IfOlderSlot{2, 3, 100};
    f.inventoryOptions = {"Use", "Drop", "", "", ""};
    f.font = 1;
    f.text = index % 3 == 0 ? "Select an option" : "Ok";
    f.colour = 0xFF981F;
    f.graphic = 1000 + index;
    f.modelId = uint16_t(200 + index);
    f.zoom = 800;
    f.targetVerb = "Use";
    f.targetName = "with";
    f.buttonText = f.buttonType != 0 ? "Ok" : "";
    return zun::testcontent::WriteIfOlder(f);
}

// ---- The baseline: a reader that trusts the bytes ----

struct FlatHookArg {
    bool isString = false;
    int32_t value = 0;
    std::string text;
};

struct FlatComponent {
    int32_t type = 0, buttonType = 0, contentType = 0, x = 0, y = 0, width = 0, height = 0;
    int32_t widthMode = 0, heightMode = 0, xMode = 0, yMode = 0, parent = -1, mouseOver = -1;
    int32_t hidden = 0, transparency = 0, scrollWidth = 0, scrollHeight = 0, noClickThrough = 0;
    int32_t colour = 0, colours[3] = {}, filled = 0, font = -1, lineHeight = 0, xAlign = 0, yAlign = 0;
    int32_t shadow = 0, graphic = -1, secondGraphic = -1, angle = 0, tiling = 0, outline = 0;
    int32_t shadowColour = 0, vFlip = 0, hFlip = 0, model = -1, secondModel = -1, anim = -1, secondAnim = -1;
    int32_t modelX = 0, modelY = 0, xAngle = 0, yAngle = 0, zAngle = 0, zoom = 0, ortho = 0;
    int32_t refWidth = 0, refHeight = 0, lineWidth = 1, lineDirection = 0, arcStart = 0, arcEnd = 0;
    int32_t flags = 0, dragZone = 0, dragTime = 0, dragInPlace = 0, slotGapX = 0, slotGapY = 0;
    std::string text, secondText, name, targetVerb, targetName, buttonText;
    std::vector<std::string> options;
    std::vector<std::string> inventoryOptions;
    std::vector<int32_t> conditionOps, conditionValues;
    std::vector<std::vector<int32_t>> scripts;
    std::vector<int32_t> slotX, slotY, slotGraphic;
    std::vector<int32_t> inventoryIds, inventoryCounts;
    std::array<std::vector<FlatHookArg>, 18> hooks;
    std::array<std::vector<int32_t>, 3> triggers;
};

class Cursor {
public:
    explicit Cursor(const Bytes& bytes) : m_p(bytes.data()), m_pEnd(bytes.data() + bytes.size()) {}
    uint32_t U8() { return *m_p++; }
    int32_t S8() { return int8_t(*m_p++); }
    uint32_t U16()
    {
        const uint32_t value = uint32_t(m_p[0]) << 8 | m_p[1];
        m_p += 2;
        return value;
    }
    int32_t S16() { return int16_t(U16()); }
    int32_t U16OrNone()
    {
        const uint32_t value = U16();
        return value == 0xFFFF ? -1 : int32_t(value);
    }
    uint32_t U24()
    {
        const uint32_t value = uint32_t(m_p[0]) << 16 | uint32_t(m_p[1]) << 8 | m_p[2];
        m_p += 3;
        return value;
    }
    int32_t S32()
    {
        const uint32_t value = uint32_t(m_p[0]) << 24 | uint32_t(m_p[1]) << 16 | uint32_t(m_p[2]) << 8 | m_p[3];
        m_p += 4;
        return int32_t(value);
    }
    void Text(std::string& out)
    {
        const uint8_t* pStart = m_p;
        while (*m_p != 0) {
            ++m_p;
        }
        out.assign(reinterpret_cast<const char*>(pStart), size_t(m_p - pStart));
        ++m_p;
    }
    void Skip(size_t count) { m_p += count; }
    bool AtEnd() const { return m_p >= m_pEnd; }

private:
    const uint8_t* m_p;
    const uint8_t* m_pEnd;
};

void FlatNewer(Cursor& in, FlatComponent& c)
{
    in.U8();
    c.type = int32_t(in.U8());
    c.contentType = int32_t(in.U16());
    c.x = in.S16();
    c.y = in.S16();
    c.width = int32_t(in.U16());
    c.height = int32_t(in.U16());
    c.widthMode = in.S8();
    c.heightMode = in.S8();
    c.xMode = in.S8();
    c.yMode = in.S8();
    c.parent = in.U16OrNone();
    c.hidden = int32_t(in.U8());
    switch (c.type) {
    case 0:
        c.scrollWidth = int32_t(in.U16());
        c.scrollHeight = int32_t(in.U16());
        c.noClickThrough = int32_t(in.U8());
        break;
    case 5:
        c.graphic = in.S32();
        c.angle = int32_t(in.U16());
        c.tiling = int32_t(in.U8());
        c.transparency = int32_t(in.U8());
        c.outline = int32_t(in.U8());
        c.shadowColour = in.S32();
        c.vFlip = int32_t(in.U8());
        c.hFlip = int32_t(in.U8());
        break;
    case 6:
        c.model = in.U16OrNone();
        c.modelX = in.S16();
        c.modelY = in.S16();
        c.xAngle = int32_t(in.U16());
        c.yAngle = int32_t(in.U16());
        c.zAngle = int32_t(in.U16());
        c.zoom = int32_t(in.U16());
        c.anim = in.U16OrNone();
        c.ortho = int32_t(in.U8());
        in.Skip(2);
        if (c.widthMode != 0) {
            c.refWidth = int32_t(in.U16());
        }
        if (c.heightMode != 0) {
            c.refHeight = int32_t(in.U16());
        }
        break;
    case 4:
        c.font = in.U16OrNone();
        in.Text(c.text);
        c.lineHeight = int32_t(in.U8());
        c.xAlign = int32_t(in.U8());
        c.yAlign = int32_t(in.U8());
        c.shadow = int32_t(in.U8());
        c.colour = in.S32();
        break;
    case 3:
        c.colour = in.S32();
        c.filled = int32_t(in.U8());
        c.transparency = int32_t(in.U8());
        break;
    case 9:
        c.lineWidth = int32_t(in.U8());
        c.colour = in.S32();
        c.lineDirection = int32_t(in.U8());
        break;
    case 10:
        c.colour = in.S32();
        c.filled = int32_t(in.U8());
        c.transparency = int32_t(in.U8());
        c.arcStart = int32_t(in.U16());
        c.arcEnd = int32_t(in.U16());
        if (c.filled == 0) {
            c.lineWidth = int32_t(in.U8());
        }
        break;
    default:
        break;
    }
    c.flags = int32_t(in.U24());
    in.Text(c.name);
    c.options.resize(in.U8());
    for (std::string& option : c.options) {
        in.Text(option);
    }
    c.dragZone = int32_t(in.U8());
    c.dragTime = int32_t(in.U8());
    c.dragInPlace = int32_t(in.U8());
    in.Text(c.targetVerb);
    for (std::vector<FlatHookArg>& hook : c.hooks) {
        if (in.AtEnd()) {
            return;
        }
        hook.resize(in.U8());
        for (FlatHookArg& arg : hook) {
            arg.isString = in.U8() == 1;
            if (arg.isString) {
                in.Text(arg.text);
            } else {
                arg.value = in.S32();
            }
        }
    }
    for (std::vector<int32_t>& trigger : c.triggers) {
        if (in.AtEnd()) {
            return;
        }
        trigger.resize(in.U8());
        for (int32_t& value : trigger) {
            value = in.S32();
        }
    }
}

void FlatInventoryOptions(Cursor& in, FlatComponent& c)
{
    c.inventoryOptions.resize(5);
    for (std::string& option : c.inventoryOptions) {
        in.Text(option);
    }
}

void FlatOlder(Cursor& in, FlatComponent& c)
{
    c.type = int32_t(in.U8());
    c.buttonType = int32_t(in.U8());
    c.contentType = int32_t(in.U16());
    c.x = in.S16();
    c.y = in.S16();
    c.width = int32_t(in.U16());
    c.height = int32_t(in.U16());
    c.transparency = int32_t(in.U8());
    c.parent = in.U16OrNone();
    c.mouseOver = in.U16OrNone();
    const uint32_t conditions = in.U8();
    c.conditionOps.resize(conditions);
    c.conditionValues.resize(conditions);
    for (uint32_t i = 0; i < conditions; ++i) {
        c.conditionOps[i] = int32_t(in.U8());
        c.conditionValues[i] = int32_t(in.U16());
    }
    c.scripts.resize(in.U8());
    for (std::vector<int32_t>& script : c.scripts) {
        script.resize(in.U16());
        for (int32_t& word : script) {
            word = in.U16OrNone();
        }
    }
    const int32_t type = c.type;
    if (type == 0) {
        c.scrollHeight = int32_t(in.U16());
        c.hidden = int32_t(in.U8());
    }
    if (type == 1) {
        in.Skip(3);
    }
    if (type == 2 || type == 7) {
        const size_t slots = size_t(c.width) * size_t(c.height);
        c.inventoryIds.assign(slots, 0);
        c.inventoryCounts.assign(slots, 0);
    }
    if (type == 2) {
        for (int i = 0; i < 4; ++i) {
            c.flags |= int32_t(in.U8()) << (28 + i);
        }
        c.slotGapX = int32_t(in.U8());
        c.slotGapY = int32_t(in.U8());
        c.slotX.assign(20, 0);
        c.slotY.assign(20, 0);
        c.slotGraphic.assign(20, -1);
        for (int i = 0; i < 20; ++i) {
            if (in.U8() == 1) {
                c.slotX[size_t(i)] = in.S16();
                c.slotY[size_t(i)] = in.S16();
                c.slotGraphic[size_t(i)] = in.S32();
            }
        }
        FlatInventoryOptions(in, c);
    }
    if (type == 1 || type == 4) {
        c.xAlign = int32_t(in.U8());
        c.yAlign = int32_t(in.U8());
        c.lineHeight = int32_t(in.U8());
        c.font = in.U16OrNone();
        c.shadow = int32_t(in.U8());
        if (type == 4) {
            in.Text(c.text);
            in.Text(c.secondText);
        }
    }
    if (type == 3) {
        c.filled = int32_t(in.U8());
    }
    if (type == 1 || type == 3 || type == 4) {
        c.colour = in.S32();
    }
    if (type == 3 || type == 4) {
        for (int32_t& colour : c.colours) {
            colour = in.S32();
        }
    }
    if (type == 5) {
        c.graphic = in.S32();
        c.secondGraphic = in.S32();
    }
    if (type == 6) {
        c.model = in.U16OrNone();
        c.secondModel = in.U16OrNone();
        c.anim = in.U16OrNone();
        c.secondAnim = in.U16OrNone();
        c.zoom = int32_t(in.U16());
        c.xAngle = int32_t(in.U16());
        c.yAngle = int32_t(in.U16());
    }
    if (type == 7) {
        c.xAlign = int32_t(in.U8());
        c.font = in.U16OrNone();
        c.shadow = int32_t(in.U8());
        c.colour = in.S32();
        c.slotGapX = int32_t(in.U16());
        c.slotGapY = int32_t(in.U16());
        c.flags |= int32_t(in.U8()) << 30;
        FlatInventoryOptions(in, c);
    }
    if (type == 8) {
        in.Text(c.text);
    }
    if (c.buttonType == 2 || type == 2) {
        in.Text(c.targetVerb);
        in.Text(c.targetName);
        c.flags |= int32_t(in.U16() & 0x3F) << 11;
    }
    if (c.buttonType == 1 || c.buttonType == 4 || c.buttonType == 5 || c.buttonType == 6) {
        in.Text(c.buttonText);
    }
}

// ---- The archive ----

struct Content {
    Content()
    {
        for (int32_t i = 0; i < COMPONENTS; ++i) {
            m_files[0].push_back(NewerFile(i));
            m_files[1].push_back(OlderFile(i));
        }
        for (int32_t group = 0; group < GROUPS; ++group) {
            for (int32_t i = 0; i < COMPONENTS; ++i) {
                m_builder.AddFile(group, i, m_files[group][size_t(i)]);
            }
            m_builder.Group(group).compression = zun::testcontent::Compression::STORED;
        }
        m_loader.AddArchive(INTERFACES, m_builder);
        m_loader.SetMasterIndexFromIndexes();
        int32_t error = 0;
        vmk::shared_ptr<zun::tidemark::Xr4>* pSlot = m_loader.OpenArchive(INTERFACES, false, true, false, &error);
        for (int i = 0; pSlot != nullptr && i < 3 && !(*pSlot)->HasIndex(); ++i) {
            m_loader.Update();
        }
        if (pSlot == nullptr || !(*pSlot)->HasIndex()) {
            fprintf(stderr, "bench: the interface archive did not open\n");
            abort();
        }
        m_pArchive = *pSlot;
        IfType::SetArchives(m_pArchive, nullptr, nullptr, nullptr);
    }

    std::array<std::vector<Bytes>, GROUPS> m_files;
    zun::testcontent::ArchiveBuilder m_builder;
    zun::testcontent::MemoryLoader m_loader;
    vmk::shared_ptr<zun::tidemark::Xr4> m_pArchive;
};

Content& GetContent()
{
    static Content s_content;
    return s_content;
}

// One load from the packed group: the group and its unpacked bytes dropped
// first, as a closed interface leaves them.
void LoadOnce(int32_t group)
{
    IfType::UnloadGroup(group);
    if (!IfType::LoadGroup(group) || IfType::GetGroupSlots(group).size() != size_t(COMPONENTS) ||
        IfType::GetGroupSlots(group).back() == nullptr) {
        fprintf(stderr, "bench: group %d did not load whole\n", group);
        abort();
    }
}

void BM_IfTypeLoadGroup(benchmark::State& state)
{
    const int32_t group = int32_t(state.range(0));
    GetContent();
    for (auto _ : state) {
        LoadOnce(group);
        benchmark::DoNotOptimize(IfType::GetGroupSlots(group).data());
    }
    const int64_t allocations = zun::testing_support::CountHeapAllocations([group] { LoadOnce(group); });
    state.counters["allocs/group"] = double(allocations);
    state.SetItemsProcessed(state.iterations() * COMPONENTS);
}
BENCHMARK(BM_IfTypeLoadGroup)->Arg(0)->Arg(1);

// The baseline must read what ours reads, or the comparison means nothing:
// a few fields of every component, once.
void CheckBaselineAgrees(int32_t group)
{
    const std::vector<Bytes>& files = GetContent().m_files[size_t(group)];
    LoadOnce(group);
    const vmk::vector<IfType::Ptr>& slots = IfType::GetGroupSlots(group);
    for (size_t i = 0; i < files.size(); ++i) {
        FlatComponent flat;
        Cursor in(files[i]);
        if (group == 0) {
            FlatNewer(in, flat);
        } else {
            FlatOlder(in, flat);
        }
        const IfType& ours = *slots[i];
        if (flat.type != ours.m_type || flat.x != ours.m_x || flat.height != ours.m_height ||
            flat.text != ours.m_text.c_str() || flat.name != ours.m_name.c_str() ||
            flat.targetVerb != ours.m_targetVerb.c_str() || flat.colour != ours.m_colour ||
            flat.graphic != ours.m_graphic || !in.AtEnd()) {
            fprintf(stderr, "bench: the plain reader disagrees on component %zu of group %d\n", i, group);
            abort();
        }
    }
}

void BM_FlatComponentReader(benchmark::State& state)
{
    const int32_t group = int32_t(state.range(0));
    const std::vector<Bytes>& files = GetContent().m_files[size_t(group)];
    CheckBaselineAgrees(group);
    for (auto _ : state) {
        std::vector<FlatComponent> components(files.size());
        for (size_t i = 0; i < files.size(); ++i) {
            Cursor in(files[i]);
            if (group == 0) {
                FlatNewer(in, components[i]);
            } else {
                FlatOlder(in, components[i]);
            }
        }
        benchmark::DoNotOptimize(components.data());
    }
    state.SetItemsProcessed(state.iterations() * COMPONENTS);
}
BENCHMARK(BM_FlatComponentReader)->Arg(0)->Arg(1);

} // namespace

int main(int argc, char** argv)
{
    // Unloading a group frees its records together; when they lie at the
    // top of a young heap, glibc hands the pages back and the next load
    // faults them in again, which is ten times the decoding and depends on
    // nothing but this program's allocation order. A running client's heap
    // is rarely so: keep the pages, and time the loading. (Fixing the trim
    // threshold also fixes the mmap threshold at its start, which would give
    // the baseline's 300 records fresh pages each time: raise it too.)
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
