// The component record, its two file layouts (from files made by the test
// content's independent writer) and the group table over an archive served
// from memory.

#include "libs/tidemark/sv2lib/util/IfType.h"

#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/sv2lib/util/InterfaceLog.h"
#include "tests/support/content/ArchiveBuilder.h"
#include "tests/support/content/IfTypeWriter.h"
#include "tests/support/content/MemoryLoader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using zun::tidemark::HookArg;
using zun::tidemark::IfType;
using zun::tidemark::IfTypes;
using zun::testcontent::Bytes;
using zun::testcontent::IfNewerFields;
using zun::testcontent::IfOlderFields;
using zun::testcontent::IfOlderSlot;

constexpr int32_t INTERFACES = 3;

std::vector<std::string> g_warnings;

void CollectWarning(const char* message)
{
    g_warnings.emplace_back(message);
}

struct Decoded {
    vmk::shared_ptr<IfType> m_pComponent;
    bool m_complete = false;
    bool m_malformed = false;
};

Decoded DecodeAlone(const Bytes& bytes, int32_t id)
{
    Decoded result;
    result.m_pComponent = vmk::make_shared<IfType>(id);
    zun::CheckedPacket packet(bytes.data(), bytes.size());
    if (!bytes.empty() && bytes[0] == 255) {
        result.m_complete = IfType::DecodeNewer(*result.m_pComponent, packet, &result.m_malformed);
    } else {
        result.m_complete = IfType::DecodeOlder(*result.m_pComponent, packet, &result.m_malformed);
    }
    return result;
}

// The file read where it lies among others' bytes, as a group is loaded:
// bytes that would make a string or a number on either side of it.
Decoded DecodeAmongOthers(const Bytes& bytes, int32_t id)
{
    Bytes group = {0x41, 0x42, 0x43};
    const uint64_t start = group.size();
    group.insert(group.end(), bytes.begin(), bytes.end());
    const uint64_t end = group.size();
    group.insert(group.end(), 8, 0x41);
    group.push_back(1);
    zun::CheckedPacket packet(group.data(), group.size());
    Decoded result;
    result.m_pComponent = vmk::make_shared<IfType>(id);
    if (!bytes.empty() && bytes[0] == 255) {
        result.m_complete = IfType::DecodeNewer(*result.m_pComponent, packet, start, end, &result.m_malformed);
    } else {
        result.m_complete = IfType::DecodeOlder(*result.m_pComponent, packet, start, end, &result.m_malformed);
    }
    EXPECT_FALSE(packet.HasFailed());
    EXPECT_LE(packet.GetPos(), end);
    return result;
}

// Decodes the file alone in its packet, and checks that reading it among
// other bytes gives the same.
Decoded Decode(const Bytes& bytes, int32_t id = 0)
{
    const Decoded alone = DecodeAlone(bytes, id);
    const Decoded among = DecodeAmongOthers(bytes, id);
    EXPECT_EQ(among.m_complete, alone.m_complete);
    EXPECT_EQ(among.m_malformed, alone.m_malformed);
    const IfType& a = *alone.m_pComponent;
    const IfType& b = *among.m_pComponent;
    EXPECT_EQ(b.m_type, a.m_type);
    EXPECT_EQ(b.m_x, a.m_x);
    EXPECT_EQ(b.m_height, a.m_height);
    EXPECT_EQ(b.m_flags, a.m_flags);
    EXPECT_EQ(b.m_colour, a.m_colour);
    EXPECT_EQ(b.m_text, a.m_text);
    EXPECT_EQ(b.m_name, a.m_name);
    EXPECT_EQ(b.m_targetVerb, a.m_targetVerb);
    EXPECT_EQ(b.m_buttonText, a.m_buttonText);
    EXPECT_EQ(b.m_options, a.m_options);
    EXPECT_EQ(b.m_conditionScripts, a.m_conditionScripts);
    EXPECT_EQ(b.m_inventoryIds.size(), a.m_inventoryIds.size());
    for (int32_t i = 0; i < IfType::HOOK_COUNT; ++i) {
        EXPECT_EQ(b.m_hooks[uint64_t(i)].size(), a.m_hooks[uint64_t(i)].size()) << "hook list " << i;
    }
    for (int32_t i = 0; i < IfType::TRIGGER_COUNT; ++i) {
        EXPECT_EQ(b.m_triggers[uint64_t(i)], a.m_triggers[uint64_t(i)]) << "trigger list " << i;
    }
    return alone;
}

// Flags are compared as the 32 bits they are.
uint32_t FlagsOf(const IfType& component)
{
    return uint32_t(component.m_flags);
}

TEST(IfTypeRecord, StartsWithTheRecordDefaults)
{
    const IfType c(0x00050003);
    EXPECT_EQ(c.m_id, 0x00050003);
    EXPECT_EQ(c.GetGroup(), 5);
    EXPECT_EQ(c.GetFile(), 3);
    EXPECT_FALSE(c.m_isNewFormat);
    EXPECT_EQ(c.m_lineWidth, 1);
    EXPECT_EQ(c.m_zoom, 100);
    EXPECT_EQ(c.m_modelType, 1);
    EXPECT_EQ(c.m_secondModelType, 1);
    EXPECT_EQ(c.m_graphic, -1);
    EXPECT_EQ(c.m_secondGraphic, -1);
    EXPECT_EQ(c.m_font, -1);
    EXPECT_EQ(c.m_layer, -1);
    EXPECT_EQ(c.m_subId, -1);
    EXPECT_EQ(c.m_aspectWidth, 1);
    EXPECT_EQ(c.m_aspectHeight, 1);
    EXPECT_EQ(c.m_quantityMode, 1);
    EXPECT_EQ(c.m_buttonText, "Ok");
    EXPECT_EQ(c.m_rectangleIndex, -1);
    EXPECT_EQ(c.m_lastDrawnCycle, -1);
    EXPECT_EQ(c.m_overlayAnchorMode, 3);
    EXPECT_EQ(c.m_objectId, -1);
    EXPECT_EQ(c.m_mouseOverComponent, -1);
    EXPECT_EQ(c.m_transmitCounters[0], -1);
}

TEST(IfTypeRecord, HookListsAreFoundByTheirOps)
{
    EXPECT_EQ(IfType::HookIndexOfOp(1400), 1);
    EXPECT_EQ(IfType::HookIndexOfOp(1407), 12);
    EXPECT_EQ(IfType::HookIndexOfOp(1414), 13);
    EXPECT_EQ(IfType::HookIndexOfOp(1426), IfType::HOOK_COUNT - 1);
    EXPECT_EQ(IfType::HookIndexOfOp(1399), -1);
    EXPECT_EQ(IfType::HookIndexOfOp(0), -1);
}

struct LayoutCase {
    const char* m_name;
    Bytes m_bytes;
    int32_t m_id;
    bool m_complete;
    std::function<void(const IfType&)> m_check;
};

IfNewerFields NewerOfType(uint8_t type)
{
    IfNewerFields f;
    f.type = type;
    return f;
}

// Lists are made on the first write; reading never makes them, and a
// component decoded again loses the lists the new file leaves empty.
TEST(IfTypeRecord, HookAndTriggerListsAreMadeOnlyWhenWritten)
{
    IfType c(0);
    EXPECT_TRUE(c.FindHook(1400).empty());
    EXPECT_TRUE(c.m_triggers[IfType::TRIGGER_STATS].empty());
    EXPECT_EQ(std::distance(c.m_hooks.begin(), c.m_hooks.end()), IfType::HOOK_COUNT);
    EXPECT_FALSE(c.m_hooks.IsMade());
    EXPECT_FALSE(c.m_triggers.IsMade());

    c.GetHook(1400).push_back(HookArg::Integer(7));
    EXPECT_TRUE(c.m_hooks.IsMade());
    EXPECT_EQ(c.FindHook(1400).size(), 1u);
    EXPECT_TRUE(c.FindHook(1401).empty());

    IfNewerFields with = NewerOfType(3);
    with.hooks[0] = {int32_t(5)};
    with.triggers[IfType::TRIGGER_VARIABLES] = {1, 2};
    const Bytes first = zun::testcontent::WriteIfNewer(with);
    const Bytes second = zun::testcontent::WriteIfNewer(NewerOfType(3));
    IfType again(0);
    zun::CheckedPacket p1(first.data(), first.size());
    ASSERT_TRUE(IfType::DecodeNewer(again, p1));
    EXPECT_EQ(again.m_hooks[IfType::HOOK_LOAD].size(), 1u);
    EXPECT_EQ(again.m_triggers[IfType::TRIGGER_VARIABLES].size(), 2u);
    zun::CheckedPacket p2(second.data(), second.size());
    ASSERT_TRUE(IfType::DecodeNewer(again, p2));
    EXPECT_TRUE(again.m_hooks[IfType::HOOK_LOAD].empty());
    EXPECT_TRUE(again.m_triggers[IfType::TRIGGER_VARIABLES].empty());
}

std::vector<LayoutCase> NewerCases()
{
    std::vector<LayoutCase> cases;
    {
        IfNewerFields f = NewerOfType(4);
        f.contentType = 1337;
        f.x = -5;
        f.y = 300;
        f.width = 65535;
        f.height = 12;
        f.widthMode = 2;
        f.heightMode = 1;
        f.xMode = 4;
        f.yMode = 5;
        f.parent = 5;
        f.hidden = 1;
        f.font = 495;
        f.text = "Hello <col=ff0000>you</col>";
        f.lineHeight = 3;
        f.xAlignment = 1;
        f.yAlignment = 2;
        f.textShadow = 1;
        f.colour = 0xFF9040;
        f.flags = 0xABCDEF;
        f.name = "Door";
        f.options = {"Open", "", "Close"};
        f.dragDeadZone = 7;
        f.dragDeadTime = 9;
        f.dragInPlace = 1;
        f.targetVerb = "Use";
        f.hooks[0] = {int32_t(1234), std::string("load"), int32_t(-2147483647)};
        f.hooks[1] = {int32_t(77)};  // 1403
        f.hooks[11] = {int32_t(88)}; // 1400
        f.hooks[17] = {int32_t(99), std::string("")}; // 1417
        f.triggers[0] = {1, 2, 3};
        f.triggers[2] = {-1};
        cases.push_back({"text with every tail field", zun::testcontent::WriteIfNewer(f), (291 << 16) | 4, true,
                         [](const IfType& c) {
                             EXPECT_TRUE(c.m_isNewFormat);
                             EXPECT_EQ(c.m_type, IfTypes::TEXT);
                             EXPECT_EQ(c.m_contentType, 1337);
                             EXPECT_EQ(c.m_x, -5);
                             EXPECT_EQ(c.m_y, 300);
                             EXPECT_EQ(c.m_width, 65535);
                             EXPECT_EQ(c.m_height, 12);
                             EXPECT_EQ(c.m_widthMode, 2);
                             EXPECT_EQ(c.m_heightMode, 1);
                             EXPECT_EQ(c.m_xMode, 4);
                             EXPECT_EQ(c.m_yMode, 5);
                             EXPECT_EQ(c.m_layer, (291 << 16) | 5);
                             EXPECT_TRUE(c.m_hidden);
                             EXPECT_EQ(c.m_font, 495);
                             EXPECT_EQ(c.m_text, "Hello <col=ff0000>you</col>");
                             EXPECT_EQ(c.m_lineHeight, 3);
                             EXPECT_EQ(c.m_xAlignment, 1);
                             EXPECT_EQ(c.m_yAlignment, 2);
                             EXPECT_TRUE(c.m_textShadow);
                             EXPECT_EQ(c.m_colour, 0xFF9040);
                             EXPECT_EQ(c.m_flags, 0xABCDEF);
                             EXPECT_EQ(c.m_name, "Door");
                             ASSERT_EQ(c.m_options.size(), 3u);
                             EXPECT_EQ(c.m_options[0], "Open");
                             EXPECT_EQ(c.m_options[2], "Close");
                             EXPECT_EQ(c.m_dragDeadZone, 7);
                             EXPECT_EQ(c.m_dragDeadTime, 9);
                             EXPECT_TRUE(c.m_dragInPlace);
                             EXPECT_EQ(c.m_targetVerb, "Use");
                             EXPECT_TRUE(c.m_hasHooks);
                             const zun::tidemark::HookList& load = c.m_hooks[IfType::HOOK_LOAD];
                             ASSERT_EQ(load.size(), 3u);
                             EXPECT_TRUE(load[0].IsInteger());
                             EXPECT_EQ(load[0].m_int, 1234);
                             EXPECT_TRUE(load[1].IsString());
                             EXPECT_EQ(load[1].m_string, "load");
                             EXPECT_EQ(load[2].m_int, -2147483647);
                             auto hook = [&c](int32_t op) { return c.m_hooks[uint64_t(IfType::HookIndexOfOp(op))]; };
                             ASSERT_EQ(hook(1403).size(), 1u);
                             EXPECT_EQ(hook(1403)[0].m_int, 77);
                             ASSERT_EQ(hook(1400).size(), 1u);
                             EXPECT_EQ(hook(1400)[0].m_int, 88);
                             ASSERT_EQ(hook(1417).size(), 2u);
                             EXPECT_TRUE(hook(1417)[1].IsString());
                             EXPECT_TRUE(hook(1404).empty());
                             EXPECT_EQ(c.m_triggers[IfType::TRIGGER_VARIABLES], (vmk::vector<int32_t>{1, 2, 3}));
                             EXPECT_TRUE(c.m_triggers[IfType::TRIGGER_INVENTORIES].empty());
                             EXPECT_EQ(c.m_triggers[IfType::TRIGGER_STATS], (vmk::vector<int32_t>{-1}));
                         }});
    }
    {
        IfNewerFields f = NewerOfType(0);
        f.parent = 65535;
        f.scrollWidth = 400;
        f.scrollHeight = 900;
        f.noClickThrough = 1;
        f.hidden = 2; // only 1 is true
        cases.push_back({"layer; parent 65535; bool 2", zun::testcontent::WriteIfNewer(f), 7, true,
                         [](const IfType& c) {
                             EXPECT_EQ(c.m_layer, -1);
                             EXPECT_EQ(c.m_scrollWidth, 400);
                             EXPECT_EQ(c.m_scrollHeight, 900);
                             EXPECT_TRUE(c.m_noClickThrough);
                             EXPECT_FALSE(c.m_hidden);
                             EXPECT_FALSE(c.m_hasHooks);
                         }});
    }
    {
        IfNewerFields f = NewerOfType(5);
        f.graphic = 1234567;
        f.graphicAngle = 512;
        f.tiling = 1;
        f.transparency = 128;
        f.outline = 2;
        f.shadowColour = 0x333333;
        f.verticalFlip = 1;
        f.horizontalFlip = 0;
        f.name = "after";
        cases.push_back({"graphic", zun::testcontent::WriteIfNewer(f), 0, true, [](const IfType& c) {
                             EXPECT_EQ(c.m_graphic, 1234567);
                             EXPECT_EQ(c.m_graphicAngle, 512);
                             EXPECT_TRUE(c.m_tiling);
                             EXPECT_EQ(c.m_transparency, 128);
                             EXPECT_EQ(c.m_outline, 2);
                             EXPECT_EQ(c.m_shadowColour, 0x333333);
                             EXPECT_TRUE(c.m_verticalFlip);
                             EXPECT_FALSE(c.m_horizontalFlip);
                             EXPECT_EQ(c.m_name, "after");
                         }});
    }
    {
        IfNewerFields f = NewerOfType(6);
        f.widthMode = 0;
        f.heightMode = 2;
        f.modelId = 65535;
        f.modelXOffset = -3;
        f.modelYOffset = 4;
        f.xAngle = 100;
        f.yAngle = 200;
        f.zAngle = 300;
        f.zoom = 650;
        f.animation = 808;
        f.orthographic = 1;
        f.modelReferenceWidth = 111; // not written: width mode 0
        f.modelReferenceHeight = 222;
        f.name = "after";
        cases.push_back({"model, reference height only", zun::testcontent::WriteIfNewer(f), 0, true,
                         [](const IfType& c) {
                             EXPECT_EQ(c.m_modelType, 1);
                             EXPECT_EQ(c.m_modelId, -1);
                             EXPECT_EQ(c.m_modelXOffset, -3);
                             EXPECT_EQ(c.m_modelYOffset, 4);
                             EXPECT_EQ(c.m_xAngle, 100);
                             EXPECT_EQ(c.m_yAngle, 200);
                             EXPECT_EQ(c.m_zAngle, 300);
                             EXPECT_EQ(c.m_zoom, 650);
                             EXPECT_EQ(c.m_animation, 808);
                             EXPECT_TRUE(c.m_orthographic);
                             EXPECT_EQ(c.m_modelReferenceWidth, 0);
                             EXPECT_EQ(c.m_modelReferenceHeight, 222);
                             EXPECT_EQ(c.m_name, "after");
                         }});
    }
    for (uint8_t filled : {uint8_t(0), uint8_t(1)}) {
        IfNewerFields f = NewerOfType(10);
        f.colour = 0x123456;
        f.filled = filled;
        f.transparency = 50;
        f.arcStart = 10;
        f.arcEnd = 1000;
        f.lineWidth = 6;
        f.name = "after";
        cases.push_back({filled != 0 ? "filled shape: no line width" : "outlined shape: line width",
                         zun::testcontent::WriteIfNewer(f), 0, true, [filled](const IfType& c) {
                             EXPECT_EQ(c.m_colour, 0x123456);
                             EXPECT_EQ(c.m_filled, filled != 0);
                             EXPECT_EQ(c.m_transparency, 50);
                             EXPECT_EQ(c.m_arcStart, 10);
                             EXPECT_EQ(c.m_arcEnd, 1000);
                             EXPECT_EQ(c.m_lineWidth, filled != 0 ? 1 : 6);
                             EXPECT_EQ(c.m_name, "after");
                         }});
    }
    {
        IfNewerFields f = NewerOfType(3);
        f.colour = -1;
        f.filled = 1;
        f.transparency = 255;
        cases.push_back({"rectangle", zun::testcontent::WriteIfNewer(f), 0, true, [](const IfType& c) {
                             EXPECT_EQ(c.m_colour, -1);
                             EXPECT_TRUE(c.m_filled);
                             EXPECT_EQ(c.m_transparency, 255);
                         }});
        IfNewerFields line = NewerOfType(9);
        line.lineWidth = 4;
        line.colour = 0xFF;
        line.lineDirection = 1;
        cases.push_back({"line", zun::testcontent::WriteIfNewer(line), 0, true, [](const IfType& c) {
                             EXPECT_EQ(c.m_lineWidth, 4);
                             EXPECT_EQ(c.m_colour, 0xFF);
                             EXPECT_TRUE(c.m_lineDirection);
                         }});
    }
    {
        IfNewerFields f = NewerOfType(3);
        f.targetVerb = "Cast";
        f.listsWritten = 0;
        cases.push_back({"ends after the target verb", zun::testcontent::WriteIfNewer(f), 0, false,
                         [](const IfType& c) {
                             EXPECT_EQ(c.m_targetVerb, "Cast");
                             EXPECT_FALSE(c.m_hasHooks);
                             for (const zun::tidemark::HookList& hook : c.m_hooks) {
                                 EXPECT_TRUE(hook.empty());
                             }
                         }});
        f.hooks[0] = {int32_t(5)};
        f.listsWritten = 1;
        cases.push_back({"ends after the load hook", zun::testcontent::WriteIfNewer(f), 0, false,
                         [](const IfType& c) {
                             EXPECT_TRUE(c.m_hasHooks);
                             EXPECT_EQ(c.m_hooks[IfType::HOOK_LOAD].size(), 1u);
                         }});
    }
    return cases;
}

TEST(IfTypeNewerLayout, DecodesWhatTheWriterWrote)
{
    for (const LayoutCase& testCase : NewerCases()) {
        SCOPED_TRACE(testCase.m_name);
        const Decoded decoded = Decode(testCase.m_bytes, testCase.m_id);
        EXPECT_FALSE(decoded.m_malformed);
        EXPECT_EQ(decoded.m_complete, testCase.m_complete);
        testCase.m_check(*decoded.m_pComponent);
    }
}

TEST(IfTypeNewerLayout, RefusesFilesOutsideTheFormat)
{
    IfNewerFields f = NewerOfType(3);
    f.hooks[2] = {int32_t(1)};
    Bytes bytes = zun::testcontent::WriteIfNewer(f);
    // The first byte of hook 1404's argument is its kind: 2 is none.
    const Bytes head = zun::testcontent::WriteIfNewer([&] {
        IfNewerFields g = f;
        g.listsWritten = 2;
        return g;
    }());
    ASSERT_EQ(bytes[head.size()], 1u);
    bytes[head.size() + 1] = 2;
    EXPECT_TRUE(Decode(bytes).m_malformed);

    // Cut at every byte: only the ends between whole hook lists are clean.
    IfNewerFields full = NewerOfType(4);
    full.text = "abc";
    full.hooks[0] = {int32_t(1), std::string("x")};
    full.triggers[1] = {9, 10};
    const Bytes whole = zun::testcontent::WriteIfNewer(full);
    std::vector<size_t> cleanEnds;
    for (int lists = 0; lists <= 21; ++lists) {
        IfNewerFields cut = full;
        cut.listsWritten = lists;
        cleanEnds.push_back(zun::testcontent::WriteIfNewer(cut).size());
    }
    for (size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        const Decoded decoded = Decode(Bytes(whole.begin(), whole.begin() + long(length)));
        const bool clean = std::find(cleanEnds.begin(), cleanEnds.end(), length) != cleanEnds.end();
        EXPECT_FALSE(decoded.m_complete);
        if (length > 0) { // an empty file is read as the older layout
            EXPECT_EQ(decoded.m_malformed, !clean);
        }
    }
}

std::vector<LayoutCase> OlderCases()
{
    std::vector<LayoutCase> cases;
    {
        IfOlderFields f;
        f.type = 0;
        f.contentType = 1338;
        f.x = -20;
        f.y = 30;
        f.width = 100;
        f.height = 200;
        f.transparency = 9;
        f.parent = 5;
        f.mouseOverComponent = 12;
        f.conditions = {{1, 100}, {3, 65535}};
        f.scripts = {{1, 65535, 7}, {}};
        f.scrollHeight = 555;
        f.hidden = 1;
        cases.push_back({"layer with conditions", zun::testcontent::WriteIfOlder(f), (291 << 16) | 1, true,
                         [](const IfType& c) {
                             EXPECT_FALSE(c.m_isNewFormat);
                             EXPECT_EQ(c.m_type, IfTypes::LAYER);
                             EXPECT_EQ(c.m_contentType, 1338);
                             EXPECT_EQ(c.m_x, -20);
                             EXPECT_EQ(c.m_y, 30);
                             EXPECT_EQ(c.m_width, 100);
                             EXPECT_EQ(c.m_height, 200);
                             EXPECT_EQ(c.m_xMode | c.m_yMode | c.m_widthMode | c.m_heightMode, 0);
                             EXPECT_EQ(c.m_transparency, 9);
                             EXPECT_EQ(c.m_layer, (291 << 16) | 5);
                             EXPECT_EQ(c.m_mouseOverComponent, 12);
                             EXPECT_EQ(c.m_conditionComparators, (vmk::vector<int32_t>{1, 3}));
                             EXPECT_EQ(c.m_conditionValues, (vmk::vector<int32_t>{100, 65535}));
                             ASSERT_EQ(c.m_conditionScripts.size(), 2u);
                             EXPECT_EQ(c.m_conditionScripts[0], (vmk::vector<int32_t>{1, -1, 7}));
                             EXPECT_TRUE(c.m_conditionScripts[1].empty());
                             EXPECT_EQ(c.m_scrollHeight, 555);
                             EXPECT_EQ(c.m_scrollWidth, 0);
                             EXPECT_TRUE(c.m_hidden);
                             EXPECT_EQ(c.m_flags, 0);
                         }});
    }
    {
        IfOlderFields f;
        f.type = 2;
        f.width = 4;
        f.height = 7;
        f.inventoryFlags = {1, 0, 1, 0};
        f.slotGapX = 3;
        f.slotGapY = 4;
        f.slots[0] = IfOlderSlot{-2, 5, 77};
        f.inventoryOptions = {"", "", "Use", "", ""};
        f.targetVerb = "Use with";
        f.targetName = "Bucket";
        f.targetMask = 0x41;
        cases.push_back({"inventory 4 x 7", zun::testcontent::WriteIfOlder(f), 0, true, [](const IfType& c) {
                             EXPECT_EQ(c.m_inventoryIds.size(), 28u);
                             EXPECT_EQ(c.m_inventoryCounts.size(), 28u);
                             // Flags 1, 0, 1, 0: bits 28 and 31; option 3: bit 25; mask 0x41: bit 11.
                             EXPECT_EQ(FlagsOf(c), (1u << 28) | (1u << 31) | (1u << 25) | (1u << 11));
                             EXPECT_EQ(c.m_slotGapX, 3);
                             EXPECT_EQ(c.m_slotGapY, 4);
                             ASSERT_EQ(c.m_slotGraphics.size(), 20u);
                             EXPECT_EQ(c.m_slotXOffsets[0], -2);
                             EXPECT_EQ(c.m_slotYOffsets[0], 5);
                             EXPECT_EQ(c.m_slotGraphics[0], 77);
                             EXPECT_EQ(c.m_slotGraphics[1], -1);
                             EXPECT_EQ(c.m_slotXOffsets[1], 0);
                             ASSERT_EQ(c.m_inventoryOptions.size(), 5u);
                             EXPECT_EQ(c.m_inventoryOptions[2], "Use");
                             EXPECT_EQ(c.m_inventoryOptions[1], "");
                             EXPECT_EQ(c.m_targetVerb, "Use with");
                             EXPECT_EQ(c.m_targetName, "Bucket");
                         }});
    }
    {
        IfOlderFields f;
        f.type = 1;
        f.xAlignment = 1;
        f.yAlignment = 2;
        f.lineHeight = 5;
        f.font = 65535;
        f.textShadow = 1;
        f.colour = 0x00FF00;
        cases.push_back({"text layout", zun::testcontent::WriteIfOlder(f), 0, true, [](const IfType& c) {
                             EXPECT_EQ(c.m_type, IfTypes::TEXT_LAYOUT);
                             EXPECT_EQ(c.m_xAlignment, 1);
                             EXPECT_EQ(c.m_yAlignment, 2);
                             EXPECT_EQ(c.m_lineHeight, 5);
                             EXPECT_EQ(c.m_font, -1);
                             EXPECT_TRUE(c.m_textShadow);
                             EXPECT_EQ(c.m_colour, 0x00FF00);
                         }});
    }
    {
        IfOlderFields f;
        f.type = 4;
        f.buttonType = 4;
        f.font = 1;
        f.text = "first";
        f.secondText = "second";
        f.colour = 1;
        f.secondColour = 2;
        f.mouseOverColour = 3;
        f.secondMouseOverColour = 4;
        cases.push_back({"text, button 4 without text", zun::testcontent::WriteIfOlder(f), 0, true,
                         [](const IfType& c) {
                             EXPECT_EQ(c.m_text, "first");
                             EXPECT_EQ(c.m_secondText, "second");
                             EXPECT_EQ(c.m_colour, 1);
                             EXPECT_EQ(c.m_secondColour, 2);
                             EXPECT_EQ(c.m_mouseOverColour, 3);
                             EXPECT_EQ(c.m_secondMouseOverColour, 4);
                             EXPECT_EQ(c.m_buttonText, "Select");
                             EXPECT_EQ(FlagsOf(c), 1u << 22);
                         }});
    }
    {
        IfOlderFields f;
        f.type = 3;
        f.buttonType = 6;
        f.filled = 1;
        cases.push_back({"rectangle, button 6", zun::testcontent::WriteIfOlder(f), 0, true, [](const IfType& c) {
                             EXPECT_TRUE(c.m_filled);
                             EXPECT_EQ(c.m_buttonText, "Continue");
                             EXPECT_EQ(FlagsOf(c), 1u);
                         }});
        f.buttonType = 1;
        f.buttonText = "Accept";
        cases.push_back({"button 1 with its text", zun::testcontent::WriteIfOlder(f), 0, true,
                         [](const IfType& c) {
                             EXPECT_EQ(c.m_buttonText, "Accept");
                             EXPECT_EQ(FlagsOf(c), 1u << 22);
                         }});
    }
    {
        IfOlderFields f;
        f.type = 5;
        f.buttonType = 2;
        f.graphic = 10;
        f.secondGraphic = 11;
        f.targetVerb = "Cast";
        f.targetName = "Spell";
        f.targetMask = 0x41;
        cases.push_back({"graphic, target button", zun::testcontent::WriteIfOlder(f), 0, true, [](const IfType& c) {
                             EXPECT_EQ(c.m_graphic, 10);
                             EXPECT_EQ(c.m_secondGraphic, 11);
                             EXPECT_EQ(c.m_targetVerb, "Cast");
                             EXPECT_EQ(c.m_targetName, "Spell");
                             EXPECT_EQ(FlagsOf(c), 1u << 11);
                         }});
    }
    {
        IfOlderFields f;
        f.type = 6;
        f.modelId = 40;
        f.secondModelId = 65535;
        f.animation = 65535;
        f.secondAnimation = 9;
        f.zoom = 2000;
        f.xAngle = 256;
        f.yAngle = 1024;
        cases.push_back({"model", zun::testcontent::WriteIfOlder(f), 0, true, [](const IfType& c) {
                             EXPECT_EQ(c.m_modelType, 1);
                             EXPECT_EQ(c.m_modelId, 40);
                             EXPECT_EQ(c.m_secondModelType, 1);
                             EXPECT_EQ(c.m_secondModelId, -1);
                             EXPECT_EQ(c.m_animation, -1);
                             EXPECT_EQ(c.m_secondAnimation, 9);
                             EXPECT_EQ(c.m_zoom, 2000);
                             EXPECT_EQ(c.m_xAngle, 256);
                             EXPECT_EQ(c.m_yAngle, 1024);
                         }});
    }
    {
        IfOlderFields f;
        f.type = 7;
        f.width = 2;
        f.height = 3;
        f.xAlignment = 2;
        f.font = 3;
        f.colour = 0xABC;
        f.slotGapX = 300;
        f.slotGapY = 400;
        f.inventoryTextFlag = 1;
        f.inventoryOptions = {"Take", "", "", "", "Drop"};
        cases.push_back({"inventory text grid", zun::testcontent::WriteIfOlder(f), 0, true, [](const IfType& c) {
                             EXPECT_EQ(c.m_inventoryIds.size(), 6u);
                             EXPECT_EQ(c.m_xAlignment, 2);
                             EXPECT_EQ(c.m_font, 3);
                             EXPECT_EQ(c.m_colour, 0xABC);
                             EXPECT_EQ(c.m_slotGapX, 300);
                             EXPECT_EQ(c.m_slotGapY, 400);
                             EXPECT_EQ(FlagsOf(c), (1u << 30) | (1u << 23) | (1u << 27));
                             EXPECT_EQ(c.m_inventoryOptions[4], "Drop");
                         }});
    }
    {
        IfOlderFields f;
        f.type = 8;
        f.text = "Tip";
        cases.push_back({"tooltip", zun::testcontent::WriteIfOlder(f), 0, true,
                         [](const IfType& c) { EXPECT_EQ(c.m_text, "Tip"); }});
    }
    return cases;
}

TEST(IfTypeOlderLayout, DecodesWhatTheWriterWrote)
{
    for (const LayoutCase& testCase : OlderCases()) {
        SCOPED_TRACE(testCase.m_name);
        const Decoded decoded = Decode(testCase.m_bytes, testCase.m_id);
        EXPECT_FALSE(decoded.m_malformed);
        EXPECT_TRUE(decoded.m_complete);
        testCase.m_check(*decoded.m_pComponent);
    }
}

TEST(IfTypeOlderLayout, EveryCutIsMalformedAndCountsAreCheckedFirst)
{
    for (const LayoutCase& testCase : OlderCases()) {
        SCOPED_TRACE(testCase.m_name);
        for (size_t length = 0; length < testCase.m_bytes.size(); ++length) {
            const Bytes cut(testCase.m_bytes.begin(), testCase.m_bytes.begin() + long(length));
            if (!cut.empty() && cut[0] == 255) {
                continue;
            }
            EXPECT_TRUE(Decode(cut).m_malformed) << length;
        }
    }
    // A condition script that claims 65535 words in a short file is refused
    // before anything is sized for it.
    IfOlderFields f;
    f.type = 3;
    Bytes bytes = zun::testcontent::WriteIfOlder(f);
    // Header (17), no conditions (1), then the script count and one length.
    bytes[18] = 1;
    bytes.insert(bytes.begin() + 19, {0xFF, 0xFF});
    const Decoded decoded = Decode(bytes);
    EXPECT_TRUE(decoded.m_malformed);
    ASSERT_EQ(decoded.m_pComponent->m_conditionScripts.size(), 1u);
    EXPECT_TRUE(decoded.m_pComponent->m_conditionScripts[0].empty());

    // A grid of 65535 x 65535 slots is capped to what the wire can name.
    IfOlderFields big;
    big.type = 2;
    big.width = 65535;
    big.height = 65535;
    const Decoded grid = Decode(zun::testcontent::WriteIfOlder(big));
    EXPECT_FALSE(grid.m_malformed);
    EXPECT_EQ(grid.m_pComponent->m_inventoryIds.size(), size_t(IfType::MAX_INVENTORY_SLOTS));
}

// The interface archive served from memory, as the client has it once
// loading is over (file bytes dropped once read, packed groups kept).
class IfTypeTableTest : public ::testing::Test {
protected:
    void SetUp() override { m_previousSink = zun::tidemark::SetInterfaceLogSink(CollectWarning); g_warnings.clear(); }
    void TearDown() override
    {
        IfType::DropArchives();
        zun::tidemark::SetInterfaceLogSink(m_previousSink);
    }

    void Open()
    {
        m_loader.AddArchive(INTERFACES, m_builder);
        for (int32_t group : m_heldBack) {
            m_loader.RemoveContainer(INTERFACES, group);
        }
        m_loader.SetMasterIndexFromIndexes();
        int32_t error = 0;
        vmk::shared_ptr<zun::tidemark::Xr4>* pSlot = m_loader.OpenArchive(INTERFACES, false, true, false, &error);
        ASSERT_NE(pSlot, nullptr);
        for (int i = 0; i < 3 && !(*pSlot)->HasIndex(); ++i) {
            m_loader.Update();
        }
        ASSERT_TRUE((*pSlot)->HasIndex());
        m_pArchive = *pSlot;
        IfType::SetArchives(m_pArchive, nullptr, nullptr, nullptr);
    }

    void Release(int32_t group)
    {
        m_loader.SetContainer(INTERFACES, group, m_builder.GroupContainer(group));
        m_loader.Update();
    }

    static Bytes Text(const std::string& text)
    {
        IfNewerFields f = NewerOfType(4);
        f.text = text;
        return zun::testcontent::WriteIfNewer(f);
    }

    static Bytes Inventory()
    {
        IfOlderFields f;
        f.type = 2;
        f.width = 2;
        f.height = 2;
        return zun::testcontent::WriteIfOlder(f);
    }

    zun::testcontent::ArchiveBuilder m_builder;
    zun::testcontent::MemoryLoader m_loader;
    std::vector<int32_t> m_heldBack;
    vmk::shared_ptr<zun::tidemark::Xr4> m_pArchive;
    zun::tidemark::InterfaceLogSink m_previousSink = nullptr;
};

TEST_F(IfTypeTableTest, FirstLookupLoadsTheWholeGroupOnce)
{
    for (int32_t file : {0, 1, 2, 4, 5}) {
        m_builder.AddFile(7, file, Text("file " + std::to_string(file)));
    }
    m_builder.AddFile(8, 0, Text("other"));
    Open();
    ASSERT_GE(IfType::GetGroupCount(), 9);
    EXPECT_FALSE(IfType::IsGroupLoaded(7));

    const IfType::Ptr pFirst = IfType::Get(7 << 16 | 1);
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(pFirst->m_text, "file 1");
    EXPECT_EQ(pFirst->m_id, 7 << 16 | 1);
    EXPECT_TRUE(IfType::IsGroupLoaded(7));
    EXPECT_FALSE(IfType::IsGroupLoaded(8));
    // The missing file 3 leaves its slot empty; the others are there.
    const vmk::vector<IfType::Ptr>& slots = IfType::GetGroupSlots(7);
    ASSERT_EQ(slots.size(), 6u);
    for (size_t i = 0; i < slots.size(); ++i) {
        EXPECT_EQ(slots[i] == nullptr, i == 3) << i;
    }
    EXPECT_EQ(IfType::Get(7 << 16 | 3), nullptr);
    // The same records again, without touching the archive.
    EXPECT_EQ(IfType::Get(7 << 16 | 1), pFirst);
    EXPECT_EQ(m_loader.GetDeliveries(INTERFACES, 7), 1);
}

TEST_F(IfTypeTableTest, IdsOutsideTheTableAnswerEmptyWithAWarning)
{
    m_builder.AddFile(2, 0, Text("a"));
    Open();
    const int32_t groups = IfType::GetGroupCount();
    EXPECT_EQ(IfType::Get(-1), nullptr);
    EXPECT_EQ(IfType::Get(groups << 16), nullptr);
    ASSERT_NE(IfType::Get(2 << 16), nullptr);
    EXPECT_EQ(IfType::Get(2 << 16 | 1), nullptr);
    EXPECT_EQ(g_warnings.size(), 3u);
    // A group the index does not list loads empty, and stays loaded.
    EXPECT_EQ(IfType::Get(1 << 16), nullptr);
    EXPECT_TRUE(IfType::IsGroupLoaded(1));
}

TEST_F(IfTypeTableTest, MalformedFilesEmptyOnlyTheirSlotWithOneWarning)
{
    IfNewerFields cutInHeader = NewerOfType(4);
    cutInHeader.text = "cut";
    Bytes cut = zun::testcontent::WriteIfNewer(cutInHeader);
    cut.resize(10);
    m_builder.AddFile(4, 0, Text("before"));
    m_builder.AddFile(4, 1, cut);
    m_builder.AddFile(4, 2, cut);
    m_builder.AddFile(4, 3, Text("after"));
    Open();
    ASSERT_NE(IfType::Get(4 << 16), nullptr);
    EXPECT_EQ(IfType::Get(4 << 16 | 0)->m_text, "before");
    EXPECT_EQ(IfType::Get(4 << 16 | 1), nullptr);
    EXPECT_EQ(IfType::Get(4 << 16 | 2), nullptr);
    EXPECT_EQ(IfType::Get(4 << 16 | 3)->m_text, "after");
    EXPECT_EQ(g_warnings.size(), 1u);
}

TEST_F(IfTypeTableTest, AGroupNotAtHandStaysUnloadedUntilItArrives)
{
    m_builder.AddFile(6, 0, Text("late"));
    m_heldBack = {6};
    Open();
    EXPECT_FALSE(IfType::LoadGroup(6));
    EXPECT_EQ(IfType::Get(6 << 16), nullptr);
    EXPECT_FALSE(IfType::IsGroupLoaded(6));
    Release(6);
    const IfType::Ptr pLate = IfType::Get(6 << 16);
    ASSERT_NE(pLate, nullptr);
    EXPECT_EQ(pLate->m_text, "late");
}

TEST_F(IfTypeTableTest, UnloadingKeepsInventoryGridsAndReloadsTheRest)
{
    m_builder.AddFile(9, 0, Inventory());
    m_builder.AddFile(9, 1, Text("label"));
    m_builder.AddFile(10, 0, Text("alone"));
    Open();
    const IfType::Ptr pGrid = IfType::Get(9 << 16);
    const IfType::Ptr pLabel = IfType::Get(9 << 16 | 1);
    ASSERT_NE(pGrid, nullptr);
    ASSERT_NE(pLabel, nullptr);
    pGrid->m_inventoryIds[2] = 996;
    pGrid->m_inventoryCounts[2] = 5;
    ASSERT_NE(IfType::Get(10 << 16), nullptr);

    IfType::UnloadGroup(9);
    IfType::UnloadGroup(10);
    IfType::UnloadGroup(-1);
    IfType::UnloadGroup(40000);
    EXPECT_FALSE(IfType::IsGroupLoaded(9));
    EXPECT_EQ(IfType::GetGroupSlots(9).size(), 2u);
    EXPECT_TRUE(IfType::GetGroupSlots(10).empty());

    const IfType::Ptr pGridAgain = IfType::Get(9 << 16);
    const IfType::Ptr pLabelAgain = IfType::Get(9 << 16 | 1);
    EXPECT_EQ(pGridAgain, pGrid);
    EXPECT_EQ(pGridAgain->m_inventoryIds[2], 996);
    ASSERT_NE(pLabelAgain, nullptr);
    EXPECT_NE(pLabelAgain, pLabel);
    EXPECT_EQ(pLabelAgain->m_text, "label");
    ASSERT_NE(IfType::Get(10 << 16), nullptr);
    EXPECT_EQ(IfType::Get(10 << 16)->m_text, "alone");
}

TEST_F(IfTypeTableTest, ChildrenAndInventorySlotSwaps)
{
    m_builder.AddFile(5, 0, Inventory());
    Open();
    const IfType::Ptr pParent = IfType::Get(5 << 16);
    ASSERT_NE(pParent, nullptr);
    pParent->m_dynamicChildren.push_back(vmk::make_shared<IfType>(5 << 16));
    pParent->m_dynamicChildren.push_back(vmk::make_shared<IfType>(5 << 16));

    EXPECT_EQ(IfType::GetChild(5 << 16, -1), pParent);
    EXPECT_EQ(IfType::GetChild(5 << 16, 1), pParent->m_dynamicChildren[1]);
    EXPECT_EQ(IfType::GetChild(5 << 16, 2), nullptr);
    EXPECT_EQ(IfType::GetChildByIndex(pParent, 0), pParent->m_dynamicChildren[0]);
    EXPECT_EQ(IfType::GetChildByIndex(pParent, -1), nullptr);
    EXPECT_EQ(IfType::GetChildByIndex(pParent, 2), nullptr);
    EXPECT_EQ(IfType::GetChildByIndex(nullptr, 0), nullptr);

    pParent->m_inventoryIds = {1, 2, 3, 4};
    pParent->m_inventoryCounts = {10, 20, 30, 40};
    IfType::SwapInventorySlots(*pParent, 0, 3);
    EXPECT_EQ(pParent->m_inventoryIds, (vmk::vector<int32_t>{4, 2, 3, 1}));
    EXPECT_EQ(pParent->m_inventoryCounts, (vmk::vector<int32_t>{40, 20, 30, 10}));
    // Slots outside the grid change nothing.
    IfType::SwapInventorySlots(*pParent, 0, 4);
    IfType::SwapInventorySlots(*pParent, -1, 1);
    EXPECT_EQ(pParent->m_inventoryIds, (vmk::vector<int32_t>{4, 2, 3, 1}));
}

} // namespace
