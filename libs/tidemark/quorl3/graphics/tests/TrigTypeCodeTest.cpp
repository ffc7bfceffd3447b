#include "libs/tidemark/quorl3/graphics/Trig.h"
#include "libs/tidemark/quorl3/graphics/TypeCode.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using zun::tidemark::Trig;
using zun::tidemark::TypeCode;

TEST(TrigTest, TheNamedEntriesOfTheLegacyStep)
{
    const int32_t* pSin = Trig::GetSinTable();
    const int32_t* pCos = Trig::GetCosTable();
    EXPECT_EQ(pSin[0], 0);
    EXPECT_EQ(pSin[512], 65535) << "the step is a little short of a quarter turn";
    EXPECT_EQ(pCos[0], 65536);
    EXPECT_EQ(pCos[512], 0);
    EXPECT_EQ(pCos[1024], -65535);
    EXPECT_EQ(pSin[1536], -65535);
    EXPECT_EQ(pSin[256], 46340) << "65536 x sin(0.7853981...), truncated";
    EXPECT_EQ(pSin[1024 + 256], -46340) << "negative entries truncate towards zero";
    // Filling again changes nothing and keeps the tables where they are.
    Trig::InitTables();
    EXPECT_EQ(Trig::GetSinTable(), pSin);
    for (int32_t i = 0; i < Trig::COUNT; ++i) {
        ASSERT_EQ(pSin[i], int32_t(65536.0 * std::sin(i * 0.0030679615))) << i;
        ASSERT_EQ(pCos[i], int32_t(65536.0 * std::cos(i * 0.0030679615))) << i;
    }
}

// Typecodes composed in the test from the bit layout: x 0-6, z 7-13,
// level 14-15, kind 16-18, non-interactive 19, id 20-51, layer 52-53.
uint64_t Compose(uint64_t x, uint64_t z, uint64_t level, uint64_t kind, uint64_t flag, uint64_t id, uint64_t layer)
{
    return x | z << 7 | level << 14 | kind << 16 | flag << 19 | id << 20 | layer << 52;
}

TEST(TypeCodeTest, FieldsSitInTheirBitsAndComeBackOut)
{
    struct Case {
        int32_t x, z, level;
        bool nonInteractive;
        int32_t id, layer;
    };
    const Case cases[] = {
        {0, 0, 0, false, 0, 0},         {127, 127, 3, true, 0x7FFFFFFF, 3}, {5, 90, 2, false, 12345, 1},
        {64, 1, 1, true, -1, 2},        {3, 4, 0, false, INT32_MIN, 3},
    };
    for (const Case& c : cases) {
        const uint64_t loc = TypeCode::MakeLoc(c.x, c.z, c.level, c.nonInteractive, c.id, c.layer);
        EXPECT_EQ(loc, Compose(c.x, c.z, c.level, 2, c.nonInteractive, uint32_t(c.id), c.layer));
        EXPECT_EQ(TypeCode::GetX(loc), c.x);
        EXPECT_EQ(TypeCode::GetZ(loc), c.z);
        EXPECT_EQ(TypeCode::GetLevel(loc), c.level);
        EXPECT_EQ(TypeCode::GetKind(loc), TypeCode::KIND_LOC);
        EXPECT_EQ(TypeCode::IsInteractive(loc), !c.nonInteractive);
        EXPECT_EQ(TypeCode::GetId(loc), c.id) << "the layer never shows in the id";
        EXPECT_EQ(TypeCode::GetLayer(loc), c.layer);
        const uint64_t npc = TypeCode::Make(c.x, c.z, c.level, TypeCode::KIND_NPC, c.nonInteractive, c.id);
        EXPECT_EQ(npc, Compose(c.x, c.z, c.level, 1, c.nonInteractive, uint32_t(c.id), 0));
        EXPECT_EQ(TypeCode::GetId(npc), c.id);
    }
    // Fields out of range are cut to their bits, never spill into the next.
    EXPECT_EQ(TypeCode::MakeLoc(128 + 5, -1, 6, false, 7, 5), Compose(5, 127, 2, 2, 0, 7, 1));
}

} // namespace
