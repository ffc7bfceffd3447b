#include "libs/game/kestrel5/config/InvType.h"

#include "libs/game/kestrel5/config/tests/ConfigWarningsTest.h"
#include "libs/game/kestrel5/config/tests/EngineRecordTesting.h"
#include "tests/support/content/EngineRecordWriter.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using zun::DataStatus;
using zun::game::InvType;
using zun::game::testing_config::DecodeBytes;
using zun::testcontent::Bytes;
using zun::testcontent::InvFields;
using zun::testcontent::RecordWriter;

using Pairs = std::vector<std::pair<uint16_t, uint16_t>>;

class InvTypeTest : public zun::game::testing_config::ConfigWarningsTest {};

std::map<int32_t, int32_t> SortedPairs(const InvType& r)
{
    return std::map<int32_t, int32_t>(r.m_pairs.begin(), r.m_pairs.end());
}

std::string DescribeInv(const InvType& r)
{
    std::ostringstream text;
    text << r.m_size << " " << r.m_pairCount;
    for (const auto& [key, value] : SortedPairs(r)) {
        text << " " << key << ":" << value;
    }
    return text.str();
}

// Each case is a sequence of records' worth of fields appended to one
// stream: repeated opcodes 4 add to the table.
TEST_F(InvTypeTest, OpcodeStreams)
{
    struct Case {
        const char* name;
        std::vector<InvFields> fields;
        int32_t size;
        int32_t pairCount;
        std::map<int32_t, int32_t> pairs;
    };
    const Case cases[] = {
        {"no fields", {InvFields{}}, 0, 0, {}},
        {"size", {InvFields{65535, std::nullopt}}, 65535, 0, {}},
        {"count 0 adds nothing", {InvFields{std::nullopt, Pairs{}}}, 0, 0, {}},
        {"a later pair wins", {InvFields{std::nullopt, Pairs{{3, 10}, {3, 20}}}}, 0, 2, {{3, 20}}},
        {"a second opcode 4 adds", {InvFields{28, Pairs{{1, 5}}}, InvFields{std::nullopt, Pairs{{2, 6}}}}, 28, 1,
         {{1, 5}, {2, 6}}},
        {"keys and values are unsigned", {InvFields{std::nullopt, Pairs{{0xFFFF, 0x8000}}}}, 0, 1,
         {{65535, 32768}}},
    };
    for (const Case& c : cases) {
        RecordWriter writer;
        for (const InvFields& fields : c.fields) {
            Append(writer, fields);
        }
        const Bytes bytes = writer.Finish();
        const auto decoded = DecodeBytes<InvType>(bytes);
        EXPECT_EQ(decoded.status, DataStatus::READY) << c.name;
        EXPECT_EQ(decoded.endPos, bytes.size()) << c.name;
        EXPECT_EQ(decoded.record->m_size, c.size) << c.name;
        EXPECT_EQ(decoded.record->m_pairCount, c.pairCount) << c.name;
        EXPECT_EQ(SortedPairs(*decoded.record), c.pairs) << c.name;
    }
}

TEST_F(InvTypeTest, FormatBytes)
{
    // Opcode 3 reads nothing: the 0 after it ends the record.
    const auto unknown = DecodeBytes<InvType>({3, 0, 2, 0, 1});
    EXPECT_EQ(unknown.status, DataStatus::READY);
    EXPECT_EQ(unknown.endPos, 2u);
    EXPECT_EQ(unknown.record->m_size, 0);

    const auto pairs = DecodeBytes<InvType>({4, 2, 0, 3, 0, 10, 0, 3, 0, 20, 2, 1, 0, 0});
    EXPECT_EQ(pairs.status, DataStatus::READY);
    EXPECT_EQ(SortedPairs(*pairs.record), (std::map<int32_t, int32_t>{{3, 20}}));
    EXPECT_EQ(pairs.record->m_size, 256);
}

TEST_F(InvTypeTest, ACutAtEveryByteKeepsWholeOpcodesOnly)
{
    RecordWriter writer;
    Append(writer, InvFields{40, Pairs{{1, 2}, {3, 4}, {5, 6}}});
    Append(writer, InvFields{std::nullopt, Pairs{{1, 9}, {7, 8}}});
    zun::game::testing_config::ExpectEveryCutKeepsWholeOpcodes<InvType>(writer, &DescribeInv, Warnings());
}

} // namespace
