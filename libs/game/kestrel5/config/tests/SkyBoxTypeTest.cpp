#include "libs/game/kestrel5/config/SkyBoxType.h"

#include "libs/game/kestrel5/config/ConfigLog.h"
#include "libs/game/kestrel5/config/tests/ConfigWarningsTest.h"
#include "libs/vmk/pool/SharedUniquePool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using zun::CheckedPacket;
using zun::DataStatus;
using zun::SharedUniquePool;
using zun::game::SkyBoxType;

using Bytes = std::vector<uint8_t>;

class SkyBoxTypeTest : public zun::game::testing_config::ConfigWarningsTest {};

std::vector<uint16_t> ListOf(const SkyBoxType& record)
{
    return std::vector<uint16_t>(record.values2.begin(), record.values2.end());
}

TEST_F(SkyBoxTypeTest, OpcodeStreams)
{
    struct Case {
        const char* name;
        Bytes file;
        const DataStatus* status;
        uint64_t endPos;
        int32_t value1, value3, value4, value5, value6;
        std::vector<uint16_t> values2;
    };
    const Case cases[] = {
        {"defaults", {0}, DataStatus::READY, 1, 0, 0, 0, -1, -1, {}},
        {"opcode 1", {1, 0x01, 0x02, 0}, DataStatus::READY, 4, 258, 0, 0, -1, -1, {}},
        {"opcode 1 unsigned", {1, 0xFF, 0xFE, 0}, DataStatus::READY, 4, 65534, 0, 0, -1, -1, {}},
        {"opcode 2 list", {2, 3, 0, 1, 0x80, 0, 0xFF, 0xFF, 0}, DataStatus::READY, 9, 0, 0, 0, -1, -1, {1, 0x8000, 0xFFFF}},
        {"opcode 2 count 0", {2, 0, 0}, DataStatus::READY, 3, 0, 0, 0, -1, -1, {}},
        {"second list replaces the first", {2, 2, 0, 7, 0, 8, 2, 1, 0, 9, 0}, DataStatus::READY, 11, 0, 0, 0, -1, -1, {9}},
        {"count 0 empties the list", {2, 1, 0, 7, 2, 0, 0}, DataStatus::READY, 7, 0, 0, 0, -1, -1, {}},
        {"opcodes 3 and 4", {3, 200, 4, 7, 0}, DataStatus::READY, 5, 0, 200, 7, -1, -1, {}},
        {"big smart 0x7FFF is -1", {5, 0x7F, 0xFF, 0}, DataStatus::READY, 4, 0, 0, 0, -1, -1, {}},
        {"big smart in four bytes", {5, 0x80, 0, 0, 5, 6, 0x12, 0x34, 0}, DataStatus::READY, 9, 0, 0, 0, 5, 0x1234, {}},
        {"opcodes 7 to 255 have no operands", {7, 100, 255, 1, 0, 9, 0}, DataStatus::READY, 7, 9, 0, 0, -1, -1, {}},
        // Content cut short: decoding stops, what decoded stays.
        {"list cut short", {1, 0, 4, 2, 3, 0, 1, 0}, DataStatus::MISSING, 8, 4, 0, 0, -1, -1, {}},
        {"big smart cut short", {3, 9, 6, 0x80, 0, 0}, DataStatus::MISSING, 6, 0, 9, 0, -1, -1, {}},
        {"no terminator", {4, 1}, DataStatus::MISSING, 2, 0, 0, 1, -1, -1, {}},
    };
    for (const Case& c : cases) {
        Warnings().clear();
        SkyBoxType record(nullptr, 4);
        CheckedPacket packet(c.file.data(), c.file.size());
        EXPECT_EQ(record.DecodeRecord(packet), c.status) << c.name;
        EXPECT_EQ(packet.GetPos(), c.endPos) << c.name;
        EXPECT_EQ(record.value1, c.value1) << c.name;
        EXPECT_EQ(ListOf(record), c.values2) << c.name;
        EXPECT_EQ(record.value3, c.value3) << c.name;
        EXPECT_EQ(record.value4, c.value4) << c.name;
        EXPECT_EQ(record.value5, c.value5) << c.name;
        EXPECT_EQ(record.value6, c.value6) << c.name;
        EXPECT_EQ(Warnings().size(), c.status == DataStatus::READY ? 0u : 1u) << c.name;
    }
}

TEST_F(SkyBoxTypeTest, RecordsComeFromTheirRegisteredPoolOfSixteen)
{
    bool found = false;
    for (uint64_t i = 0; i < SharedUniquePool::GetSharedPoolCount(); ++i) {
        const vmk::string name = SharedUniquePool::GetSharedPoolName(i);
        if (name.find("SkyBoxType") != vmk::string::npos) {
            EXPECT_NE(name.find("CAPACITY = 16"), vmk::string::npos) << name;
            found = true;
        }
    }
    EXPECT_TRUE(found);

    const int64_t overflowBefore = SharedUniquePool::GetOverflowBytes(true);
    std::vector<vmk::shared_ptr<SkyBoxType>> records;
    for (int32_t id = 0; id < SkyBoxType::POOL_CAPACITY; ++id) {
        records.push_back(SkyBoxType::Create(nullptr, id));
    }
    EXPECT_EQ(SharedUniquePool::GetOverflowBytes(true), overflowBefore);
    // The seventeenth comes from the heap.
    records.push_back(SkyBoxType::Create(nullptr, 16));
    EXPECT_GT(SharedUniquePool::GetOverflowBytes(true), overflowBefore);

    const Bytes file = {2, 2, 0, 1, 0, 2, 0};
    for (auto& record : records) {
        CheckedPacket packet(file.data(), file.size());
        EXPECT_EQ(record->DecodeRecord(packet), DataStatus::READY);
        EXPECT_EQ(record->shared_from_this().get(), record.get());
    }
    EXPECT_EQ(records[5]->GetMyID(), 5);
    records.clear();
    EXPECT_EQ(SharedUniquePool::GetOverflowBytes(true), overflowBefore);
    // Released records leave every pool empty for the shutdown check.
    SharedUniquePool::CheckAllPools();
}

} // namespace
