#include "libs/game/kestrel5/config/seqtype/SeqGroupType.h"

#include "libs/game/kestrel5/config/tests/ConfigWarningsTest.h"
#include "libs/game/kestrel5/config/tests/EngineRecordTesting.h"
#include "tests/support/content/EngineRecordWriter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using zun::DataStatus;
using zun::game::SeqGroupType;
using zun::game::testing_config::DecodeBytes;
using zun::testcontent::EngineRecord;
using zun::testcontent::RecordWriter;
using zun::testcontent::SeqGroupFields;
using zun::testcontent::SeqGroupOp3;

class SeqGroupTypeTest : public zun::game::testing_config::ConfigWarningsTest {};

// The indices whose flag is set, and the flag of the record.
std::string Describe(const SeqGroupType& r)
{
    std::ostringstream text;
    text << r.transformMask.size() << (r.hasTransformMask ? " has" : " none") << ":";
    for (uint64_t i = 0; i < r.transformMask.size(); ++i) {
        EXPECT_LE(r.transformMask[i], 1);
        if (r.transformMask[i] != 0) {
            text << " " << i;
        }
    }
    return text.str();
}

TEST_F(SeqGroupTypeTest, DecodesTheTransformMask)
{
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string expected;
    } cases[] = {
        {"empty record", {0}, "0 none:"},
        {"opcode 2 with no transforms", {2, 0, 0}, "800 none:"},
        {"0, 5 and 799 (a two-byte smart)", {2, 3, 0, 5, 0x83, 0x1F, 0}, "800 has: 0 5 799"},
        {"two-byte smart 0x80 0x05", {2, 1, 0x80, 0x05, 0}, "800 has: 5"},
        {"a later opcode 2 replaces the mask", {2, 2, 1, 2, 2, 1, 7, 0}, "800 has: 7"},
        {"opcode 3 is read past", {3, 7, 2, 5, 1, 0x81, 0, 2, 0}, "0 none:"},
        {"unknown opcodes read nothing", {9, 2, 1, 4, 0}, "800 has: 4"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const auto decoded = DecodeBytes<SeqGroupType>(test.bytes);
        EXPECT_EQ(decoded.status, DataStatus::READY);
        EXPECT_EQ(decoded.endPos, test.bytes.size());
        EXPECT_EQ(Describe(*decoded.record), test.expected);
    }
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(SeqGroupTypeTest, TransformsBeyondTheSkeletonLimitAreSkipped)
{
    SeqGroupFields fields;
    fields.transforms = std::vector<uint32_t>{3, 800, 32767, 12};
    const auto decoded = DecodeBytes<SeqGroupType>(EngineRecord(fields));
    EXPECT_EQ(decoded.status, DataStatus::READY);
    EXPECT_EQ(Describe(*decoded.record), "800 has: 3 12");
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_NE(Warnings()[0].find("2 transform indices"), std::string::npos) << Warnings()[0];

    // Only beyond: no transform is covered.
    Warnings().clear();
    fields.transforms = std::vector<uint32_t>{900};
    EXPECT_EQ(Describe(*DecodeBytes<SeqGroupType>(EngineRecord(fields)).record), "800 none:");
}

TEST_F(SeqGroupTypeTest, EveryCutKeepsWholeOpcodes)
{
    RecordWriter writer;
    SeqGroupFields first;
    first.transforms = std::vector<uint32_t>{1, 300, 2};
    first.op3 = SeqGroupOp3{4, {{200, 1}, {3, 9}}};
    Append(writer, first);
    SeqGroupFields second;
    second.transforms = std::vector<uint32_t>{640};
    Append(writer, second);
    zun::game::testing_config::ExpectEveryCutKeepsWholeOpcodes<SeqGroupType>(
        writer, [](const SeqGroupType& r) { return Describe(r); }, Warnings());
}

} // namespace
