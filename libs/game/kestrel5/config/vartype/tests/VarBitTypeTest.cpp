#include "libs/game/kestrel5/config/vartype/bit/VarBitType.h"

#include "libs/game/kestrel5/config/tests/ConfigWarningsTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

using zun::CheckedPacket;
using zun::DataStatus;
using zun::game::VarBitType;

using BitBytes = std::vector<uint8_t>;

class VarBitTypeTest : public zun::game::testing_config::ConfigWarningsTest {
protected:
    // A record with the range of the file "2 lowest highest 0".
    static vmk::shared_ptr<VarBitType> WithRange(uint8_t lowest, uint8_t highest)
    {
        vmk::shared_ptr<VarBitType> record = VarBitType::Create(nullptr, 1);
        const BitBytes file = {2, lowest, highest, 0};
        CheckedPacket packet(file.data(), file.size());
        EXPECT_EQ(record->DecodeRecord(packet), DataStatus::READY);
        return record;
    }
};

// Records without a provider (no owner list): the base variable cannot be
// had, so opcode 1 waits; the provider's side is in ConfigProviderTest.
TEST_F(VarBitTypeTest, OpcodeTable)
{
    struct Case {
        const char* name;
        BitBytes file;
        const DataStatus* status;
        uint64_t endPos;
        int32_t lowest;
        int32_t highest;
        size_t warnings;
    };
    const Case cases[] = {
        {"range", {2, 3, 9, 0}, DataStatus::READY, 4, 3, 9, 0},
        {"unknown opcode reads nothing", {5, 0}, DataStatus::READY, 2, 0, 0, 0},
        {"full width", {2, 0, 31, 0}, DataStatus::READY, 4, 0, 31, 0},
        {"one bit at the top", {2, 31, 31, 0}, DataStatus::READY, 4, 31, 31, 0},
        {"later range wins", {2, 1, 2, 2, 5, 6, 0}, DataStatus::READY, 7, 5, 6, 0},
        // Unusable ranges: reported, the range keeps its bits, decoding goes on.
        {"highest above 31", {2, 0, 32, 2, 1, 1, 0}, DataStatus::READY, 7, 1, 1, 1},
        {"highest below lowest", {2, 3, 9, 2, 7, 4, 0}, DataStatus::READY, 7, 3, 9, 1},
        {"domain without a domain object", {1, 7, 0x00, 0x05, 2, 2, 4, 0}, DataStatus::READY, 8, 2, 4, 1},
        {"base variable waits for its provider", {2, 1, 2, 1, 0, 0x00, 0x05, 2, 6, 7, 0}, DataStatus::NOTLOADED, 7, 1,
         2, 0},
        {"four-byte base id waits too", {1, 3, 0x80, 0x01, 0x00, 0x00, 0}, DataStatus::NOTLOADED, 6, 0, 0, 0},
        // Cut short: decoding stops, what decoded stays.
        {"range cut short", {2, 4, 7, 2, 1}, DataStatus::MISSING, 5, 4, 7, 1},
        {"base id cut short", {1, 0, 0x80, 0x01}, DataStatus::MISSING, 4, 0, 0, 1},
        {"no terminator", {2, 4, 7}, DataStatus::MISSING, 3, 4, 7, 1},
    };
    for (const Case& c : cases) {
        Warnings().clear();
        vmk::shared_ptr<VarBitType> record = VarBitType::Create(nullptr, 3);
        CheckedPacket packet(c.file.data(), c.file.size());
        EXPECT_EQ(record->Decode(packet), c.status) << c.name;
        EXPECT_EQ(packet.GetPos(), c.endPos) << c.name;
        EXPECT_EQ(record->GetLowestBit(), c.lowest) << c.name;
        EXPECT_EQ(record->GetHighestBit(), c.highest) << c.name;
        EXPECT_EQ(record->GetBaseVar().get(), nullptr) << c.name;
        EXPECT_EQ(Warnings().size(), c.warnings) << c.name;
    }
}

TEST_F(VarBitTypeTest, UnknownDomainIsReportedWithItsNumber)
{
    vmk::shared_ptr<VarBitType> record = VarBitType::Create(nullptr, 12);
    const BitBytes file = {1, 0x7F, 0x00, 0x05, 0};
    CheckedPacket packet(file.data(), file.size());
    EXPECT_EQ(record->Decode(packet), DataStatus::READY);
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_NE(Warnings()[0].find("Unknown var domain type: 127"), std::string::npos) << Warnings()[0];
}

TEST_F(VarBitTypeTest, SetBitsPlacesOnlyValuesThatFit)
{
    constexpr int32_t MIN = std::numeric_limits<int32_t>::min();
    constexpr int32_t MAX = std::numeric_limits<int32_t>::max();
    struct Case {
        uint8_t lowest;
        uint8_t highest;
        int32_t current;
        int32_t value;
        int32_t result;
        bool fitted;
    };
    const Case cases[] = {
        {4, 7, 0, 15, 240, true},
        {4, 7, 0, 16, 0, false},
        {4, 7, 0, -1, 0, false},
        {4, 7, -1, 0, int32_t(0xFFFFFF0F), true},
        {4, 7, 0x12345678, 9, 0x12345698, true},
        {0, 30, 0, MAX, MAX, true},
        {0, 30, MIN, 5, MIN | 5, true},
        {0, 30, 0, MIN, 0, false},
        {1, 31, 1, MAX, -1, true},
        {31, 31, 0, 1, MIN, true},
        {31, 31, MIN, 0, 0, true},
        {31, 31, 0, 2, 0, false},
        // A 32-bit range has mask 0: only 0 fits, and it changes nothing.
        {0, 31, 77, 0, 77, true},
        {0, 31, 77, 1, 77, false},
        {0, 0, 6, 1, 7, true},
    };
    for (const Case& c : cases) {
        const vmk::shared_ptr<VarBitType> record = WithRange(c.lowest, c.highest);
        bool fitted = !c.fitted;
        EXPECT_EQ(record->SetBits(c.current, c.value, &fitted), c.result)
            << int(c.lowest) << ".." << int(c.highest) << " " << c.value;
        EXPECT_EQ(fitted, c.fitted) << int(c.lowest) << ".." << int(c.highest) << " " << c.value;
        EXPECT_EQ(record->SetBits(c.current, c.value, nullptr), c.result) << "without a fitted flag";
        if (c.fitted) {
            EXPECT_EQ(record->GetBits(c.result), int32_t(c.value & int32_t(record->GetMask())))
                << int(c.lowest) << ".." << int(c.highest) << " " << c.value;
        }
    }
}

TEST_F(VarBitTypeTest, MasksAndReads)
{
    struct Case {
        uint8_t lowest;
        uint8_t highest;
        uint32_t mask;
        int32_t value;
        int32_t read;
    };
    const Case cases[] = {
        {4, 7, 0xF, 0x1234, 3},
        {0, 30, 0x7FFFFFFF, -1, 0x7FFFFFFF},
        {0, 31, 0, -1, 0},
        {31, 31, 1, std::numeric_limits<int32_t>::min(), 1},
        {8, 15, 0xFF, int32_t(0x80FF7F00), 0x7F},
        {24, 31, 0xFF, int32_t(0x80FF7F00), 0x80},
    };
    for (const Case& c : cases) {
        const vmk::shared_ptr<VarBitType> record = WithRange(c.lowest, c.highest);
        EXPECT_EQ(record->GetMask(), c.mask) << int(c.lowest) << ".." << int(c.highest);
        EXPECT_EQ(record->GetBits(c.value), c.read) << int(c.lowest) << ".." << int(c.highest);
    }
}

} // namespace
