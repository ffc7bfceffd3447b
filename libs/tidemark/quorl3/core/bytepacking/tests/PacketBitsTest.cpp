#include "libs/tidemark/quorl3/core/bytepacking/Packet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using zun::tidemark::CheckedPacket;
using zun::tidemark::Packet;
using Bytes = std::vector<uint8_t>;

const Bytes PATTERN = {0xA5, 0x3C, 0xF0, 0x0F, 0x96, 0x69, 0xFF, 0x01, 0x80, 0x7E};

// One bit at a time, most significant bit of byte 0 first.
uint32_t ReferenceBits(const Bytes& bytes, uint32_t start, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        const uint32_t bit = start + static_cast<uint32_t>(i);
        value = (value << 1) | ((bytes[bit / 8] >> (7 - bit % 8)) & 1u);
    }
    return value;
}

TEST(PacketBits, ReadsAnyCountAtAnyOffset)
{
    for (uint32_t start = 0; start < 16; ++start) {
        for (int count = 1; count <= 32; ++count) {
            if (start + count > PATTERN.size() * 8) {
                continue;
            }
            Packet p(PATTERN.data(), PATTERN.size());
            p.StartBitAccess();
            if (start > 0) {
                p.GetBits(static_cast<int32_t>(start));
            }
            EXPECT_EQ(p.GetBits(count), ReferenceBits(PATTERN, start, count)) << start << " + " << count;
            EXPECT_EQ(p.GetBitPosition(), start + count);
        }
    }
}

TEST(PacketBits, SmallCasesByHand)
{
    const uint8_t data[] = {0x83, 0xC0, 0x00};
    Packet p(data, sizeof(data));
    p.StartBitAccess();
    EXPECT_EQ(p.GetBits(1), 1u); // the top bit of byte 0
    p.GetBits(5);
    // Bits 6 and 7 of byte 0 (11) then bits 0 and 1 of byte 1 (11).
    EXPECT_EQ(p.GetBits(4), 0xFu);
    EXPECT_EQ(p.GetBitsAvailable(3), 14);
    p.EndBitAccess();
    EXPECT_EQ(p.GetPos(), 2u);

    p.SetPos(1);
    p.StartBitAccess();
    EXPECT_EQ(p.GetBits(8), 0xC0u); // a whole byte at a byte boundary
}

TEST(PacketBits, EndMovesToTheNextWholeByte)
{
    Packet p(PATTERN.data(), PATTERN.size());
    p.SetPos(3);
    p.StartBitAccess();
    p.GetBits(30);
    p.EndBitAccess();
    EXPECT_EQ(p.GetPos(), 7u); // 24 + 30 = 54 bits
    EXPECT_FALSE(p.HasBitAccess());

    // Without a cursor nothing happens.
    p.EndBitAccess();
    EXPECT_EQ(p.GetPos(), 7u);

    // An access that reads nothing leaves the position where it was.
    p.StartBitAccess();
    p.EndBitAccess();
    EXPECT_EQ(p.GetPos(), 7u);
}

TEST(PacketBits, CursorFollowsAMovedPacket)
{
    Packet p(PATTERN.data(), PATTERN.size());
    p.StartBitAccess();
    p.GetBits(4);
    Packet moved(std::move(p));
    EXPECT_FALSE(p.HasBitAccess());
    EXPECT_EQ(moved.GetBits(8), ReferenceBits(PATTERN, 4, 8));
    Packet assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned.GetBits(4), ReferenceBits(PATTERN, 12, 4));
    // Destroyed with its cursor installed: freed with the packet.
}

TEST(PacketBits, CheckedReadBeyondTheDataFailsCleanly)
{
    const uint8_t data[] = {0xFF, 0xFF};
    CheckedPacket p(data, sizeof(data));
    p.StartBitAccess();
    EXPECT_EQ(p.GetBits(10), 0x3FFu);
    EXPECT_EQ(p.GetBits(7), 0u);
    EXPECT_TRUE(p.HasFailed());
    EXPECT_EQ(p.GetBitsAvailable(2), 0);
    // Later reads fail too and never reach beyond the data.
    EXPECT_EQ(p.GetBits(1), 0u);
    p.EndBitAccess();
    EXPECT_EQ(p.GetPos(), 2u);
}

TEST(PacketBitsDeathTest, ReadBeyondTheDataIsFatal)
{
    const uint8_t data[] = {0xFF, 0xFF};
    Packet p(data, sizeof(data));
    p.StartBitAccess();
    p.GetBits(10);
    EXPECT_DEATH(p.GetBits(7), "Index of 2 outside range 0 to 1");
}

struct SmartIntCase {
    int32_t value;
    Bytes bytes;
};

TEST(PacketSmartInt, WritesTheBigSmartForm)
{
    const SmartIntCase cases[] = {
        {-1, {0x7F, 0xFF}},
        {0, {0x00, 0x00}},
        {32766, {0x7F, 0xFE}},
        {32767, {0x80, 0x00, 0x7F, 0xFF}},
        {0x7FFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const SmartIntCase& c : cases) {
        Packet p(4);
        p.psmartint(c.value);
        EXPECT_EQ(Bytes(p.GetData(), p.GetData() + p.GetPos()), c.bytes) << c.value;
        // And the big smart read gives it back.
        Packet in(p.GetData(), p.GetPos());
        EXPECT_EQ(in.GetBigSmart(), c.value);
    }
}

TEST(PacketSmartIntDeathTest, BelowMinusOneIsFatal)
{
    Packet p(4);
    EXPECT_DEATH(p.psmartint(-2), "psmartint out of range - val: -2");
}

} // namespace
