#include "libs/game/kestrel5/config/BASType.h"

#include "libs/game/kestrel5/config/tests/ConfigWarningsTest.h"
#include "libs/game/kestrel5/config/tests/EngineRecordTesting.h"
#include "tests/support/content/EngineRecordWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

namespace {

using zun::DataStatus;
using zun::game::BASType;
using zun::game::testing_config::DecodeBytes;
using zun::game::testing_config::ListText;
using zun::game::testing_config::VectorOf;
using zun::testcontent::BasFields;
using zun::testcontent::BasWeightedEntry;
using zun::testcontent::Bytes;
using zun::testcontent::EngineRecord;
using zun::testcontent::RecordWriter;

class BASTypeTest : public zun::game::testing_config::ConfigWarningsTest {};

// The single big smart fields with the writer's field of the same opcode.
struct BigSmartPair {
    int32_t BASType::*member;
    std::optional<int32_t> BasFields::*field;
};
const BigSmartPair BIG_SMARTS[] = {
    {&BASType::m_value2, &BasFields::value2},   {&BASType::m_value3, &BasFields::value3},
    {&BASType::m_value4, &BasFields::value4},   {&BASType::m_value5, &BasFields::value5},
    {&BASType::m_value6, &BasFields::value6},   {&BASType::m_value7, &BasFields::value7},
    {&BASType::m_value8, &BasFields::value8},   {&BASType::m_value9, &BasFields::value9},
    {&BASType::m_value38, &BasFields::value38}, {&BASType::m_value39, &BasFields::value39},
    {&BASType::m_value40, &BasFields::value40}, {&BASType::m_value41, &BasFields::value41},
    {&BASType::m_value42, &BasFields::value42}, {&BASType::m_value43, &BasFields::value43},
    {&BASType::m_value44, &BasFields::value44}, {&BASType::m_value46, &BasFields::value46},
    {&BASType::m_value47, &BasFields::value47}, {&BASType::m_value48, &BasFields::value48},
    {&BASType::m_value49, &BasFields::value49}, {&BASType::m_value50, &BasFields::value50},
    {&BASType::m_value51, &BasFields::value51},
};

std::string DescribeBas(const BASType& r)
{
    std::ostringstream text;
    text << r.m_value1a << " " << r.m_value1b;
    for (const BigSmartPair& pair : BIG_SMARTS) {
        text << " " << r.*pair.member;
    }
    text << " | " << r.m_value26a << " " << r.m_value26b << " " << r.m_value54a << " " << r.m_value54b << " "
         << r.m_value45 << " " << r.m_flag53 << " | " << ListText(r.m_weightedIds) << ListText(r.m_weights);
    for (const auto& list : r.m_weightedLists) {
        text << ListText(list);
    }
    text << " total " << r.m_totalWeight;
    return text.str();
}

// What the record holds after decoding the writer's fields, from the
// format's rules (unset: the record's default).
void ExpectHolds(const BASType& r, const BasFields& f, const std::string& name)
{
    EXPECT_EQ(r.m_value1a, f.value1a.value_or(-1)) << name;
    EXPECT_EQ(r.m_value1b, f.value1b.value_or(-1)) << name;
    for (const BigSmartPair& pair : BIG_SMARTS) {
        EXPECT_EQ(r.*pair.member, (f.*pair.field).value_or(-1)) << name;
    }
    EXPECT_EQ(r.m_value26a, f.value26a.value_or(0) * 4) << name;
    EXPECT_EQ(r.m_value26b, f.value26b.value_or(0) * 4) << name;
    EXPECT_EQ(r.m_value54a, f.value54a.value_or(0) * 4) << name;
    EXPECT_EQ(r.m_value54b, f.value54b.value_or(0) * 4) << name;
    EXPECT_EQ(r.m_value45, f.value45.value_or(0)) << name;
    EXPECT_EQ(r.m_flag53, !f.clearFlag53) << name;
    const std::vector<BasWeightedEntry> entries = f.weighted.value_or(std::vector<BasWeightedEntry>{});
    ASSERT_EQ(r.m_weightedIds.size(), entries.size()) << name;
    ASSERT_EQ(r.m_weights.size(), entries.size()) << name;
    ASSERT_EQ(r.m_weightedLists.size(), entries.size()) << name;
    int32_t total = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(r.m_weightedIds[i], entries[i].id) << name << " entry " << i;
        EXPECT_EQ(r.m_weights[i], entries[i].weight) << name << " entry " << i;
        const std::vector<int32_t> values(entries[i].values.begin(), entries[i].values.end());
        EXPECT_EQ(VectorOf(r.m_weightedLists[i]), values) << name << " entry " << i;
        total += entries[i].weight;
    }
    EXPECT_EQ(r.m_totalWeight, total) << name;
}

BasFields EveryBasField()
{
    BasFields f;
    f.value1a = 70000;
    f.value1b = -1;
    int32_t next = 1;
    for (const BigSmartPair& pair : BIG_SMARTS) {
        f.*pair.field = next;
        next = (next * 3 + 1) % 100000;
    }
    f.value7 = 32767; // four bytes: the two-byte pattern is -1
    f.value26a = 3;
    f.value26b = 255;
    f.value54a = 1;
    f.value54b = 2;
    f.value45 = 0xFFFE;
    f.skipped27 = Bytes{1, 2, 3, 4};
    f.skipped28 = Bytes{9, 9, 9};
    f.skippedFixed = {{29, {1}},    {30, {1, 2}},    {31, {1}},
                      {32, {1, 2}}, {33, {1, 2}},    {34, {0}},
                      {35, {0, 0}}, {36, {0xFF, 0}}, {37, {0}},
                      {55, {5, 5, 5}}, {56, {0, 1, 2, 3, 4, 5, 6}}};
    f.weighted = std::vector<BasWeightedEntry>{{5, 10, {1, 2}}, {-1, 0, {}}, {40000, 255, {7}}};
    f.clearFlag53 = true;
    return f;
}

TEST_F(BASTypeTest, RoundTripsOfNamedFields)
{
    struct Case {
        const char* name;
        BasFields fields;
    };
    BasFields onlySecondOfOpcode1;
    onlySecondOfOpcode1.value1b = 9;
    BasFields emptyWeightedList;
    emptyWeightedList.weighted = std::vector<BasWeightedEntry>{};
    BasFields skipsOnly;
    skipsOnly.skipped27 = Bytes{};
    skipsOnly.skipped28 = Bytes(255, 0x34);
    skipsOnly.skippedFixed = {{56, {0, 0, 0, 0, 0, 0, 0}}};
    const Case cases[] = {
        {"no fields", BasFields{}},
        {"every field", EveryBasField()},
        {"opcode 1 with one value", onlySecondOfOpcode1},
        {"weighted list of 0", emptyWeightedList},
        {"skipped fields only", skipsOnly},
    };
    for (const Case& c : cases) {
        const Bytes bytes = EngineRecord(c.fields);
        const auto decoded = DecodeBytes<BASType>(bytes);
        EXPECT_EQ(decoded.status, DataStatus::READY) << c.name;
        EXPECT_EQ(decoded.endPos, bytes.size()) << c.name;
        ExpectHolds(*decoded.record, c.fields, c.name);
        EXPECT_TRUE(Warnings().empty()) << c.name;
    }
}

// Bytes of the format itself, apart from the writer.
TEST_F(BASTypeTest, FormatBytes)
{
    struct Case {
        const char* name;
        Bytes bytes;
        uint64_t endPos;
        std::function<void(const BASType&)> check;
    };
    const Case cases[] = {
        {"opcode 1 with 0x7fff twice", {1, 0x7F, 0xFF, 0x7F, 0xFF, 0}, 6,
         [](const BASType& r) {
             EXPECT_EQ(r.m_value1a, -1);
             EXPECT_EQ(r.m_value1b, -1);
         }},
        {"opcode 26 scales by 4", {26, 3, 255, 0}, 4,
         [](const BASType& r) {
             EXPECT_EQ(r.m_value26a, 12);
             EXPECT_EQ(r.m_value26b, 1020);
         }},
        {"opcode 27 with 2 skips four bytes", {27, 2, 1, 0, 1, 0, 0}, 7, [](const BASType&) {}},
        {"opcode 27 with 0 reads its count byte only", {27, 0, 0}, 3, [](const BASType&) {}},
        {"opcodes 10 to 25 and 57 up read nothing", {10, 25, 57, 200, 255, 0}, 6, [](const BASType&) {}},
        {"opcode 52 sums its weights", {52, 3, 0, 1, 5, 0, 0, 2, 0, 2, 8, 9, 0x80, 0, 0, 3, 7, 0, 0}, 19,
         [](const BASType& r) {
             EXPECT_EQ(VectorOf(r.m_weightedIds), (std::vector<int32_t>{1, 2, 3}));
             EXPECT_EQ(VectorOf(r.m_weights), (std::vector<int32_t>{5, 0, 7}));
             EXPECT_EQ(VectorOf(r.m_weightedLists[1]), (std::vector<int32_t>{8, 9}));
             EXPECT_EQ(r.m_totalWeight, 12);
         }},
        {"opcode 45 is unsigned", {45, 0xFF, 0xFE, 0}, 4, [](const BASType& r) { EXPECT_EQ(r.m_value45, 65534); }},
        {"opcode 53 lowers the flag", {53, 0}, 2, [](const BASType& r) { EXPECT_FALSE(r.m_flag53); }},
    };
    for (const Case& c : cases) {
        const auto decoded = DecodeBytes<BASType>(c.bytes);
        EXPECT_EQ(decoded.status, DataStatus::READY) << c.name;
        EXPECT_EQ(decoded.endPos, c.endPos) << c.name;
        c.check(*decoded.record);
    }
}

// A weighted list given again replaces the one before, whether longer,
// shorter or empty, and the total is the sum of the weights kept.
TEST_F(BASTypeTest, RepeatedWeightedListsReplace)
{
    auto listOf = [](std::vector<uint8_t> weights) {
        std::vector<BasWeightedEntry> entries;
        for (size_t i = 0; i < weights.size(); ++i) {
            entries.push_back({int32_t(100 + i), weights[i], std::vector<uint8_t>(i, uint8_t(i))});
        }
        return entries;
    };
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> lists;
    };
    const Case cases[] = {
        {"up", {{1, 2}, {3, 4, 5}}},
        {"down", {{3, 4, 5}, {6}}},
        {"to 0", {{3, 4}, {}}},
        {"0, then some", {{}, {9, 9}}},
    };
    for (const Case& c : cases) {
        RecordWriter writer;
        BasFields last;
        for (const auto& weights : c.lists) {
            last.weighted = listOf(weights);
            Append(writer, last);
        }
        const auto decoded = DecodeBytes<BASType>(writer.Finish());
        EXPECT_EQ(decoded.status, DataStatus::READY) << c.name;
        ExpectHolds(*decoded.record, last, c.name);
    }
}

TEST_F(BASTypeTest, ACutAtEveryByteKeepsWholeOpcodesOnly)
{
    RecordWriter writer;
    Append(writer, EveryBasField());
    zun::game::testing_config::ExpectEveryCutKeepsWholeOpcodes<BASType>(writer, &DescribeBas, Warnings());
}

// A count that promises more entries than the bytes left is refused before
// anything is allocated; what decoded before stays.
TEST_F(BASTypeTest, AWeightedListLongerThanTheBytesIsRefused)
{
    const Bytes bytes = {2, 0, 4, 52, 200, 0, 1, 5, 0};
    const auto decoded = DecodeBytes<BASType>(bytes, 31);
    EXPECT_EQ(decoded.status, DataStatus::MISSING);
    EXPECT_EQ(decoded.record->m_value2, 4);
    EXPECT_TRUE(decoded.record->m_weightedIds.empty());
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_NE(Warnings()[0].find("record 31: opcode 52 at byte 3"), std::string::npos) << Warnings()[0];
    EXPECT_NE(Warnings()[0].find("longer than the bytes left"), std::string::npos) << Warnings()[0];
}

// Consecutive big smart opcodes of both widths, up to the last bytes of the
// buffer, and a cut inside such a run: the warning names the opcode that was
// cut and where it starts, as for any other opcode.
TEST_F(BASTypeTest, RunsOfBigSmartOpcodes)
{
    {
        const Bytes bytes = {2, 0x00, 0x05, 3, 0x80, 0x01, 0x00, 0x07, 4, 0x7F, 0xFF, 38, 0xFF, 0xFF, 0xFF, 0xFF,
                             39, 0x00, 0x00, 26, 1, 2, 40, 0x7F, 0xFE, 41, 0x80, 0x00, 0x80, 0x00, 0};
        const auto decoded = DecodeBytes<BASType>(bytes);
        EXPECT_EQ(decoded.status, DataStatus::READY);
        EXPECT_EQ(decoded.endPos, bytes.size());
        const BASType& r = *decoded.record;
        EXPECT_EQ(r.m_value2, 5);
        EXPECT_EQ(r.m_value3, 0x10007);
        EXPECT_EQ(r.m_value4, -1);
        EXPECT_EQ(r.m_value38, 0x7FFFFFFF);
        EXPECT_EQ(r.m_value39, 0);
        EXPECT_EQ(r.m_value26a, 4);
        EXPECT_EQ(r.m_value40, 0x7FFE);
        EXPECT_EQ(r.m_value41, 0x8000);
        EXPECT_TRUE(Warnings().empty());
    }
    struct Cut {
        const char* name;
        Bytes bytes;
        const char* warning;
    };
    const Cut cuts[] = {
        {"in a two-byte value", {2, 0x00, 0x05, 3, 0x80, 0x00, 0x00, 0x07, 4, 0x00}, "opcode 4 at byte 8"},
        {"in a four-byte value", {2, 0x00, 0x05, 3, 0x80, 0x00, 0x00}, "opcode 3 at byte 3"},
        {"after a whole value", {2, 0x00, 0x05, 3, 0x80, 0x00, 0x00, 0x07}, "ends at byte 8"},
    };
    for (const Cut& c : cuts) {
        Warnings().clear();
        const auto decoded = DecodeBytes<BASType>(c.bytes, 7);
        EXPECT_EQ(decoded.status, DataStatus::MISSING) << c.name;
        EXPECT_EQ(decoded.record->m_value2, 5) << c.name;
        EXPECT_EQ(decoded.record->m_value4, -1) << c.name;
        ASSERT_EQ(Warnings().size(), 1u) << c.name;
        EXPECT_NE(Warnings()[0].find(c.warning), std::string::npos) << c.name << ": " << Warnings()[0];
    }
}

// Whole opcodes are read from the raw bytes while their operands (a big
// smart counts four bytes) are in the packet, and through the checked reads
// nearer its end. Each one-opcode record, with operands of every width and
// pattern, decodes the same alone in its packet as followed by more
// opcodes: it stops at its 0, what follows changes nothing, and a big smart
// read near the end (checked) matches the same read far from it (raw).
TEST_F(BASTypeTest, RawAndCheckedReadsAgree)
{
    const Bytes patterns[] = {
        {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x7F, 0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F, 0xFF},
        {0x80, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x01}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
        {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}, {0x7F, 0xFE, 0x80, 0x00, 0x80, 0x00, 0x02, 0x00},
    };
    // Opcode 2 with a value and more of the record's opcodes: read on, they
    // would show in the fields and the end position.
    const Bytes tail = {2, 0x12, 0x34, 26, 9, 9, 45, 1, 1, 3, 0x80, 0, 0, 1, 52, 1, 0, 5, 1, 0, 53, 0};
    int compared = 0;
    for (int opcode = 1; opcode < 256; ++opcode) {
        for (const Bytes& pattern : patterns) {
            for (size_t operandBytes = 0; operandBytes <= pattern.size(); ++operandBytes) {
                Bytes alone = {uint8_t(opcode)};
                alone.insert(alone.end(), pattern.begin(), pattern.begin() + operandBytes);
                alone.push_back(0);
                const std::string name = "opcode " + std::to_string(opcode) + ", " + std::to_string(operandBytes) +
                                         " operand bytes of pattern " + std::to_string(&pattern - patterns);
                Warnings().clear();
                const auto checked = DecodeBytes<BASType>(alone);
                if (checked.status != DataStatus::READY) {
                    continue; // cut short alone: the tail would be read as its operands
                }
                Bytes followed = alone;
                followed.insert(followed.end(), tail.begin(), tail.end());
                const auto raw = DecodeBytes<BASType>(followed);
                EXPECT_EQ(raw.status, DataStatus::READY) << name;
                EXPECT_EQ(raw.endPos, checked.endPos) << name;
                EXPECT_EQ(DescribeBas(*raw.record), DescribeBas(*checked.record)) << name;
                EXPECT_TRUE(Warnings().empty()) << name;
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 255 * 6); // every opcode with its whole operands at least
}

// Weighted lists whose entries cross from the raw reads to the checked ones
// near the end of the packet: ids of both widths, values up to the last
// byte, and the same list with the record's end far away.
TEST_F(BASTypeTest, WeightedListsUpToThePacketsEnd)
{
    const std::vector<BasWeightedEntry> lists[] = {
        {{70000, 1, {}}, {5, 2, {}}, {-1, 3, {}}},
        {{5, 2, {1, 2, 3, 4, 5, 6, 7}}, {70000, 255, {9}}},
        {{0x7FFFFFFF, 255, {}}, {32767, 254, {255}}, {0, 0, {0, 0}}, {40000, 1, {1}}},
        {{1, 1, std::vector<uint8_t>(255, 0xAB)}},
    };
    for (const auto& list : lists) {
        const std::string name = "list of " + std::to_string(list.size());
        BasFields f;
        f.weighted = list;
        const Bytes alone = EngineRecord(f);
        Bytes followed = alone;
        followed.insert(followed.end(), 16, 2);
        const Bytes* const packets[] = {&alone, &followed};
        for (const Bytes* bytes : packets) {
            const auto decoded = DecodeBytes<BASType>(*bytes);
            EXPECT_EQ(decoded.status, DataStatus::READY) << name;
            EXPECT_EQ(decoded.endPos, alone.size()) << name;
            ExpectHolds(*decoded.record, f, name);
        }
        RecordWriter writer;
        Append(writer, f);
        zun::game::testing_config::ExpectEveryCutKeepsWholeOpcodes<BASType>(writer, &DescribeBas, Warnings());
    }
}

} // namespace
