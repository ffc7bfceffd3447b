#include "libs/game/kestrel5/config/ConfigType.h"

#include "libs/game/kestrel5/config/ConfigLog.h"
#include "libs/game/kestrel5/config/ConfigParamMap.h"
#include "libs/game/kestrel5/config/tests/ConfigWarningsTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using zun::CheckedPacket;
using zun::DataStatus;
using zun::game::ConfigType;
using zun::game::ConfigTypeList;

using Bytes = std::vector<uint8_t>;

// Opcodes with fixed answers:
//   0x10 b      READY, stores b
//   0x20        MISSING, no operands
//   0x30        NOTLOADED, no operands
//   0x40 u32    READY, stores the u32 (nothing when it is cut short)
//   0x50        refused, no operands
//   0x60        creates the parameter map with one value, no operands
class ProbeRecord final : public ConfigType<ProbeRecord> {
public:
    using ConfigType::ConfigType;

    const DataStatus* DecodeOpcode(CheckedPacket& packet, uint8_t opcode) override
    {
        m_seen.push_back(opcode);
        switch (opcode) {
        case 0x10: {
            const uint8_t value = packet.GetUInt8();
            if (!packet.HasFailed()) {
                m_value = value;
            }
            return DataStatus::READY;
        }
        case 0x20:
            return DataStatus::MISSING;
        case 0x30:
            return DataStatus::NOTLOADED;
        case 0x40: {
            const uint32_t value = packet.GetUInt32();
            if (!packet.HasFailed()) {
                m_value = value;
            }
            return DataStatus::READY;
        }
        case 0x50:
            return Refuse("probe value not allowed");
        case 0x60:
            m_pShared = vmk::make_shared<zun::game::ConfigParamMap>();
            m_pShared->m_values.emplace(5, zun::game::VarValue());
            return DataStatus::READY;
        default:
            ADD_FAILURE() << "unexpected opcode " << int(opcode);
            return DataStatus::READY;
        }
    }
    void PostDecode() override { ++m_postDecodes; }

    std::vector<uint8_t> m_seen;
    uint32_t m_value = 0;
    int m_postDecodes = 0;
};

class ConfigTypeTest : public zun::game::testing_config::ConfigWarningsTest {};

// The decode loop's status rules, through the calling order of a loader
// (Decode, then PostDecode unless NOTLOADED).
TEST_F(ConfigTypeTest, DecodeLoopStatusRules)
{
    struct Case {
        const char* name;
        Bytes file;
        const DataStatus* status;
        uint64_t endPos;
        Bytes seen;
        uint32_t value;
        int postDecodes;
        size_t warnings;
    };
    const Case cases[] = {
        {"first byte 0", {0x00, 0x10, 5}, DataStatus::READY, 1, {}, 0, 1, 0},
        {"bytes after the 0 unread", {0x10, 7, 0x00, 0x10, 9, 0x40}, DataStatus::READY, 3, {0x10}, 7, 1, 0},
        {"MISSING goes on with the next byte", {0x20, 0x20, 0x10, 5, 0}, DataStatus::READY, 5, {0x20, 0x20, 0x10}, 5, 1, 0},
        {"NOTLOADED stops at once without PostDecode", {0x10, 1, 0x30, 0x10, 2, 0}, DataStatus::NOTLOADED, 3,
         {0x10, 0x30}, 1, 0, 0},
        {"empty file", {}, DataStatus::MISSING, 0, {}, 0, 1, 1},
        {"ends without its 0 keeps what decoded", {0x10, 1, 0x10, 4}, DataStatus::MISSING, 4, {0x10, 0x10}, 4, 1, 1},
        {"operand cut short keeps the fields before it", {0x10, 3, 0x40, 0, 0}, DataStatus::MISSING, 5,
         {0x10, 0x40}, 3, 1, 1},
        {"operand cut short right after the opcode", {0x40}, DataStatus::MISSING, 1, {0x40}, 0, 1, 1},
        {"refused opcode keeps what decoded before", {0x10, 6, 0x50, 0x10, 9, 0}, DataStatus::MISSING, 3,
         {0x10, 0x50}, 6, 1, 1},
    };
    for (const Case& c : cases) {
        Warnings().clear();
        ProbeRecord record(nullptr, 12);
        CheckedPacket packet(c.file.data(), c.file.size());
        EXPECT_EQ(record.DecodeRecord(packet), c.status) << c.name;
        EXPECT_EQ(packet.GetPos(), c.endPos) << c.name;
        EXPECT_EQ(record.m_seen, c.seen) << c.name;
        EXPECT_EQ(record.m_value, c.value) << c.name;
        EXPECT_EQ(record.m_postDecodes, c.postDecodes) << c.name;
        ASSERT_EQ(Warnings().size(), c.warnings) << c.name;
        if (c.warnings > 0) {
            EXPECT_NE(Warnings()[0].find("record 12"), std::string::npos) << Warnings()[0];
        }
    }
}

// Decode reads from the packet's position and never calls PostDecode.
TEST_F(ConfigTypeTest, DecodeStartsAtThePositionAndLeavesPostDecodeToTheCaller)
{
    const Bytes file = {0xEE, 0xEE, 0x10, 9, 0};
    ProbeRecord record(nullptr, 3);
    CheckedPacket packet(file.data(), file.size());
    packet.SetPos(2);
    EXPECT_EQ(record.Decode(packet), DataStatus::READY);
    EXPECT_EQ(record.m_value, 9u);
    EXPECT_EQ(record.m_postDecodes, 0);
}

TEST_F(ConfigTypeTest, ARefusalNamesTheRecordOpcodePositionAndReason)
{
    const Bytes file = {0x10, 1, 0x20, 0x50, 0};
    ProbeRecord record(nullptr, 44);
    CheckedPacket packet(file.data(), file.size());
    EXPECT_EQ(record.DecodeRecord(packet), DataStatus::MISSING);
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_EQ(Warnings()[0], "record 44: opcode 80 at byte 3 refused: probe value not allowed");
    // The refusal does not outlive its decode: the record decodes again.
    Warnings().clear();
    const Bytes next = {0x10, 2, 0};
    CheckedPacket again(next.data(), next.size());
    EXPECT_EQ(record.DecodeRecord(again), DataStatus::READY);
    EXPECT_TRUE(Warnings().empty());
}

// Records without a parameter opcode have no map; a record holds the map it
// made until it goes.
TEST_F(ConfigTypeTest, TheParameterMapLivesWithItsRecord)
{
    vmk::weak_ptr<zun::game::ConfigParamMap> map;
    {
        auto record = vmk::make_shared<ProbeRecord>(nullptr, 1);
        EXPECT_EQ(record->GetShared().get(), nullptr);
        const Bytes file = {0x60, 0};
        CheckedPacket packet(file.data(), file.size());
        ASSERT_EQ(record->DecodeRecord(packet), DataStatus::READY);
        ASSERT_NE(record->GetShared().get(), nullptr);
        EXPECT_EQ(record->GetShared()->m_values.size(), 1u);
        EXPECT_EQ(record->GetShared()->m_values.count(5), 1u);
        EXPECT_EQ(record->GetShared().use_count(), 1);
        map = record->GetShared();
    }
    EXPECT_TRUE(map.expired());
}

TEST_F(ConfigTypeTest, RecordKnowsItsIdListAndSelf)
{
    // Only the list's address is kept.
    alignas(16) unsigned char listStorage[16] = {};
    ConfigTypeList* pList = reinterpret_cast<ConfigTypeList*>(listStorage);
    auto record = vmk::make_shared<ProbeRecord>(pList, 77);
    EXPECT_EQ(record->GetMyID(), 77);
    EXPECT_EQ(record->GetOwnerList(), pList);
    vmk::shared_ptr<ProbeRecord> self = record->shared_from_this();
    EXPECT_EQ(self.get(), record.get());
    EXPECT_EQ(record.use_count(), 2);
}

} // namespace
