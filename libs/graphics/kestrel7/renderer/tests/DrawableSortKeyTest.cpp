#include "libs/graphics/kestrel7/renderer/DrawableSortKey.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace zun::graphics {
namespace {

struct DepthCase {
    float depth;
    uint32_t expected;
};

TEST(DrawableSortKey, DepthRoundsHalfUpAndClampsToZeroAndToTheTop)
{
    const DepthCase cases[] = {
        {0.4f, 0u},
        {0.5f, 1u},
        {1.49f, 1u},
        {0.0f, 0u},
        {-0.0f, 0u},
        {-3.0f, 0u},
        {std::numeric_limits<float>::quiet_NaN(), 0u},
        {-std::numeric_limits<float>::infinity(), 0u},
        {1000.0f, 1000u},
        {4294967040.0f, 4294967040u}, // the largest float below 2^32
        {4294967296.0f, 0xFFFFFFFFu},
        {5e9f, 0xFFFFFFFFu},
        {1e30f, 0xFFFFFFFFu},
        {std::numeric_limits<float>::infinity(), 0xFFFFFFFFu},
    };
    for (const DepthCase& c : cases) {
        EXPECT_EQ(SortKeyDepth(c.depth), c.expected) << "depth " << c.depth;
    }
}

struct LayoutCase {
    int32_t type;
    uint8_t tag;
    float depth;
    uint8_t sequence;
    uint16_t shader;
    uint64_t expected;
};

// Keys composed field by field from the layouts, with D = 0x01020304 so each
// depth byte is told apart.
TEST(DrawableSortKey, EachTypePlacesItsFields)
{
    const float depth = 16909060.0f; // 0x01020304, exact in float
    const LayoutCase cases[] = {
        {0, 0xAB, depth, 0x10, 0xC0DE, 0xAB'0102'03'04'EF'C0DEull},
        {1, 0xAB, depth, 0x10, 0xC0DE, 0xAB'FEFD'FC'FB'10'C0DEull},
        {2, 0xAB, depth, 0x10, 0xC0DE, 0xAB'C0DE'01'02'03'04'EFull},
        {3, 0xAB, depth, 0x10, 0xC0DE, 0xAB'C0DE'FE'FD'FC'FB'10ull},
        {4, 0xAB, depth, 0x10, 0xC0DE, 0x01'0203'04'AB'EF'C0DEull},
        {5, 0xAB, depth, 0x10, 0xC0DE, 0xFE'FDFC'FB'AB'10'C0DEull},
        // An item without a shader packs 0 for it.
        {0, 1, 2.0f, 0, 0, 0x01'0000'00'02'FF'0000ull},
        // Types 1 and 5 at D = 0: the inverted depth is all ones.
        {1, 0, 0.0f, 0, 0, 0x00'FFFF'FF'FF'00'0000ull},
        {5, 0, 0.0f, 0, 0, 0xFF'FFFF'FF'00'00'0000ull},
        // Type 2 at 5e9 saturates...
        {2, 0, 5e9f, 0, 0, 0x00'0000'FF'FF'FF'FF'FFull},
        // ... and so do the other types rather than wrap to a near depth.
        {0, 0, 5e9f, 0, 0, 0x00'FFFF'FF'FF'FF'0000ull},
        {1, 0, 5e9f, 0, 0, 0x00'0000'00'00'00'0000ull},
        {3, 0, 5e9f, 0, 0, 0x00'0000'00'00'00'00'00ull},
        {4, 0, 5e9f, 0, 0, 0xFF'FFFF'FF'00'FF'0000ull},
        {5, 0, 5e9f, 0, 0, 0x00'0000'00'00'00'0000ull},
    };
    for (const LayoutCase& c : cases) {
        EXPECT_EQ(MakeDrawableSortKey(c.type, c.tag, c.depth, c.sequence, c.shader), c.expected)
            << "type " << c.type << " depth " << c.depth;
    }
}

TEST(DrawableSortKey, AscendingKeysGiveEachTypesOrder)
{
    // Equal tag and depth: type 0 puts the larger sequence byte first, type 1
    // the smaller.
    EXPECT_LT(MakeDrawableSortKey(0, 3, 10.0f, 200, 0), MakeDrawableSortKey(0, 3, 10.0f, 100, 0));
    EXPECT_LT(MakeDrawableSortKey(1, 3, 10.0f, 100, 0), MakeDrawableSortKey(1, 3, 10.0f, 200, 0));
    // Near first for 0, 2 and 4; far first for 1, 3 and 5.
    for (int32_t type = 0; type < DRAWABLE_SORT_KEY_NTYPES; ++type) {
        const uint64_t nearKey = MakeDrawableSortKey(type, 3, 10.0f, 0, 7);
        const uint64_t farKey = MakeDrawableSortKey(type, 3, 5000.0f, 0, 7);
        const uint64_t beyondKey = MakeDrawableSortKey(type, 3, 5e9f, 0, 7);
        if (type % 2 == 0) {
            EXPECT_LT(nearKey, farKey) << "type " << type;
            EXPECT_LT(farKey, beyondKey) << "type " << type;
        } else {
            EXPECT_GT(nearKey, farKey) << "type " << type;
            EXPECT_GT(farKey, beyondKey) << "type " << type;
        }
    }
    // The tag outranks depth except in types 4 and 5.
    EXPECT_LT(MakeDrawableSortKey(0, 1, 5000.0f, 0, 0), MakeDrawableSortKey(0, 2, 1.0f, 0, 0));
    EXPECT_GT(MakeDrawableSortKey(4, 1, 5000.0f, 0, 0), MakeDrawableSortKey(4, 2, 1.0f, 0, 0));
    // Types 2 and 3 group by shader before depth.
    EXPECT_LT(MakeDrawableSortKey(2, 1, 5000.0f, 0, 1), MakeDrawableSortKey(2, 1, 1.0f, 0, 2));
}

TEST(DrawableSortKeyDeathTest, UnknownTypeStops)
{
    EXPECT_DEATH(MakeDrawableSortKey(6, 0, 1.0f, 0, 0), "Unknown sort key type");
    EXPECT_DEATH(MakeDrawableSortKey(-1, 0, 1.0f, 0, 0), "Unknown sort key type");
}

} // namespace
} // namespace zun::graphics
