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

std::string DescribeIdk(const IDKType& r)
{
    std::ostringstream text;
    text << r.m_bodyPart << " " << r.m_notSelectable << ListText(r.m_modelIds) << ListText(r.m_headModelIds)
         << ListText(r.m_recolourFind) << ListText(r.m_recolourReplace) << ListText(r.m_recolourSlots)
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
    EXPECT_EQ(VectorOf(r.m_headModelIds), heads) << name;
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
         [](const IDKType& r) { EXPECT_EQ(VectorOf(r.m_headModelIds), (std::vector<int32_t>{-1, -1, 42, -1, -1})); }},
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
