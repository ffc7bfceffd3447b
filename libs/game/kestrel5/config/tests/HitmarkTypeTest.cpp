#include "libs/game/kestrel5/config/HitmarkType.h"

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
using zun::game::HitmarkType;
using zun::game::testing_config::DecodeBytes;
using zun::game::testing_config::ListText;
using zun::game::testing_config::VectorOf;
using zun::testcontent::Bytes;
using zun::testcontent::EngineRecord;
using zun::testcontent::HitmarkFields;
using zun::testcontent::HitmarkTransform;
using zun::testcontent::RecordWriter;

class HitmarkTypeTest : public zun::game::testing_config::ConfigWarningsTest {};

std::string DescribeHitmark(const HitmarkType& r)
{
    std::ostringstream text;
    text << r.m_hasTextColour << " " << r.m_fontId << " " << r.m_textColour << " " << r.m_duration << " "
         << r.m_iconSpriteId << " " << r.m_middleSpriteId << " " << r.m_leftSpriteId << " " << r.m_rightSpriteId
         << " " << r.m_scrollX << " " << r.m_scrollY << " " << r.m_fadeStart << " '" << r.m_textFormat << "' "
         << r.m_value12 << " " << r.m_textOffsetY << " " << r.m_pair16First << " " << r.m_pair16Second << " "
         << r.m_multiVar << " " << r.m_multiVarBit << ListText(r.m_multiIds) << " " << r.m_value19 << " "
         << r.m_value20;
    return text.str();
}

// What the record holds after decoding the writer's fields (unset: the
// record's default).
void ExpectHolds(const HitmarkType& r, const HitmarkFields& f, const std::string& name)
{
    EXPECT_EQ(r.m_fontId, f.fontId.value_or(-1)) << name;
    EXPECT_EQ(r.m_hasTextColour, f.textColour.has_value()) << name;
    EXPECT_EQ(r.m_textColour, int32_t(f.textColour.value_or(0))) << name;
    EXPECT_EQ(r.m_iconSpriteId, f.iconSpriteId.value_or(-1)) << name;
    EXPECT_EQ(r.m_leftSpriteId, f.leftSpriteId.value_or(-1)) << name;
    EXPECT_EQ(r.m_middleSpriteId, f.middleSpriteId.value_or(-1)) << name;
    EXPECT_EQ(r.m_rightSpriteId, f.rightSpriteId.value_or(-1)) << name;
    EXPECT_EQ(r.m_scrollX, f.scrollX.value_or(0)) << name;
    EXPECT_EQ(std::string(r.m_textFormat), f.textFormat.value_or("")) << name;
    EXPECT_EQ(r.m_duration, f.duration.value_or(0)) << name;
    EXPECT_EQ(r.m_scrollY, f.scrollY.value_or(0)) << name;
    // Opcode 14 comes after 11 in the stream.
    EXPECT_EQ(r.m_fadeStart, f.fadeStart ? int32_t(*f.fadeStart) : (f.fadeStartZero ? 0 : -1)) << name;
    EXPECT_EQ(r.m_value12, f.value12.value_or(0)) << name;
    EXPECT_EQ(r.m_textOffsetY, f.textOffsetY.value_or(0)) << name;
    EXPECT_EQ(r.m_pair16First, f.pair16 ? f.pair16->first : 0) << name;
    EXPECT_EQ(r.m_pair16Second, f.pair16 ? f.pair16->second : 0) << name;
    EXPECT_EQ(r.m_value19, f.value19.value_or(0)) << name;
    EXPECT_EQ(r.m_value20, f.value20.value_or(0)) << name;
    if (f.transform) {
        EXPECT_EQ(r.m_multiVarBit, f.transform->varBit) << name;
        EXPECT_EQ(r.m_multiVar, f.transform->var) << name;
        std::vector<int32_t> ids = f.transform->ids;
        ids.push_back(f.transform->fallback.value_or(-1));
        EXPECT_EQ(VectorOf(r.m_multiIds), ids) << name;
    } else {
        EXPECT_EQ(r.m_multiVarBit, -1) << name;
        EXPECT_EQ(r.m_multiVar, -1) << name;
        EXPECT_TRUE(r.m_multiIds.empty()) << name;
    }
}

HitmarkFields EveryHitmarkField()
{
    HitmarkFields f;
    f.fontId = 495;
    f.textColour = 0xFFFFFF;
    f.iconSpriteId = 32767;
    f.leftSpriteId = -1;
    f.middleSpriteId = 0;
    f.rightSpriteId = 1234567;
    f.scrollX = -32768;
    f.textFormat = "<%1> hit \xE2\x82\xAC caf\xC3\xA9";
    f.duration = 65535;
    f.scrollY = 32767;
    f.fadeStartZero = true;
    f.value12 = 200;
    f.textOffsetY = -5;
    f.fadeStart = 30;
    f.pair16 = std::pair<int16_t, int16_t>{-1, 2};
    f.transform = HitmarkTransform{12, -1, 99, {1, -1, 3}};
    f.value19 = -7;
    f.value20 = 8;
    return f;
}

TEST_F(HitmarkTypeTest, RoundTripsOfNamedFields)
{
    struct Case {
        const char* name;
        HitmarkFields fields;
    };
    HitmarkFields fadeZero;
    fadeZero.fadeStartZero = true;
    HitmarkFields transform17;
    transform17.transform = HitmarkTransform{-1, 5, std::nullopt, {10, -1}};
    HitmarkFields longTransform;
    longTransform.transform = HitmarkTransform{0, 1, 2, std::vector<int32_t>(256, 4)};
    HitmarkFields emptyText;
    emptyText.textFormat = "";
    const Case cases[] = {
        {"no fields", HitmarkFields{}},
        {"every field", EveryHitmarkField()},
        {"opcode 11 alone", fadeZero},
        {"transform 17", transform17},
        {"transform of 256 ids", longTransform},
        {"empty text", emptyText},
    };
    for (const Case& c : cases) {
        const Bytes bytes = EngineRecord(c.fields);
        const auto decoded = DecodeBytes<HitmarkType>(bytes);
        EXPECT_EQ(decoded.status, DataStatus::READY) << c.name;
        EXPECT_EQ(decoded.endPos, bytes.size()) << c.name;
        ExpectHolds(*decoded.record, c.fields, c.name);
        EXPECT_TRUE(Warnings().empty()) << c.name;
    }
}

// Bytes of the format itself, apart from the writer.
TEST_F(HitmarkTypeTest, FormatBytes)
{
    struct Case {
        const char* name;
        Bytes bytes;
        uint64_t endPos;
        std::function<void(const HitmarkType&)> check;
    };
    const Case cases[] = {
        {"24-bit colour", {2, 0, 1, 2, 0}, 5,
         [](const HitmarkType& r) {
             EXPECT_EQ(r.m_textColour, 258);
             EXPECT_TRUE(r.m_hasTextColour);
         }},
        {"FF F6 signed and unsigned", {7, 0xFF, 0xF6, 9, 0xFF, 0xF6, 0}, 7,
         [](const HitmarkType& r) {
             EXPECT_EQ(r.m_scrollX, -10);
             EXPECT_EQ(r.m_duration, 65526);
         }},
        {"opcode 17", {17, 0xFF, 0xFF, 0, 5, 1, 0, 10, 0xFF, 0xFF, 0}, 11,
         [](const HitmarkType& r) {
             EXPECT_EQ(r.m_multiVarBit, -1);
             EXPECT_EQ(r.m_multiVar, 5);
             EXPECT_EQ(VectorOf(r.m_multiIds), (std::vector<int32_t>{10, -1, -1}));
         }},
        {"opcode 18 with n 0", {18, 0, 1, 0, 2, 0, 3, 0, 0, 4, 0}, 11,
         [](const HitmarkType& r) { EXPECT_EQ(VectorOf(r.m_multiIds), (std::vector<int32_t>{4, 3})); }},
        // The text's first byte is not 0: that byte is all opcode 8 reads,
        // and the next (14, with its operand) is the next opcode.
        {"text without its leading 0", {8, 1, 14, 0, 9, 0}, 6,
         [](const HitmarkType& r) {
             EXPECT_EQ(r.m_textFormat, "");
             EXPECT_EQ(r.m_fadeStart, 9);
         }},
        {"code page text", {8, 0, 'a', 0x80, 0xE9, 0x81, 0, 0}, 8,
         [](const HitmarkType& r) { EXPECT_EQ(r.m_textFormat, "a\xE2\x82\xAC\xC3\xA9"); }},
        // The same two inside a run of opcodes, which goes on after them.
        {"code page text in a run", {1, 0, 5, 8, 0, 'a', 0xE9, 0, 9, 0, 7, 0}, 12,
         [](const HitmarkType& r) {
             EXPECT_EQ(r.m_textFormat, "a\xC3\xA9");
             EXPECT_EQ(r.m_fontId, 5);
             EXPECT_EQ(r.m_duration, 7);
         }},
        {"text without its leading 0 in a run", {1, 0, 5, 8, 0x41, 14, 0, 9, 0}, 9,
         [](const HitmarkType& r) {
             EXPECT_EQ(r.m_textFormat, "");
             EXPECT_EQ(r.m_fadeStart, 9);
         }},
        {"opcode 15 reads nothing", {15, 0}, 2, [](const HitmarkType&) {}},
        {"unknown opcodes read nothing", {15, 21, 255, 0}, 4, [](const HitmarkType&) {}},
    };
    for (const Case& c : cases) {
        const auto decoded = DecodeBytes<HitmarkType>(c.bytes);
        EXPECT_EQ(decoded.status, DataStatus::READY) << c.name;
        EXPECT_EQ(decoded.endPos, c.endPos) << c.name;
        c.check(*decoded.record);
    }
}

TEST_F(HitmarkTypeTest, RepeatedTransformListsReplace)
{
    struct Case {
        const char* name;
        std::vector<size_t> lengths; // ids before the fallback, at least 1
    };
    const Case cases[] = {
        {"up", {1, 4}},
        {"down", {4, 1}},
        {"17 after 18", {3, 2}},
    };
    for (const Case& c : cases) {
        RecordWriter writer;
        HitmarkFields last;
        for (size_t i = 0; i < c.lengths.size(); ++i) {
            HitmarkTransform transform{int32_t(i), int32_t(i + 1), std::nullopt,
                                       std::vector<int32_t>(c.lengths[i], int32_t(i * 100))};
            if (i % 2 == 0) {
                transform.fallback = 77;
            }
            last.transform = transform;
            Append(writer, last);
        }
        const auto decoded = DecodeBytes<HitmarkType>(writer.Finish());
        EXPECT_EQ(decoded.status, DataStatus::READY) << c.name;
        ExpectHolds(*decoded.record, last, c.name);
    }
}

TEST_F(HitmarkTypeTest, ACutAtEveryByteKeepsWholeOpcodesOnly)
{
    RecordWriter writer;
    Append(writer, EveryHitmarkField());
    zun::game::testing_config::ExpectEveryCutKeepsWholeOpcodes<HitmarkType>(writer, &DescribeHitmark, Warnings());
}

// Runs of fixed-operand opcodes with the extreme value of every form, broken
// by the text and the transform list, up to the last bytes of the buffer
// (read by the checked path): the values are those of the format.
TEST_F(HitmarkTypeTest, RunsOfFixedOperandOpcodes)
{
    const Bytes bytes = {1,    0xFF, 0xFF, 0xFF, 0xFF, 2,    0xFF, 0xFF, 0xFF, 3,    0x7F, 0xFF, 4,    0x80, 0,
                         0,    0,    5,    0,    0,    6,    0x7F, 0xFE, 7,    0x80, 0,    8,    0,    'a',  'b',
                         0,    9,    0xFF, 0xFF, 10,   0x7F, 0xFF, 11,   12,   0xFF, 13,   0xFF, 0xFF, 17,   0xFF,
                         0xFF, 0,    0,    0,    0xFF, 0xFF, 16,   0x80, 0,    0x7F, 0xFF, 19,   0x80, 1,    15,
                         20,   0,    1,    14,   0xFF, 0xFE, 0};
    const auto decoded = DecodeBytes<HitmarkType>(bytes);
    EXPECT_EQ(decoded.status, DataStatus::READY);
    EXPECT_EQ(decoded.endPos, bytes.size());
    const HitmarkType& r = *decoded.record;
    EXPECT_EQ(r.m_fontId, 0x7FFFFFFF);
    EXPECT_EQ(r.m_textColour, 0xFFFFFF);
    EXPECT_TRUE(r.m_hasTextColour);
    EXPECT_EQ(r.m_iconSpriteId, -1);
    EXPECT_EQ(r.m_leftSpriteId, 0);
    EXPECT_EQ(r.m_middleSpriteId, 0);
    EXPECT_EQ(r.m_rightSpriteId, 0x7FFE);
    EXPECT_EQ(r.m_scrollX, -32768);
    EXPECT_EQ(r.m_textFormat, "ab");
    EXPECT_EQ(r.m_duration, 65535);
    EXPECT_EQ(r.m_scrollY, 32767);
    EXPECT_EQ(r.m_value12, 255);
    EXPECT_EQ(r.m_textOffsetY, -1);
    EXPECT_EQ(r.m_multiVarBit, -1);
    EXPECT_EQ(r.m_multiVar, 0);
    EXPECT_EQ(VectorOf(r.m_multiIds), (std::vector<int32_t>{-1, -1}));
    EXPECT_EQ(r.m_pair16First, -32768);
    EXPECT_EQ(r.m_pair16Second, 32767);
    EXPECT_EQ(r.m_value19, -32767);
    EXPECT_EQ(r.m_value20, 1);
    EXPECT_EQ(r.m_fadeStart, 65534); // 14 after 11, read by the checked path
    EXPECT_TRUE(Warnings().empty());
}

// Cuts inside runs and inside the opcodes that break them: nothing of the
// opcode cut is stored, and the warning names it and where it starts.
TEST_F(HitmarkTypeTest, CutsInsideRuns)
{
    struct Cut {
        const char* name;
        Bytes bytes;
        const char* warning;
        std::function<void(const HitmarkType&)> check;
    };
    const Cut cuts[] = {
        {"in a 24-bit value", {1, 0, 5, 9, 0, 6, 2, 0xFF, 0xFF}, "opcode 2 at byte 6 runs past",
         [](const HitmarkType& r) {
             EXPECT_EQ(r.m_duration, 6);
             EXPECT_FALSE(r.m_hasTextColour);
             EXPECT_EQ(r.m_textColour, 0);
         }},
        {"in the pair", {1, 0, 5, 16, 0x80, 0, 0x7F}, "opcode 16 at byte 3 runs past",
         [](const HitmarkType& r) { EXPECT_EQ(r.m_pair16First, 0); }},
        {"a text without its terminator", {1, 0, 5, 8, 0, 'a', 'b', 'c', 'd', 'e', 'f'},
         "opcode 8 at byte 3 runs past", [](const HitmarkType& r) { EXPECT_EQ(r.m_textFormat, ""); }},
        {"a second text without its terminator", {8, 0, 'o', 'k', 0, 1, 0, 5, 8, 0, 'a', 'b', 'c', 'd'},
         "opcode 8 at byte 8 runs past", [](const HitmarkType& r) { EXPECT_EQ(r.m_textFormat, "ok"); }},
        {"in a transform's header", {1, 0, 5, 18, 0, 1, 0, 2, 0}, "opcode 18 at byte 3 runs past",
         [](const HitmarkType& r) {
             EXPECT_EQ(r.m_multiVar, -1);
             EXPECT_TRUE(r.m_multiIds.empty());
         }},
        {"after a transform", {17, 0, 1, 0, 2, 1, 0, 3, 0, 4, 9, 0, 7}, "ends at byte 13",
         [](const HitmarkType& r) {
             EXPECT_EQ(VectorOf(r.m_multiIds), (std::vector<int32_t>{3, 4, -1}));
             EXPECT_EQ(r.m_duration, 7);
         }},
    };
    for (const Cut& c : cuts) {
        Warnings().clear();
        const auto decoded = DecodeBytes<HitmarkType>(c.bytes);
        EXPECT_EQ(decoded.status, DataStatus::MISSING) << c.name;
        EXPECT_EQ(decoded.endPos, c.bytes.size()) << c.name;
        if (c.bytes[0] == 1) {
            EXPECT_EQ(decoded.record->m_fontId, 5) << c.name;
        }
        c.check(*decoded.record);
        ASSERT_EQ(Warnings().size(), 1u) << c.name;
        EXPECT_NE(Warnings()[0].find(c.warning), std::string::npos) << c.name << ": " << Warnings()[0];
    }
}

// A count that promises more ids than the bytes left is refused, named by
// its opcode and byte; the fields before it stay, and a list that just fits
// is read.
TEST_F(HitmarkTypeTest, ATransformListLongerThanTheBytesIsRefused)
{
    const Bytes refused = {1, 0, 9, 9, 0, 8, 17, 0, 1, 0, 2, 2, 0, 3, 0, 4, 0};
    const auto decoded = DecodeBytes<HitmarkType>(refused, 31);
    EXPECT_EQ(decoded.status, DataStatus::MISSING);
    EXPECT_EQ(decoded.record->m_fontId, 9);
    EXPECT_EQ(decoded.record->m_duration, 8);
    EXPECT_EQ(decoded.record->m_multiVar, -1);
    EXPECT_TRUE(decoded.record->m_multiIds.empty());
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_NE(Warnings()[0].find("record 31: opcode 17 at byte 6"), std::string::npos) << Warnings()[0];
    EXPECT_NE(Warnings()[0].find("longer than the bytes left"), std::string::npos) << Warnings()[0];

    Warnings().clear();
    // The list's last byte is the buffer's last: no terminating 0.
    const Bytes fits = {18, 0, 1, 0, 2, 0xFF, 0xFE, 1, 0xFF, 0xFF, 0xFF, 0xFE};
    const auto whole = DecodeBytes<HitmarkType>(fits, 31);
    EXPECT_EQ(whole.status, DataStatus::MISSING);
    EXPECT_EQ(VectorOf(whole.record->m_multiIds), (std::vector<int32_t>{-1, 0xFFFE, 0xFFFE}));
    EXPECT_EQ(whole.record->m_multiVarBit, 1);
    EXPECT_EQ(whole.record->m_multiVar, 2);
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_NE(Warnings()[0].find("ends at byte 12 without"), std::string::npos) << Warnings()[0];
}

} // namespace
