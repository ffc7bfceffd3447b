#include "libs/game/kestrel5/config/EffectAnimType.h"

#include "libs/game/kestrel5/config/tests/ConfigWarningsTest.h"
#include "libs/game/kestrel5/config/tests/EngineRecordTesting.h"
#include "tests/support/content/EngineRecordWriter.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using zun::DataStatus;
using zun::game::EffectAnimType;
using zun::game::testing_config::DecodeBytes;
using zun::game::testing_config::ListText;
using zun::game::testing_config::VectorOf;
using zun::testcontent::Bytes;
using zun::testcontent::EffectAnimFields;
using zun::testcontent::EngineRecord;
using zun::testcontent::RecordWriter;
using zun::testcontent::Substitution;

class EffectAnimTypeTest : public zun::game::testing_config::ConfigWarningsTest {};

std::string DescribeEffectAnim(const EffectAnimType& r)
{
    std::ostringstream text;
    text << r.m_modelId << " " << r.m_animationId << " " << r.m_scaleHorizontal << " " << r.m_scaleVertical << " "
         << r.m_rotation << " " << r.m_flag10 << " " << r.m_mode << " " << r.m_modeValue << " " << r.m_flag46 << " "
         << r.m_ambient << ListText(r.m_recolourFind) << ListText(r.m_recolourReplace)
         << ListText(r.m_retextureFind) << ListText(r.m_retextureReplace);
    return text.str();
}

void ExpectList(const vmk::Array<uint16_t>& find, const vmk::Array<uint16_t>& replace,
                const std::optional<std::vector<Substitution>>& list, const std::string& name)
{
    std::vector<uint16_t> expectedFind;
    std::vector<uint16_t> expectedReplace;
    for (const Substitution& entry : list.value_or(std::vector<Substitution>{})) {
        expectedFind.push_back(entry.first);
        expectedReplace.push_back(entry.second);
    }
    EXPECT_EQ(VectorOf(find), expectedFind) << name;
    EXPECT_EQ(VectorOf(replace), expectedReplace) << name;
}

// What the record holds after decoding the writer's fields (unset: the
// record's default).
void ExpectHolds(const EffectAnimType& r, const EffectAnimFields& f, const std::string& name)
{
    EXPECT_EQ(r.m_modelId, f.modelId.value_or(-1)) << name;
    EXPECT_EQ(r.m_animationId, f.animationId.value_or(-1)) << name;
    EXPECT_EQ(r.m_scaleHorizontal, f.scaleHorizontal ? *f.scaleHorizontal / 128.0f : 1.0f) << name;
    EXPECT_EQ(r.m_scaleVertical, f.scaleVertical ? *f.scaleVertical / 128.0f : 1.0f) << name;
    EXPECT_EQ(r.m_rotation, f.rotationDegrees ? float(*f.rotationDegrees) * 0.017453292f : 0.0f) << name;
    EXPECT_EQ(r.m_ambient, f.ambient ? *f.ambient + 64 : 0) << name;
    EXPECT_EQ(r.m_flag10, f.flag10) << name;
    EXPECT_EQ(r.m_flag46, !f.clearFlag46) << name;
    // The last of 9, 15 and 16 in the stream (written in that order) wins.
    int32_t mode = 0;
    int32_t modeValue = 0;
    if (f.mode9) {
        mode = 3;
        modeValue = 8224;
    }
    if (f.modeValue15) {
        mode = 3;
        modeValue = *f.modeValue15;
    }
    if (f.modeValue16) {
        mode = 3;
        modeValue = *f.modeValue16;
    }
    EXPECT_EQ(r.m_mode, mode) << name;
    EXPECT_EQ(r.m_modeValue, modeValue) << name;
    ExpectList(r.m_recolourFind, r.m_recolourReplace, f.recolour, name + " recolour");
    ExpectList(r.m_retextureFind, r.m_retextureReplace, f.retexture, name + " retexture");
}

EffectAnimFields EveryEffectAnimField()
{
    EffectAnimFields f;
    f.modelId = 40000;
    f.animationId = -1;
    f.scaleHorizontal = 192;
    f.scaleVertical = 64;
    f.rotationDegrees = 359;
    f.ambient = -20;
    f.skipped8 = 0;
    f.mode9 = true;
    f.flag10 = true;
    f.modeValue15 = 0xFFFF;
    f.modeValue16 = -123456;
    f.recolour = std::vector<Substitution>{{1, 2}, {0xFFFF, 0}};
    f.retexture = std::vector<Substitution>{{7, 8}};
    f.skipped44 = 0;
    f.skipped45 = 0xABCD;
    f.clearFlag46 = true;
    return f;
}

TEST_F(EffectAnimTypeTest, RoundTripsOfNamedFields)
{
    struct Case {
        const char* name;
        EffectAnimFields fields;
    };
    EffectAnimFields modeFrom15;
    modeFrom15.mode9 = true;
    modeFrom15.modeValue15 = 77;
    EffectAnimFields emptyLists;
    emptyLists.recolour = std::vector<Substitution>{};
    emptyLists.retexture = std::vector<Substitution>{};
    EffectAnimFields longList;
    longList.recolour = std::vector<Substitution>(255, Substitution{0x1234, 0x5678});
    const Case cases[] = {
        {"no fields", EffectAnimFields{}},
        {"every field", EveryEffectAnimField()},
        {"opcode 15 after 9", modeFrom15},
        {"lists of 0", emptyLists},
        {"list of 255", longList},
    };
    for (const Case& c : cases) {
        const Bytes bytes = EngineRecord(c.fields);
        const auto decoded = DecodeBytes<EffectAnimType>(bytes);
        EXPECT_EQ(decoded.status, DataStatus::READY) << c.name;
        EXPECT_EQ(decoded.endPos, bytes.size()) << c.name;
        ExpectHolds(*decoded.record, c.fields, c.name);
        EXPECT_TRUE(Warnings().empty()) << c.name;
    }
}

// Bytes of the format itself, apart from the writer.
TEST_F(EffectAnimTypeTest, FormatBytes)
{
    struct Case {
        const char* name;
        Bytes bytes;
        uint64_t endPos;
        std::function<void(const EffectAnimType&)> check;
    };
    const Case cases[] = {
        {"scale 128 is 1", {4, 0, 128, 5, 0, 0, 0}, 7,
         [](const EffectAnimType& r) {
             EXPECT_EQ(r.m_scaleHorizontal, 1.0f);
             EXPECT_EQ(r.m_scaleVertical, 0.0f);
         }},
        {"scale 64 is 0.5", {4, 0, 64, 0}, 4, [](const EffectAnimType& r) { EXPECT_EQ(r.m_scaleHorizontal, 0.5f); }},
        // The single-precision product: one step above the float nearest
        // 1.5707963.
        {"90 degrees", {6, 0, 90, 0}, 4,
         [](const EffectAnimType& r) {
             EXPECT_FLOAT_EQ(r.m_rotation, 1.5707963f);
             EXPECT_EQ(std::bit_cast<uint32_t>(r.m_rotation), 0x3FC90FDBu);
         }},
        {"ambient 0xC0 is 0", {7, 0xC0, 0}, 3, [](const EffectAnimType& r) { EXPECT_EQ(r.m_ambient, 0); }},
        {"ambient 0x7F is 191", {7, 0x7F, 0}, 3, [](const EffectAnimType& r) { EXPECT_EQ(r.m_ambient, 191); }},
        {"model 0x7FFF is none", {1, 0x7F, 0xFF, 0}, 4, [](const EffectAnimType& r) { EXPECT_EQ(r.m_modelId, -1); }},
        {"model in four bytes", {1, 0x80, 0, 1, 0, 0}, 6,
         [](const EffectAnimType& r) { EXPECT_EQ(r.m_modelId, 256); }},
        {"opcode 16 after 9", {9, 16, 0xFF, 0xFF, 0xFF, 0xFE, 0}, 7,
         [](const EffectAnimType& r) {
             EXPECT_EQ(r.m_mode, 3);
             EXPECT_EQ(r.m_modeValue, -2);
         }},
        {"opcode 8 skips a 0 byte", {8, 0, 0}, 3, [](const EffectAnimType&) {}},
        {"opcodes 44 and 45 skip two bytes", {44, 0, 0, 45, 0, 0, 0}, 7, [](const EffectAnimType&) {}},
        {"unknown opcodes read nothing", {3, 11, 42, 47, 255, 0}, 6, [](const EffectAnimType&) {}},
    };
    for (const Case& c : cases) {
        const auto decoded = DecodeBytes<EffectAnimType>(c.bytes);
        EXPECT_EQ(decoded.status, DataStatus::READY) << c.name;
        EXPECT_EQ(decoded.endPos, c.endPos) << c.name;
        c.check(*decoded.record);
    }
}

TEST_F(EffectAnimTypeTest, RepeatedSubstitutionListsReplace)
{
    struct Case {
        const char* name;
        std::vector<size_t> lengths;
    };
    const Case cases[] = {
        {"up", {1, 3}},
        {"down", {3, 1}},
        {"to 0", {2, 0}},
    };
    for (const Case& c : cases) {
        RecordWriter writer;
        EffectAnimFields last;
        for (size_t length : c.lengths) {
            std::vector<Substitution> list;
            for (size_t i = 0; i < length; ++i) {
                list.push_back({uint16_t(length * 10 + i), uint16_t(i)});
            }
            last.recolour = list;
            last.retexture = list;
            Append(writer, last);
        }
        const auto decoded = DecodeBytes<EffectAnimType>(writer.Finish());
        EXPECT_EQ(decoded.status, DataStatus::READY) << c.name;
        ExpectHolds(*decoded.record, last, c.name);
    }
}

TEST_F(EffectAnimTypeTest, ACutAtEveryByteKeepsWholeOpcodesOnly)
{
    RecordWriter writer;
    Append(writer, EveryEffectAnimField());
    zun::game::testing_config::ExpectEveryCutKeepsWholeOpcodes<EffectAnimType>(writer, &DescribeEffectAnim, Warnings());
}

// Runs of fixed-operand opcodes with the extreme value of every form, a list
// between two runs, and the last opcodes of a buffer that a run leaves to the
// checked reads: the values are those of the format, and a cut inside a run
// names the opcode cut and where it starts.
TEST_F(EffectAnimTypeTest, RunsOfFixedOperandOpcodes)
{
    const Bytes bytes = {1,  0xFF, 0xFF, 0xFF, 0xFF, 2,  0x7F, 0xFF, 4,    0xFF, 0xFF, 5, 0, 0, 6, 0xFF, 0xFF,
                         7,  0x80, 8,    0xAA, 16,   0x80, 0,    0,    0,    40,   1, 0, 1, 0, 2, 44,   1,
                         2,  45,   3,    4,    10,   46,   3,    15,   0xFF, 0xFF, 7, 0x7F, 0};
    const auto decoded = DecodeBytes<EffectAnimType>(bytes);
    EXPECT_EQ(decoded.status, DataStatus::READY);
    EXPECT_EQ(decoded.endPos, bytes.size());
    const EffectAnimType& r = *decoded.record;
    EXPECT_EQ(r.m_modelId, 0x7FFFFFFF);
    EXPECT_EQ(r.m_animationId, -1);
    EXPECT_EQ(r.m_scaleHorizontal, 65535.0f / 128.0f);
    EXPECT_EQ(r.m_scaleVertical, 0.0f);
    EXPECT_EQ(r.m_rotation, 65535.0f * 0.017453292f);
    // The last opcode, 7, is within the last bytes and read by the checked
    // path; its earlier value was -128 + 64.
    EXPECT_EQ(r.m_ambient, 127 + 64);
    EXPECT_EQ(r.m_mode, 3);
    EXPECT_EQ(r.m_modeValue, 65535); // 15 after 16
    EXPECT_TRUE(r.m_flag10);
    EXPECT_FALSE(r.m_flag46);
    EXPECT_EQ(VectorOf(r.m_recolourFind), (std::vector<uint16_t>{1}));
    EXPECT_EQ(VectorOf(r.m_recolourReplace), (std::vector<uint16_t>{2}));
    EXPECT_TRUE(Warnings().empty());

    struct Cut {
        const char* name;
        Bytes bytes;
        int32_t modelId;
        int32_t modeValue;
        const char* warning;
    };
    const Cut cuts[] = {
        {"in a four-byte big smart", {2, 0, 1, 1, 0x80, 0, 0}, -1, 0, "opcode 1 at byte 3 runs past"},
        {"in a 32-bit value", {1, 0, 5, 16, 0x80, 0, 0}, 5, 0, "opcode 16 at byte 3 runs past"},
        {"in the last 16-bit value", {1, 0, 5, 4, 0, 64, 15, 0xFF}, 5, 0, "opcode 15 at byte 6 runs past"},
        {"after a whole value", {1, 0, 5, 16, 0x80, 0, 0, 0}, 5, INT32_MIN, "ends at byte 8"},
        {"after the last whole value", {1, 0, 5, 15, 0, 7}, 5, 7, "ends at byte 6"},
    };
    for (const Cut& c : cuts) {
        Warnings().clear();
        const auto cut = DecodeBytes<EffectAnimType>(c.bytes);
        EXPECT_EQ(cut.status, DataStatus::MISSING) << c.name;
        EXPECT_EQ(cut.record->m_modelId, c.modelId) << c.name;
        EXPECT_EQ(cut.record->m_animationId, c.bytes[0] == 2 ? 1 : -1) << c.name;
        EXPECT_EQ(cut.record->m_modeValue, c.modeValue) << c.name;
        ASSERT_EQ(Warnings().size(), 1u) << c.name;
        EXPECT_NE(Warnings()[0].find(c.warning), std::string::npos) << c.name << ": " << Warnings()[0];
    }
}

// A count that promises more pairs than the bytes left is refused, named by
// its opcode and byte; the fields before it stay, and a list that just fits
// is read.
TEST_F(EffectAnimTypeTest, ASubstitutionListLongerThanTheBytesIsRefused)
{
    const Bytes refused = {1, 0, 9, 2, 0, 8, 41, 2, 0, 1, 0, 2, 0, 3, 0};
    const auto decoded = DecodeBytes<EffectAnimType>(refused, 31);
    EXPECT_EQ(decoded.status, DataStatus::MISSING);
    EXPECT_EQ(decoded.record->m_modelId, 9);
    EXPECT_EQ(decoded.record->m_animationId, 8);
    EXPECT_TRUE(decoded.record->m_retextureFind.empty());
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_NE(Warnings()[0].find("record 31: opcode 41 at byte 6"), std::string::npos) << Warnings()[0];
    EXPECT_NE(Warnings()[0].find("longer than the bytes left"), std::string::npos) << Warnings()[0];

    Warnings().clear();
    // The list's last byte is the buffer's last: no terminating 0.
    const Bytes fits = {1, 0, 9, 41, 2, 0, 1, 0, 2, 0xFF, 0xFF, 0xFF, 0xFE};
    const auto whole = DecodeBytes<EffectAnimType>(fits, 31);
    EXPECT_EQ(whole.status, DataStatus::MISSING);
    EXPECT_EQ(VectorOf(whole.record->m_retextureFind), (std::vector<uint16_t>{1, 0xFFFF}));
    EXPECT_EQ(VectorOf(whole.record->m_retextureReplace), (std::vector<uint16_t>{2, 0xFFFE}));
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_NE(Warnings()[0].find("ends at byte 13 without"), std::string::npos) << Warnings()[0];
}

} // namespace
