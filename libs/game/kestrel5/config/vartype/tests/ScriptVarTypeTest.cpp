#include "libs/game/kestrel5/config/vartype/ScriptVarType.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <vector>

namespace {

using zun::game::BaseVarType;
using zun::game::CoordFine;
using zun::game::ScriptVarType;
using zun::game::VarValue;

struct Row {
    int32_t id;
    int32_t legacyChar;
    VarValue defaultValue; // its kind is the type's kind
};

// Every type, in ascending id order: id, legacy character (decimal byte),
// and the default value with its kind.
std::vector<Row> ExpectedRows()
{
    return {
        {0, 105, VarValue::OfInt(0)},
        {1, 49, VarValue::OfInt(0)},
        {3, 58, VarValue::OfInt(-1)},
        {4, 59, VarValue::OfInt(-1)},
        {5, 64, VarValue::OfInt(-1)},
        {6, 65, VarValue::OfInt(-1)},
        {7, 67, VarValue::OfInt(-1)},
        {8, 72, VarValue::OfInt(-1)},
        {9, 73, VarValue::OfInt(-1)},
        {10, 75, VarValue::OfInt(-1)},
        {11, 77, VarValue::OfInt(-1)},
        {12, 78, VarValue::OfInt(-1)},
        {14, 80, VarValue::OfInt(-1)},
        {16, 82, VarValue::OfInt(-1)},
        {17, 83, VarValue::OfInt(-1)},
        {18, 84, VarValue::OfInt(-1)},
        {19, 86, VarValue::OfInt(-1)},
        {20, 94, VarValue::OfInt(-1)},
        {21, 96, VarValue::OfInt(-1)},
        {22, 99, VarValue::OfInt(-1)},
        {23, 100, VarValue::OfInt(-1)},
        {24, 101, VarValue::OfInt(-1)},
        {25, 102, VarValue::OfInt(-1)},
        {26, 103, VarValue::OfInt(-1)},
        {28, 106, VarValue::OfInt(-1)},
        {29, 107, VarValue::OfInt(-1)},
        {30, 108, VarValue::OfInt(-1)},
        {31, 109, VarValue::OfInt(-1)},
        {32, 110, VarValue::OfInt(-1)},
        {33, 111, VarValue::OfInt(-1)},
        {34, 112, VarValue::OfInt(-1)},
        {36, 115, VarValue::OfString("")},
        {37, 116, VarValue::OfInt(-1)},
        {38, 117, VarValue::OfInt(-1)},
        {39, 118, VarValue::OfInt(-1)},
        {40, 120, VarValue::OfInt(-1)},
        {41, 121, VarValue::OfInt(-1)},
        {42, 122, VarValue::OfInt(-1)},
        {43, 124, VarValue::OfInt(-1)},
        {44, 128, VarValue::OfInt(-1)},
        {46, 135, VarValue::OfInt(-1)},
        {47, 137, VarValue::OfInt(-1)},
        {48, 138, VarValue::OfInt(-1)},
        {49, 140, VarValue::OfLong(-1)},
        {50, 142, VarValue::OfCoordFine(CoordFine(-1, 0.0f, 0.0f, 0.0f))},
        {51, 154, VarValue::OfInt(-1)},
        {53, 161, VarValue::OfInt(-1)},
        {55, 163, VarValue::OfInt(-1)},
        {56, 167, VarValue::OfLong(-1)},
        {57, 171, VarValue::OfInt(-1)},
        {58, 174, VarValue::OfInt(-1)},
        {59, 181, VarValue::OfInt(-1)},
        {60, 182, VarValue::OfInt(-1)},
        {61, 198, VarValue::OfInt(-1)},
        {62, 215, VarValue::OfInt(-1)},
        {63, 222, VarValue::OfInt(-1)},
        {64, 225, VarValue::OfInt(-1)},
        {66, 233, VarValue::OfInt(-1)},
        {67, 237, VarValue::OfInt(-1)},
        {68, 238, VarValue::OfInt(-1)},
        {69, 243, VarValue::OfInt(-1)},
        {70, 250, VarValue::OfInt(-1)},
        {71, 251, VarValue::OfLong(-1)},
        {72, 206, VarValue::OfInt(-1)},
        {73, 74, VarValue::OfInt(-1)},
        {74, 208, VarValue::OfInt(-1)},
        {89, 242, VarValue::OfInt(-1)},
        {94, 234, VarValue::OfInt(-1)},
        {95, 240, VarValue::OfInt(-1)},
        {96, 229, VarValue::OfInt(-1)},
        {97, 97, VarValue::OfInt(-1)},
        {98, 70, VarValue::OfInt(-1)},
        {99, 76, VarValue::OfInt(-1)},
        {100, 169, VarValue::OfInt(-1)},
        {101, 221, VarValue::OfInt(-1)},
        {102, 172, VarValue::OfInt(-1)},
        {103, 248, VarValue::OfInt(-1)},
        {104, 228, VarValue::OfInt(-1)},
        {105, 227, VarValue::OfInt(-1)},
        {106, 226, VarValue::OfInt(-1)},
        {107, 224, VarValue::OfInt(-1)},
        {108, 192, VarValue::OfInt(-1)},
        {109, 210, VarValue::OfInt(-1)},
        {110, 207, VarValue::OfLong(0)},
        {111, 204, VarValue::OfInt(-1)},
        {112, 201, VarValue::OfInt(-1)},
        {113, 202, VarValue::OfInt(-1)},
        {114, 247, VarValue::OfInt(-1)},
        {117, 149, VarValue::OfInt(-1)},
        {118, 194, VarValue::OfLong(-1)},
        {119, 195, VarValue::OfInt(-1)},
        {120, 197, VarValue::OfInt(-1)},
        {121, 203, VarValue::OfInt(-1)},
        {122, 205, VarValue::OfInt(-1)},
        {123, 213, VarValue::OfInt(-1)},
        {124, 178, VarValue::OfInt(-1)},
        {125, 170, VarValue::OfInt(-1)},
        {126, 63, VarValue::OfInt(0)},
        {127, 63, VarValue::OfInt(-1)},
        {129, 216, VarValue::OfInt(-1)},
        {131, 152, VarValue::OfInt(-1)},
        {133, 153, VarValue::OfInt(-1)},
    };
}

TEST(ScriptVarType, RegistryHoldsEveryTypeWithItsCharacterKindAndDefault)
{
    const std::vector<Row> rows = ExpectedRows();
    ASSERT_EQ(rows.size(), size_t(ScriptVarType::COUNT));
    for (const Row& row : rows) {
        const ScriptVarType* pType = ScriptVarType::FromId(row.id);
        ASSERT_NE(pType, nullptr) << row.id;
        EXPECT_EQ(pType->id, row.id);
        EXPECT_EQ(pType->legacyChar, row.legacyChar) << row.id;
        EXPECT_EQ(pType->baseType, row.defaultValue.GetType()) << row.id;
        EXPECT_EQ(pType->defaultValue.GetType(), pType->baseType) << row.id;
        EXPECT_EQ(pType->defaultValue, row.defaultValue) << row.id;
    }
}

TEST(ScriptVarType, IdsWithoutATypeGiveNone)
{
    std::set<int32_t> ids;
    for (const Row& row : ExpectedRows()) {
        ids.insert(row.id);
    }
    int32_t without = 0;
    for (int32_t id = -300; id < 300; ++id) {
        if (ids.count(id) == 0) {
            EXPECT_EQ(ScriptVarType::FromId(id), nullptr) << id;
            ++without;
        }
    }
    EXPECT_EQ(without, 600 - ScriptVarType::COUNT);
    EXPECT_EQ(ScriptVarType::FromId(std::numeric_limits<int32_t>::max()), nullptr);
    EXPECT_EQ(ScriptVarType::FromId(std::numeric_limits<int32_t>::min()), nullptr);
    EXPECT_EQ(ScriptVarType::FromId(133)->legacyChar, 153);
}

// Character 63 belongs to 126 and 127; the first registered keeps it.
TEST(ScriptVarType, CharactersFindTheFirstTypeRegistered)
{
    std::vector<int32_t> firstOf(256, -1);
    for (const Row& row : ExpectedRows()) {
        if (firstOf[size_t(row.legacyChar)] == -1) {
            firstOf[size_t(row.legacyChar)] = row.id;
        }
    }
    for (int32_t c = 0; c < 256; ++c) {
        const ScriptVarType* pType = ScriptVarType::FromLegacyChar(uint8_t(c));
        if (firstOf[size_t(c)] == -1) {
            EXPECT_EQ(pType, nullptr) << c;
        } else {
            ASSERT_NE(pType, nullptr) << c;
            EXPECT_EQ(pType->id, firstOf[size_t(c)]) << c;
        }
    }
    EXPECT_EQ(ScriptVarType::FromLegacyChar(63)->id, 126);
    EXPECT_EQ(ScriptVarType::FromId(127)->legacyChar, 63);
}

// Taken down (lookups answer none) and built again, in the client's order.
TEST(ScriptVarType, TakenDownBeforeTheBaseKindsAndBuiltAgain)
{
    ScriptVarType::DestroyAll();
    EXPECT_FALSE(ScriptVarType::AreCreated());
    EXPECT_EQ(ScriptVarType::FromId(36), nullptr);
    EXPECT_EQ(ScriptVarType::FromLegacyChar(115), nullptr);
    BaseVarType::DestroyAll();
    EXPECT_EQ(BaseVarType::INTEGER, nullptr);

    BaseVarType::CreateAll();
    ScriptVarType::CreateAll();
    ASSERT_NE(ScriptVarType::FromId(36), nullptr);
    EXPECT_EQ(ScriptVarType::FromId(36)->baseType, BaseVarType::STRING);
    EXPECT_EQ(ScriptVarType::FromId(110)->defaultValue, VarValue::OfLong(0));
}

TEST(ScriptVarTypeDeathTest, NeedsTheBaseKindsAndIsBuiltOnce)
{
    EXPECT_DEATH(ScriptVarType::CreateAll(), "created twice");
    EXPECT_DEATH(
        {
            ScriptVarType::DestroyAll();
            BaseVarType::DestroyAll();
            ScriptVarType::CreateAll();
        },
        "the base kinds must exist first");
}

} // namespace
