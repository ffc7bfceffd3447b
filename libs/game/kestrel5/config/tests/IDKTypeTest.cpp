#include "libs/game/kestrel5/config/IDKType.h"

#include "libs/game/kestrel5/config/tests/ConfigWarningsTest.h"
#include "libs/game/kestrel5/config/tests/EngineRecordTesting.h"
#include "tests/support/content/EngineRecordWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using zun::DataStatus;
using zun::game::IDKType;
using zun::game::testing_config::DecodeBytes;
using zun::game::testing_config::ListText;
using zun::game::testing_config::VectorOf;
using zun::testcontent::Bytes;
using zun::testcontent::EngineRecord;
using zun::testcontent::IdkFields;
using zun::testcontent::RecordWriter;
using zun::testcontent::Substitution;

class IDKTypeTest : public zun::game::testing_config::ConfigWarningsTest {};

std::vector<int32_t> HeadsOf(const IDKType& r)
{
    return std::vector<int32_t>(r.m_headModelIds.begin(), r.m_headModelIds.end());
}

std::string DescribeIdk(const IDKType& r)
{
    std::ostringstream text;
    text << r.m_bodyPart << " " << r.m_notSelectable << ListText(r.m_modelIds) << " heads";
    for (int32_t head : r.m_headModelIds) {
        text << " " << head;
    }
    text << ListText(r.m_recolourFind) << ListText(r.m_recolourReplace) << ListText(r.m_recolourSlots)
         << ListText(r.m_retextureFind) << ListText(r.m_retextureReplace) << ListText(r.m_retextureSlots);
    return text.str();
}

// The slot map of a mask, bit by bit.
std::vector<int32_t> SlotsOf(uint16_t mask)
{
    std::vector<int32_t> slots;
    int32_t next = 0;
    for (int bit = 0; bit < 16 && (mask >> bit) != 0; ++bit) {
        slots.push_back((mask >> bit) & 1 ? next++ : -1);
    }
    return slots;
}

void ExpectHolds(const IDKType& r, const IdkFields& f, const std::string& name)
{
    EXPECT_EQ(r.m_bodyPart, f.bodyPart.value_or(0)) << name;
    EXPECT_EQ(VectorOf(r.m_modelIds), f.modelIds.value_or(std::vector<int32_t>{})) << name;
    EXPECT_EQ(r.m_notSelectable, f.notSelectable) << name;
    std::vector<int32_t> heads;
    for (const auto& head : f.headModelIds) {
        heads.push_back(head.value_or(-1));
    }
    EXPECT_EQ(HeadsOf(r), heads) << name;
    auto expectPair = [&](const vmk::Array<uint16_t>& find, const vmk::Array<uint16_t>& replace,
                          const std::optional<std::vector<Substitution>>& list) {
        std::vector<uint16_t> expectedFind;
        std::vector<uint16_t> expectedReplace;
        for (const Substitution& entry : list.value_or(std::vector<Substitution>{})) {
            expectedFind.push_back(entry.first);
            expectedReplace.push_back(entry.second);
        }
        EXPECT_EQ(VectorOf(find), expectedFind) << name;
        EXPECT_EQ(VectorOf(replace), expectedReplace) << name;
    };
    expectPair(r.m_recolourFind, r.m_recolourReplace, f.recolour);
    expectPair(r.m_retextureFind, r.m_retextureReplace, f.retexture);
    EXPECT_EQ(VectorOf(r.m_recolourSlots), SlotsOf(f.recolourMask.value_or(0))) << name;
    EXPECT_EQ(VectorOf(r.m_retextureSlots), SlotsOf(f.retextureMask.value_or(0))) << name;
}

IdkFields EveryIdkField()
{
    IdkFields f;
    f.bodyPart = 255;
    f.modelIds = std::vector<int32_t>{-1, 65536, 0, 32767};
    f.notSelectable = true;
    f.recolour = std::vector<Substitution>{{1, 2}, {3, 4}};
    f.retexture = std::vector<Substitution>{{0xFFFF, 0xFFFE}};
    f.recolourMask = 11;
    f.retextureMask = 0xFFFF;
    f.headModelIds = {10, std::nullopt, 42, -1, 100000};
    return f;
}

TEST_F(IDKTypeTest, RoundTripsOfNamedFields)
{
    struct Case {
        const char* name;
        IdkFields fields;
    };
    IdkFields emptyLists;
    emptyLists.modelIds = std::vector<int32_t>{};
    emptyLists.recolour = std::vector<Substitution>{};
    emptyLists.recolourMask = 0;
    IdkFields oneHead;
    oneHead.headModelIds[2] = 42;
    const Case cases[] = {
        {"no fields", IdkFields{}},
        {"every field", EveryIdkField()},
        {"empty lists and mask 0", emptyLists},
        {"one head model", oneHead},
    };
    for (const Case& c : cases) {
        const Bytes bytes = EngineRecord(c.fields);
        const auto decoded = DecodeBytes<IDKType>(bytes);
        EXPECT_EQ(decoded.status, DataStatus::READY) << c.name;
        EXPECT_EQ(decoded.endPos, bytes.size()) << c.name;
        ExpectHolds(*decoded.record, c.fields, c.name);
        EXPECT_TRUE(Warnings().empty()) << c.name;
    }
}

// Bytes of the format itself, apart from the writer.
TEST_F(IDKTypeTest, FormatBytes)
{
    struct Case {
        const char* name;
        Bytes bytes;
        uint64_t endPos;
        std::function<void(const IDKType&)> check;
    };
    const Case cases[] = {
        {"mask 0x8000", {44, 0x80, 0x00, 0}, 4,
         [](const IDKType& r) {
             std::vector<int32_t> slots(15, -1);
             slots.push_back(0);
             EXPECT_EQ(VectorOf(r.m_recolourSlots), slots);
         }},
        {"mask 5", {45, 0, 5, 0}, 4,
         [](const IDKType& r) { EXPECT_EQ(VectorOf(r.m_retextureSlots), (std::vector<int32_t>{0, -1, 1})); }},
        {"mask 11", {44, 0, 11, 0}, 4,
         [](const IDKType& r) { EXPECT_EQ(VectorOf(r.m_recolourSlots), (std::vector<int32_t>{0, 1, -1, 2})); }},
        {"mask 0", {44, 0, 0, 0}, 4, [](const IDKType& r) { EXPECT_TRUE(r.m_recolourSlots.empty()); }},
        {"head model 2", {62, 0, 0x2A, 0}, 4,
         [](const IDKType& r) { EXPECT_EQ(HeadsOf(r), (std::vector<int32_t>{-1, -1, 42, -1, -1})); }},
        {"models -1 and 65536", {2, 2, 0x7F, 0xFF, 0x80, 0x01, 0x00, 0x00, 0}, 9,
         [](const IDKType& r) { EXPECT_EQ(VectorOf(r.m_modelIds), (std::vector<int32_t>{-1, 65536})); }},
        {"opcode 3 sets, nothing clears", {3, 3, 0}, 3, [](const IDKType& r) { EXPECT_TRUE(r.m_notSelectable); }},
        {"unknown opcodes read nothing", {4, 39, 42, 43, 46, 59, 65, 255, 0}, 9, [](const IDKType&) {}},
    };
    for (const Case& c : cases) {
        const auto decoded = DecodeBytes<IDKType>(c.bytes);
        EXPECT_EQ(decoded.status, DataStatus::READY) << c.name;
        EXPECT_EQ(decoded.endPos, c.endPos) << c.name;
        c.check(*decoded.record);
    }
}

// Every list opcode given again replaces its list: longer, shorter or empty.
TEST_F(IDKTypeTest, RepeatedListsReplace)
{
    struct Case {
        const char* name;
        std::vector<size_t> lengths;
        std::vector<uint16_t> masks;
    };
    const Case cases[] = {
        {"up", {1, 3}, {0x0001, 0x0F0F}},
        {"down", {3, 1}, {0x8000, 0x0003}},
        {"to 0", {2, 0}, {0x00FF, 0}},
    };
    for (const Case& c : cases) {
        RecordWriter writer;
        IdkFields last;
        for (size_t i = 0; i < c.lengths.size(); ++i) {
            const size_t length = c.lengths[i];
            last.modelIds = std::vector<int32_t>(length, int32_t(length));
            last.recolour = std::vector<Substitution>(length, Substitution{uint16_t(length), 1});
            last.retexture = std::vector<Substitution>(length, Substitution{2, uint16_t(length)});
            last.recolourMask = c.masks[i];
            last.retextureMask = c.masks[i];
            Append(writer, last);
        }
        const auto decoded = DecodeBytes<IDKType>(writer.Finish());
        EXPECT_EQ(decoded.status, DataStatus::READY) << c.name;
        ExpectHolds(*decoded.record, last, c.name);
    }
}

TEST_F(IDKTypeTest, ACutAtEveryByteKeepsWholeOpcodesOnly)
{
    RecordWriter writer;
    Append(writer, EveryIdkField());
    zun::game::testing_config::ExpectEveryCutKeepsWholeOpcodes<IDKType>(writer, &DescribeIdk, Warnings());
}

// The usual opcodes are read in one run straight from the bytes while the
// packet holds an opcode's longest operands and the next opcode; near the
// packet's end they go through the checked reads. Every record here decodes
// the same at every distance from the packet's end, whichever way each of
// its opcodes is read.
TEST_F(IDKTypeTest, EveryDistanceFromThePacketEndDecodesAlike)
{
    IdkFields narrowModels;
    narrowModels.bodyPart = 0;
    narrowModels.modelIds = std::vector<int32_t>(10, 0x7FFE);
    narrowModels.headModelIds = {0, 1, 2, 3, 4};
    IdkFields widestLists;
    widestLists.modelIds = std::vector<int32_t>(255, 0x7FFFFFFF);
    widestLists.recolour = std::vector<Substitution>(255, Substitution{0xFFFF, 0});
    widestLists.retexture = std::vector<Substitution>(255, Substitution{0, 0xFFFF});
    widestLists.recolourMask = 0x8000;
    widestLists.retextureMask = 0xFFFF;
    widestLists.headModelIds = {0x7FFFFFFF, -1, 0x8000, 0x7FFE, 0x10000};
    struct Case {
        const char* name;
        IdkFields fields;
    };
    const Case cases[] = {
        {"every field", EveryIdkField()},
        {"a list of narrow models", narrowModels},
        {"full lists of the widest values", widestLists},
    };
    for (const Case& c : cases) {
        const Bytes record = EngineRecord(c.fields);
        // Bytes after the 0 are not looked at; 60 would take a head model.
        for (size_t padding = 0; padding <= 24; ++padding) {
            Bytes bytes = record;
            bytes.insert(bytes.end(), padding, 60);
            const std::string name = std::string(c.name) + " with " + std::to_string(padding) + " bytes after";
            const auto decoded = DecodeBytes<IDKType>(bytes);
            EXPECT_EQ(decoded.status, DataStatus::READY) << name;
            EXPECT_EQ(decoded.endPos, record.size()) << name;
            ExpectHolds(*decoded.record, c.fields, name);
        }
    }
    EXPECT_TRUE(Warnings().empty());
}

// Opcodes out of content's ascending order, repeated, or among unknown ones
// end a run and start the next; each still lands where it belongs.
TEST_F(IDKTypeTest, OpcodesInAnyOrder)
{
    const Bytes bytes = {60, 0x00, 0x09,                                   // head 0: 9
                         1, 5,                                             // body part 5
                         2, 1, 0x00, 0x07,                                 // models 7
                         3,                                                //
                         61, 0x80, 0x01, 0x00, 0x01,                       // head 1: 65537
                         4,                                                // unknown
                         2, 2, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,         // models -1, 0x7FFFFFFF
                         45, 0x00, 0x05, 44, 0x80, 0x00,                   // masks
                         41, 1, 0xFF, 0xFF, 0x00, 0x01,                    // retexture 0xFFFF to 1
                         40, 1, 0x00, 0x02, 0x00, 0x03, 40, 0,             // recolour, then emptied
                         64, 0x00, 0x02, 1, 13, 62, 0x7F, 0xFF, 0, 1, 1}; // head 4: 2, body part 13
    const auto decoded = DecodeBytes<IDKType>(bytes);
    EXPECT_EQ(decoded.status, DataStatus::READY);
    EXPECT_EQ(decoded.endPos, bytes.size() - 2);
    const IDKType& r = *decoded.record;
    EXPECT_EQ(r.m_bodyPart, 13);
    EXPECT_TRUE(r.m_notSelectable);
    EXPECT_EQ(VectorOf(r.m_modelIds), (std::vector<int32_t>{-1, 0x7FFFFFFF}));
    EXPECT_EQ(HeadsOf(r), (std::vector<int32_t>{9, 65537, -1, -1, 2}));
    EXPECT_TRUE(r.m_recolourFind.empty());
    EXPECT_TRUE(r.m_recolourReplace.empty());
    EXPECT_EQ(VectorOf(r.m_retextureFind), (std::vector<uint16_t>{0xFFFF}));
    EXPECT_EQ(VectorOf(r.m_retextureReplace), (std::vector<uint16_t>{1}));
    EXPECT_EQ(VectorOf(r.m_recolourSlots), SlotsOf(0x8000));
    EXPECT_EQ(VectorOf(r.m_retextureSlots), SlotsOf(5));
    EXPECT_TRUE(Warnings().empty());
}

// A cut inside a run keeps the opcodes before it and names the one cut.
TEST_F(IDKTypeTest, ACutInsideARun)
{
    struct Cut {
        const char* name;
        Bytes bytes;
        const char* warning;
        std::vector<int32_t> heads;
    };
    const Bytes start = {1, 5, 2, 2, 0x00, 0x07, 0x80, 0x01, 0x00, 0x00};
    const auto after = [&](const Bytes& tail) {
        Bytes bytes = start;
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return bytes;
    };
    const Cut cuts[] = {
        {"in a substitution pair", after({40, 1, 0x12, 0x34, 0x56}), "opcode 40 at byte 10", {-1, -1, -1, -1, -1}},
        {"in a mask", after({44, 0x12}), "opcode 44 at byte 10", {-1, -1, -1, -1, -1}},
        {"in a four-byte head model", after({60, 0x00, 0x09, 61, 0x80, 0x00, 0x00}), "opcode 61 at byte 13",
         {9, -1, -1, -1, -1}},
        {"in a two-byte head model", after({60, 0x00, 0x09, 61, 0x00}), "opcode 61 at byte 13", {9, -1, -1, -1, -1}},
        {"after a whole head model", after({60, 0x80, 0x00, 0x00, 0x09}), "ends at byte 15", {9, -1, -1, -1, -1}},
        {"after opcode 3", after({3}), "ends at byte 11", {-1, -1, -1, -1, -1}},
    };
    for (const Cut& c : cuts) {
        Warnings().clear();
        const auto decoded = DecodeBytes<IDKType>(c.bytes);
        EXPECT_EQ(decoded.status, DataStatus::MISSING) << c.name;
        EXPECT_EQ(decoded.record->m_bodyPart, 5) << c.name;
        EXPECT_EQ(VectorOf(decoded.record->m_modelIds), (std::vector<int32_t>{7, 65536})) << c.name;
        EXPECT_TRUE(decoded.record->m_recolourFind.empty()) << c.name;
        EXPECT_TRUE(decoded.record->m_recolourSlots.empty()) << c.name;
        EXPECT_EQ(HeadsOf(*decoded.record), c.heads) << c.name;
        ASSERT_EQ(Warnings().size(), 1u) << c.name;
        EXPECT_NE(Warnings()[0].find(c.warning), std::string::npos) << c.name << ": " << Warnings()[0];
    }
}

TEST_F(IDKTypeTest, AModelListLongerThanTheBytesIsRefused)
{
    const auto decoded = DecodeBytes<IDKType>({1, 9, 2, 255, 0, 1, 0});
    EXPECT_EQ(decoded.status, DataStatus::MISSING);
    EXPECT_EQ(decoded.record->m_bodyPart, 9);
    EXPECT_TRUE(decoded.record->m_modelIds.empty());
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_NE(Warnings()[0].find("opcode 2 at byte 2 refused"), std::string::npos) << Warnings()[0];
}

} // namespace
