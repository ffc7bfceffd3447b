#include "libs/game/kestrel5/coord/Coord.h"
#include "libs/game/kestrel5/coord/CoordFine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using zun::CheckedPacket;
using zun::Packet;
using zun::game::Coord;
using zun::game::CoordFine;

using Bytes = std::vector<uint8_t>;

Bytes Written(const CoordFine& value)
{
    Packet packet(CoordFine::PACKED_SIZE);
    value.Write(packet);
    EXPECT_EQ(packet.GetPos(), CoordFine::PACKED_SIZE);
    return Bytes(packet.GetData(), packet.GetData() + packet.GetSize());
}

TEST(CoordFine, ConstructorsAndTheValueAReaderStartsFrom)
{
    const CoordFine start;
    EXPECT_EQ(start.level, -1);
    EXPECT_EQ(start.x, 0.0f);
    EXPECT_EQ(start.y, 0.0f);
    EXPECT_EQ(start.z, 0.0f);

    const CoordFine flat(2, 1.5f, -3.0f);
    EXPECT_EQ(flat.level, 2);
    EXPECT_EQ(flat.x, 1.5f);
    EXPECT_EQ(flat.y, 0.0f);
    EXPECT_EQ(flat.z, -3.0f);

    const float xyz[3] = {4.0f, 5.0f, 6.0f};
    const CoordFine fromVector(1, xyz);
    EXPECT_EQ(fromVector.y, 5.0f);
    EXPECT_EQ(fromVector.z, 6.0f);
    EXPECT_EQ(CoordFine(3, 1.0f, 2.0f, 3.0f).ToString(), "CoordFine(3, 1, 2, 3)");
}

TEST(CoordFine, PacketFormReadsAndWritesBackTheSameBytes)
{
    const Bytes bytes = {2, 0, 0, 0, 7, 0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 0, 0};
    CheckedPacket packet(bytes.data(), bytes.size());
    const CoordFine value = CoordFine::Read(packet);
    EXPECT_FALSE(packet.HasFailed());
    EXPECT_EQ(packet.GetPos(), 13u);
    EXPECT_EQ(value.level, 2);
    EXPECT_EQ(value.x, 7.0f);
    EXPECT_EQ(value.y, -2.0f);
    EXPECT_EQ(value.z, 0.0f);
    EXPECT_EQ(Written(value), bytes);
}

// Truncation toward zero within range; beyond it the nearest limit, NaN 0.
TEST(CoordFine, WritingTruncatesTowardZeroAndSaturates)
{
    struct Case {
        float in;
        int32_t out;
    };
    const Case cases[] = {
        {2.75f, 2},
        {-2.7f, -2},
        {-0.5f, 0},
        {2147483520.0f, 2147483520},
        {-2147483648.0f, std::numeric_limits<int32_t>::min()},
        {3.0e9f, std::numeric_limits<int32_t>::max()},
        {-3.0e9f, std::numeric_limits<int32_t>::min()},
        {std::numeric_limits<float>::infinity(), std::numeric_limits<int32_t>::max()},
        {std::nanf(""), 0},
    };
    for (const Case& c : cases) {
        const Bytes bytes = Written(CoordFine(0, c.in, 0.0f, 0.0f));
        const uint32_t x = (uint32_t(bytes[1]) << 24) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 8) | bytes[4];
        EXPECT_EQ(int32_t(x), c.out) << c.in;
    }
}

// The level travels as one unsigned byte: -1 goes out as 255 and comes back
// as 255.
TEST(CoordFine, LevelTravelsAsItsLowByte)
{
    const Bytes bytes = Written(CoordFine(-1, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(bytes[0], 0xFF);
    CheckedPacket packet(bytes.data(), bytes.size());
    EXPECT_EQ(CoordFine::Read(packet).level, 255);
    EXPECT_EQ(Written(CoordFine(258, 0.0f, 0.0f, 0.0f))[0], 2);
}

TEST(CoordFine, ShortPacketFailsTheCheckedReadWithoutStopping)
{
    const Bytes bytes = {1, 0, 0, 0, 9, 0, 0};
    CheckedPacket packet(bytes.data(), bytes.size());
    const CoordFine value = CoordFine::Read(packet);
    EXPECT_TRUE(packet.HasFailed());
    EXPECT_EQ(value.level, 1);
    EXPECT_EQ(value.x, 9.0f);
    EXPECT_EQ(value.z, 0.0f);
}

TEST(Coord, FromPackedSplitsTheBitsAndMinusOneIsNone)
{
    struct Case {
        int32_t packed;
        Coord coord;
    };
    const Case cases[] = {
        {-1, {-1, 0, 0}},
        {(1 << 28) | (3200 << 14) | 3200, {1, 3200, 3200}},
        {0, {0, 0, 0}},
        {int32_t(0x3FFFFFFF), {3, 0x3FFF, 0x3FFF}},
        // Bits 30 and 31 are not part of the form.
        {int32_t(0xC0004001), {0, 1, 1}},
        {int32_t(0xFFFFFFFE), {3, 0x3FFF, 0x3FFE}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Coord::FromPacked(c.packed), c.coord) << c.packed << " gave " << Coord::FromPacked(c.packed).ToString();
    }
}

TEST(Coord, PackingRoundTrips)
{
    for (const Coord coord : {Coord{-1, 0, 0}, Coord{0, 0, 0}, Coord{2, 3200, 12345}, Coord{3, 0x3FFF, 0x3FFF}}) {
        EXPECT_EQ(Coord::FromPacked(coord.ToPacked()), coord) << coord.ToString();
    }
    EXPECT_EQ((Coord{1, 3200, 3200}.ToPacked()), (1 << 28) | (3200 << 14) | 3200);
}

TEST(Coord, LessOrdersByLevelThenXThenZ)
{
    struct Case {
        Coord a;
        Coord b;
        bool less;
    };
    const Case cases[] = {
        {{0, 5, 9}, {1, 0, 0}, true},
        {{1, 0, 0}, {0, 5, 9}, false},
        {{0, 5, 8}, {0, 5, 9}, true},
        {{0, 4, 100}, {0, 5, 0}, true},
        {{0, 5, 9}, {0, 5, 9}, false},
        // Level compares signed (none first), x and z unsigned.
        {{-1, 0, 0}, {0, 0, 0}, true},
        {{0, -1, 0}, {0, 1, 0}, false},
        {{0, 0, 1}, {0, 0, -1}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Coord::Less(c.a, c.b), c.less) << c.a.ToString() << " < " << c.b.ToString();
    }
}

} // namespace
