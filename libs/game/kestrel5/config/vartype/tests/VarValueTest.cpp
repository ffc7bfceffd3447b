#include "libs/game/kestrel5/config/vartype/VarValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>

namespace {

using zun::game::BaseVarType;
using zun::game::CoordFine;
using zun::game::VarValue;
using zun::game::VarValueHash;

TEST(VarValue, HoldsEachKindWithItsKind)
{
    EXPECT_EQ(VarValue::OfInt(-7).GetInt(), -7);
    EXPECT_EQ(VarValue::OfInt(-7).GetType(), BaseVarType::INTEGER);
    EXPECT_EQ(VarValue::OfLong(int64_t(1) << 40).GetLong(), int64_t(1) << 40);
    EXPECT_EQ(VarValue::OfLong(0).GetType(), BaseVarType::LONG);
    EXPECT_EQ(VarValue::OfString("héllo").GetString(), "héllo");
    EXPECT_EQ(VarValue::OfString("").GetType(), BaseVarType::STRING);
    const VarValue coord = VarValue::OfCoordFine(CoordFine(2, 1.5f, 2.5f, 3.5f));
    EXPECT_EQ(coord.GetType(), BaseVarType::COORDFINE);
    EXPECT_EQ(coord.GetCoordFine().level, 2);
    EXPECT_EQ(coord.GetCoordFine().z, 3.5f);

    VarValue value;
    EXPECT_TRUE(value.IsEmpty());
    value.SetString("a text long enough to need its own block of memory");
    value.SetInt(3);
    EXPECT_EQ(value.GetType(), BaseVarType::INTEGER);
    EXPECT_EQ(value.GetInt(), 3);
    value.Reset();
    EXPECT_TRUE(value.IsEmpty());
}

TEST(VarValue, CopiesAreIndependentAndMovesEmptyTheSource)
{
    VarValue text = VarValue::OfString("a text long enough to need its own block of memory");
    VarValue copy(text);
    EXPECT_EQ(copy, text);
    copy.SetString("other");
    EXPECT_EQ(text.GetString(), "a text long enough to need its own block of memory");

    VarValue target = VarValue::OfInt(1);
    target = text;
    EXPECT_EQ(target, text);
    const VarValue& self = target;
    target = self;
    EXPECT_EQ(target, text);

    VarValue moved(std::move(text));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(text.Hash(), 0u);
    EXPECT_EQ(moved.GetString().size(), 50u);

    target = std::move(moved);
    EXPECT_TRUE(moved.IsEmpty());
    EXPECT_EQ(target.GetType(), BaseVarType::STRING);
}

TEST(VarValue, Equality)
{
    struct Case {
        const char* name;
        VarValue a;
        VarValue b;
        bool equal;
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {"two empty values", VarValue(), VarValue(), true},
        {"empty and INTEGER 0", VarValue(), VarValue::OfInt(0), false},
        {"LONG 5 and INTEGER 5", VarValue::OfLong(5), VarValue::OfInt(5), false},
        {"INTEGER 5 and 5", VarValue::OfInt(5), VarValue::OfInt(5), true},
        {"INTEGER 5 and 6", VarValue::OfInt(5), VarValue::OfInt(6), false},
        {"LONG high bits", VarValue::OfLong(int64_t(1) << 33), VarValue::OfLong(0), false},
        {"text and text plus one", VarValue::OfString("ab"), VarValue::OfString("abc"), false},
        {"texts equal", VarValue::OfString("abc"), VarValue::OfString("abc"), true},
        {"texts differ after a NUL", VarValue::OfString(std::string_view("a\0b", 3)),
         VarValue::OfString(std::string_view("a\0c", 3)), false},
        {"coords equal", VarValue::OfCoordFine({1, 2.0f, 3.0f, 4.0f}), VarValue::OfCoordFine({1, 2.0f, 3.0f, 4.0f}), true},
        {"coords differ in level", VarValue::OfCoordFine({1, 2.0f, 3.0f, 4.0f}), VarValue::OfCoordFine({0, 2.0f, 3.0f, 4.0f}),
         false},
        {"coords differ in y", VarValue::OfCoordFine({1, 2.0f, 3.0f, 4.0f}), VarValue::OfCoordFine({1, 2.0f, 3.5f, 4.0f}),
         false},
        {"coords compare as floats", VarValue::OfCoordFine({0, 0.0f, 0.0f, 0.0f}), VarValue::OfCoordFine({0, -0.0f, 0.0f, 0.0f}),
         true},
        {"NaN coordinates", VarValue::OfCoordFine({0, nan, 0.0f, 0.0f}), VarValue::OfCoordFine({0, nan, 0.0f, 0.0f}), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.name;
        EXPECT_EQ(c.b == c.a, c.equal) << c.name;
        if (c.equal) {
            EXPECT_EQ(c.a.Hash(), c.b.Hash()) << c.name;
        }
    }
}

// Golden values: the integer forms, published FNV-1 vectors for texts, and
// the coordinate mix worked out by hand from the float products.
TEST(VarValue, HashGoldenValues)
{
    struct Case {
        const char* name;
        VarValue value;
        uint64_t hash;
    };
    const Case cases[] = {
        {"empty", VarValue(), 0},
        {"INTEGER -1", VarValue::OfInt(-1), 0xFFFFFFFFFFFFFFFFull},
        {"INTEGER 5", VarValue::OfInt(5), 5},
        {"LONG -2", VarValue::OfLong(-2), 0xFFFFFFFFFFFFFFFEull},
        {"LONG 2^40", VarValue::OfLong(int64_t(1) << 40), uint64_t(1) << 40},
        {"empty text", VarValue::OfString(""), 0x811C9DC5u},
        {"text a", VarValue::OfString("a"), 0x050C5D7Eu},
        {"text foobar", VarValue::OfString("foobar"), 0x31F0B262u},
        {"default coordinate: level -1 gives the top two bits", VarValue::OfCoordFine(CoordFine()), 0xC0000000u},
        {"x 1 on level 1", VarValue::OfCoordFine({1, 1.0f, 0.0f, 0.0f}), 0x4466F460u},
        {"negative z mixes into 64 bits", VarValue::OfCoordFine({0, 0.5f, 2.0f, -1.0f}), 0xFFFFFFFFFB7BFB50ull},
        {"fractions truncate after the float product", VarValue::OfCoordFine({2, 3200.25f, 0.0f, -7.5f}),
         0xFFFFFFC8D2A58200ull},
        {"only the two low level bits count", VarValue::OfCoordFine({5, 0.0f, 0.0f, 0.0f}), 0x40000000u},
        {"NaN gives 0", VarValue::OfCoordFine({0, std::nanf(""), 0.0f, 0.0f}), 0},
        {"huge product saturates", VarValue::OfCoordFine({3, 1e30f, 0.0f, 0.0f}), 0x7FFFFFFFFFFFFFFFull},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.Hash(), c.hash) << c.name;
    }
}

TEST(VarValue, KeysOfAHashMap)
{
    std::unordered_map<VarValue, int, VarValueHash> map;
    map[VarValue::OfInt(5)] = 1;
    map[VarValue::OfLong(5)] = 2;
    map[VarValue::OfString("5")] = 3;
    map[VarValue()] = 4;
    map[VarValue::OfInt(5)] += 10;
    EXPECT_EQ(map.size(), 4u);
    EXPECT_EQ(map.at(VarValue::OfInt(5)), 11);
    EXPECT_EQ(map.at(VarValue::OfLong(5)), 2);
    EXPECT_EQ(map.at(VarValue()), 4);
}

TEST(VarValueDeathTest, AccessorOfAnotherKindOrAnEmptyValueIsFatal)
{
    const VarValue number = VarValue::OfInt(4);
    EXPECT_DEATH(static_cast<void>(number.GetLong()), "m_type == BaseVarType::LONG");
    EXPECT_DEATH(static_cast<void>(number.GetString()), "m_type == BaseVarType::STRING");
    VarValue source = VarValue::OfCoordFine(CoordFine());
    VarValue target(std::move(source));
    EXPECT_DEATH(static_cast<void>(source.GetCoordFine()), "m_type == BaseVarType::COORDFINE");
    EXPECT_DEATH(static_cast<void>(VarValue().GetInt()), "m_type == BaseVarType::INTEGER");
}

} // namespace
