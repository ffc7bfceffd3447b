#include "libs/game/kestrel5/config/vartype/VarType.h"

#include "libs/game/kestrel5/config/ConfigLog.h"
#include "libs/game/kestrel5/config/tests/ConfigWarningsTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using zun::CheckedPacket;
using zun::DataStatus;
using zun::game::ScriptVarType;
using zun::game::VarDefaultValueSource;
using zun::game::VarLifetime;
using zun::game::VarTransmitLevel;
using zun::game::VarType;
using zun::game::VarValue;

using Bytes = std::vector<uint8_t>;

class VarTypeTest : public zun::game::testing_config::ConfigWarningsTest {};

TEST_F(VarTypeTest, OpcodeTable)
{
    struct Case {
        const char* name;
        Bytes file;
        const DataStatus* status;
        uint64_t endPos;
        int32_t dataType; // -1: none
        int32_t lifetime;
        int32_t transmitLevel;
        int32_t opcode110Value;
        bool flag;
        size_t warnings;
    };
    const Case cases[] = {
        {"defaults", {0}, DataStatus::READY, 1, -1, 0, 0, 0, true, 0},
        {"script type by id", {3, 36, 0}, DataStatus::READY, 3, 36, 0, 0, 0, true, 0},
        {"script type id 133", {3, 133, 0}, DataStatus::READY, 3, 133, 0, 0, 0, true, 0},
        {"lifetime, level and flag", {4, 2, 5, 1, 7, 0}, DataStatus::READY, 6, -1, 2, 1, 0, false, 0},
        {"opcode 110", {110, 0x01, 0x02, 0}, DataStatus::READY, 4, -1, 0, 0, 258, true, 0},
        {"opcode 110 unsigned", {110, 0xFF, 0xFF, 0}, DataStatus::READY, 4, -1, 0, 0, 65535, true, 0},
        {"opcodes without operands", {6, 8, 200, 0}, DataStatus::READY, 4, -1, 0, 0, 0, true, 0},
        {"later opcode wins", {4, 1, 4, 2, 3, 0, 3, 1, 0}, DataStatus::READY, 9, 1, 2, 0, 0, true, 0},
        // Ids the registry and the constants do not have: reported, the field
        // keeps its value, the rest of the record decodes.
        {"unknown script type", {3, 2, 4, 1, 0}, DataStatus::READY, 5, -1, 1, 0, 0, true, 1},
        {"unknown script type keeps an earlier one", {3, 36, 3, 255, 0}, DataStatus::READY, 5, 36, 0, 0, 0, true, 1},
        {"lifetime above 2", {4, 3, 5, 2, 0}, DataStatus::READY, 5, -1, 0, 2, 0, true, 1},
        {"transmit level above 2", {5, 9, 7, 0}, DataStatus::READY, 4, -1, 0, 0, 0, false, 1},
        // Cut short: decoding stops, what decoded stays.
        {"script type operand missing", {3}, DataStatus::MISSING, 1, -1, 0, 0, 0, true, 1},
        {"opcode 110 operand cut short", {7, 110, 1}, DataStatus::MISSING, 3, -1, 0, 0, 0, false, 1},
        {"no terminator", {4, 2, 5, 1}, DataStatus::MISSING, 4, -1, 2, 1, 0, true, 1},
    };
    for (const Case& c : cases) {
        Warnings().clear();
        VarType record(nullptr, 9, nullptr);
        CheckedPacket packet(c.file.data(), c.file.size());
        EXPECT_EQ(record.DecodeRecord(packet), c.status) << c.name;
        EXPECT_EQ(packet.GetPos(), c.endPos) << c.name;
        if (c.dataType < 0) {
            EXPECT_EQ(record.GetDataType(), nullptr) << c.name;
        } else {
            EXPECT_EQ(record.GetDataType(), ScriptVarType::FromId(c.dataType)) << c.name;
        }
        EXPECT_EQ(record.GetLifetime(), VarLifetime::FromId(c.lifetime)) << c.name;
        EXPECT_EQ(record.GetTransmitLevel(), VarTransmitLevel::FromId(c.transmitLevel)) << c.name;
        EXPECT_EQ(record.GetOpcode110Value(), c.opcode110Value) << c.name;
        EXPECT_EQ(record.GetFlag(), c.flag) << c.name;
        EXPECT_EQ(Warnings().size(), c.warnings) << c.name;
    }
}

TEST_F(VarTypeTest, UnknownScriptTypeIsReportedWithTheRecordAndId)
{
    VarType record(nullptr, 41, nullptr);
    const Bytes file = {3, 200, 0};
    CheckedPacket packet(file.data(), file.size());
    EXPECT_EQ(record.Decode(packet), DataStatus::READY);
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_NE(Warnings()[0].find("VarType 41"), std::string::npos) << Warnings()[0];
    EXPECT_NE(Warnings()[0].find("200"), std::string::npos) << Warnings()[0];
}

// The list's default-value source answers for the variable it is asked about.
TEST_F(VarTypeTest, DefaultValueComesFromTheSource)
{
    class ByDataType final : public VarDefaultValueSource {
    public:
        const VarValue& GetVarDefaultValue(const VarType& type) const override
        {
            m_asked = &type;
            return type.GetDataType()->defaultValue;
        }
        mutable const VarType* m_asked = nullptr;
    };
    ByDataType source;
    VarType record(nullptr, 5, &source);
    const Bytes file = {3, 110, 0};
    CheckedPacket packet(file.data(), file.size());
    ASSERT_EQ(record.DecodeRecord(packet), DataStatus::READY);
    EXPECT_EQ(record.GetDefaultValue(), VarValue::OfLong(0));
    EXPECT_EQ(source.m_asked, &record);
    EXPECT_EQ(record.GetDefaultValueSource(), &source);
}

TEST(VarLifetime, ConstantsByIdAreSingleObjects)
{
    for (int32_t id = 0; id < 3; ++id) {
        EXPECT_EQ(VarLifetime::FromId(id)->id, id);
        EXPECT_EQ(VarLifetime::FromId(id), VarLifetime::FromId(id));
        EXPECT_EQ(VarLifetime::TryFromId(id), VarLifetime::FromId(id));
        EXPECT_EQ(VarTransmitLevel::FromId(id)->id, id);
        EXPECT_EQ(VarTransmitLevel::TryFromId(id), VarTransmitLevel::FromId(id));
    }
    EXPECT_NE(static_cast<const void*>(VarLifetime::FromId(0)), static_cast<const void*>(VarLifetime::FromId(1)));
    EXPECT_EQ(VarLifetime::TryFromId(3), nullptr);
    EXPECT_EQ(VarTransmitLevel::TryFromId(-1), nullptr);
}

TEST(VarLifetimeDeathTest, OwnIdsOutOfRangeAreFatal)
{
    EXPECT_DEATH(VarLifetime::FromId(3), "VarLifetime: Invalid VarLifetime ID requested");
    EXPECT_DEATH(VarTransmitLevel::FromId(-1), "VarTransmitLevel: Invalid VarTransmitLevel ID requested");
}

} // namespace
