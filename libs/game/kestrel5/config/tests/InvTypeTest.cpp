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

// Opcodes 2 and 4 are read in one run straight from the bytes while the
// packet holds an opcode's operands and the next opcode; near the packet's
// end through the checked reads. The same at every distance from the end.
TEST_F(InvTypeTest, EveryDistanceFromThePacketEndDecodesAlike)
{
    Pairs full;
    for (uint32_t i = 0; i < 255; ++i) {
        full.push_back({uint16_t(65535 - i % 100), uint16_t(i * 257)});
    }
    RecordWriter writer;
    Append(writer, InvFields{65535, Pairs{{1, 2}, {65535, 65535}}});
    Append(writer, InvFields{0, full});
    Append(writer, InvFields{std::nullopt, Pairs{}});
    const Bytes record = writer.Finish();
    const auto whole = DecodeBytes<InvType>(record);
    ASSERT_EQ(whole.status, DataStatus::READY);
    EXPECT_EQ(whole.record->m_size, 0);
    EXPECT_EQ(whole.record->m_pairCount, 0);
    EXPECT_EQ(whole.record->m_pairs.size(), 101u);
    EXPECT_EQ(whole.record->m_pairs.at(1), 2);
    EXPECT_EQ(whole.record->m_pairs.at(65535), 200 * 257);
    for (size_t padding = 1; padding <= 12; ++padding) {
        Bytes bytes = record;
        bytes.insert(bytes.end(), padding, 4);
        const auto decoded = DecodeBytes<InvType>(bytes);
        EXPECT_EQ(decoded.status, DataStatus::READY) << padding;
        EXPECT_EQ(decoded.endPos, record.size()) << padding;
        EXPECT_EQ(DescribeInv(*decoded.record), DescribeInv(*whole.record)) << padding;
    }
    EXPECT_TRUE(Warnings().empty());
}

// A cut inside a run keeps the opcodes before it and names the one cut; a
// list longer than the bytes left is refused however the run stood.
TEST_F(InvTypeTest, ACutInsideARun)
{
    struct Cut {
        const char* name;
        Bytes bytes;
        const char* warning;
        int32_t size;
        std::map<int32_t, int32_t> pairs;
    };
    const Cut cuts[] = {
        {"in the size", {4, 1, 0, 1, 0, 2, 2, 0x01}, "opcode 2 at byte 6 runs past the end", 0, {{1, 2}}},
        {"in a pair", {2, 0x01, 0x00, 4, 1, 0, 1, 0}, "opcode 4 at byte 3 refused", 256, {}},
        {"a list too long", {2, 0x01, 0x00, 4, 2, 0, 1, 0, 2, 9, 9, 9}, "opcode 4 at byte 3 refused", 256, {}},
        {"after a whole list", {2, 0x01, 0x00, 4, 1, 0, 1, 0, 2}, "ends at byte 9", 256, {{1, 2}}},
    };
    for (const Cut& c : cuts) {
        Warnings().clear();
        const auto decoded = DecodeBytes<InvType>(c.bytes);
        EXPECT_EQ(decoded.status, DataStatus::MISSING) << c.name;
        EXPECT_EQ(decoded.record->m_size, c.size) << c.name;
        EXPECT_EQ(SortedPairs(*decoded.record), c.pairs) << c.name;
        ASSERT_EQ(Warnings().size(), 1u) << c.name;
        EXPECT_NE(Warnings()[0].find(c.warning), std::string::npos) << c.name << ": " << Warnings()[0];
    }
}

} // namespace
