#include "libs/tidemark/sv2lib/constants/BuildEnvironment.h"
#include "libs/tidemark/sv2lib/constants/BuildType.h"
#include "libs/tidemark/sv2lib/constants/ChatCrownType.h"
#include "libs/tidemark/sv2lib/constants/LocShape.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using namespace zun::tidemark;

TEST(BuildEnvironment, FromStringMatchesWholeNamesInAnyLetterCase)
{
    struct Case {
        std::string m_text;
        int32_t m_expected;
    };
    const Case cases[] = {
        {"LIVE", 0},        {"live", 0},      {"BUILDLIVE", 3}, {"buildlive", 3}, {"BuildLive", 3},
        {"rc", 1},          {"Wip", 2},       {"WIPX", -1},     {"WIP ", -1},     {" WIP", -1},
        {"", -1},           {"LIV", -1},      {"ERROR", -1},    {"INVALID", -1},
        // Only A to Z fold: a byte above 127 is no letter.
        {"W\xC9P", -1},     {std::string("RC\0", 3), -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BuildEnvironment::FromString(c.m_text), c.m_expected) << '"' << c.m_text << '"';
    }
}

TEST(BuildConstants, NamesOfValuesAndInvalidOutsideTheTables)
{
    struct Case {
        int32_t m_value;
        const char* m_environment;
        const char* m_type;
    };
    const Case cases[] = {
        {-2, "INVALID", "INVALID"}, {-1, "ERROR", "ERROR"}, {0, "LIVE", "RC"},         {1, "RC", "WIP"},
        {2, "WIP", "LIVE"},         {3, "BUILDLIVE", "INVALID"}, {4, "INVALID", "INVALID"},
        {INT32_MIN, "INVALID", "INVALID"}, {INT32_MAX, "INVALID", "INVALID"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(BuildEnvironment::GetName(c.m_value), c.m_environment) << c.m_value;
        EXPECT_STREQ(BuildType::GetName(c.m_value), c.m_type) << c.m_value;
    }
    // Each environment name reads back as its value.
    for (int32_t value = 0; value <= 3; ++value) {
        EXPECT_EQ(BuildEnvironment::FromString(BuildEnvironment::GetName(value)), value);
    }
}

TEST(LocShape, LayerAndClassOfEveryShape)
{
    // Layer per shape, and which of the three class tests holds.
    struct Row {
        int32_t m_layer;
        bool m_wall;
        bool m_centrepiece;
        bool m_groundDecor;
    };
    const Row rows[static_cast<int>(LocShapeID::NUM_SHAPES)] = {
        {0, true, false, false},  {0, true, false, false},  {0, true, false, false},  {0, true, false, false},
        {1, false, false, false}, {1, false, false, false}, {1, false, false, false}, {1, false, false, false},
        {1, false, false, false}, {2, true, false, false},  {2, false, true, false},  {2, false, true, false},
        {2, false, false, false}, {2, false, false, false}, {2, false, false, false}, {2, false, false, false},
        {2, false, false, false}, {2, false, false, false}, {2, false, false, false}, {2, false, false, false},
        {2, false, false, false}, {2, false, false, false}, {3, false, false, true},
    };
    for (int32_t shape = 0; shape < static_cast<int32_t>(LocShapeID::NUM_SHAPES); ++shape) {
        EXPECT_EQ(LocShape::GetLayer(shape), rows[shape].m_layer) << shape;
        EXPECT_EQ(LocShape::IsWall(shape), rows[shape].m_wall) << shape;
        EXPECT_EQ(LocShape::IsCentrepiece(shape), rows[shape].m_centrepiece) << shape;
        EXPECT_EQ(LocShape::IsGroundDecor(shape), rows[shape].m_groundDecor) << shape;
    }
    EXPECT_EQ(LocShape::GetLayer(static_cast<int32_t>(LocShapeID::WALL_DIAGONAL)), 2);
    EXPECT_TRUE(LocShape::IsWall(static_cast<int32_t>(LocShapeID::WALL_DIAGONAL)));
}

TEST(LocShapeDeathTest, ShapeOutsideTheTableStops)
{
    EXPECT_DEATH(LocShape::GetLayer(23), "shape >= 0 && shape < \\(int\\)LocShapeID::NUM_SHAPES");
    EXPECT_DEATH(LocShape::IsWall(-1), "NUM_SHAPES");
}

TEST(ChatCrownType, RowsAndImageTags)
{
    struct Row {
        int32_t m_imageId;
        bool m_moderatorStyle;
        bool m_ignorable;
        const char* m_tag;
    };
    const Row rows[ChatCrownType::ENUM_SIZE] = {
        {-1, false, true, ""},         {0, true, true, "<img=0>"},    {1, true, false, "<img=1>"},
        {2, false, true, "<img=2>"},   {3, false, true, "<img=3>"},   {10, false, true, "<img=10>"},
        {22, false, true, "<img=22>"}, {41, false, true, "<img=41>"}, {42, false, true, "<img=42>"},
    };
    for (int32_t value = 0; value < ChatCrownType::ENUM_SIZE; ++value) {
        const ChatCrownType* pCrown = ChatCrownType::Find(value);
        ASSERT_NE(pCrown, nullptr) << value;
        EXPECT_EQ(pCrown->GetValue(), value);
        EXPECT_EQ(pCrown->GetImageId(), rows[value].m_imageId) << value;
        EXPECT_EQ(pCrown->IsModeratorStyle(), rows[value].m_moderatorStyle) << value;
        EXPECT_EQ(pCrown->IsIgnorable(), rows[value].m_ignorable) << value;
        EXPECT_EQ(pCrown->GetImageTag(), rows[value].m_tag) << value;
    }
}

TEST(ChatCrownType, ValuesOutsideTheTableNameNoCrown)
{
    // Crown values come from server messages.
    for (const int32_t value : {9, -1, 255, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(ChatCrownType::Find(value), nullptr) << value;
    }
}

TEST(ChatCrownType, StripImageTagRemovesOnlyCrownTags)
{
    struct Case {
        std::string_view m_name;
        std::string_view m_expected;
    };
    const Case cases[] = {
        {"<img=10>Ann", "Ann"},
        {"<img=0>Ann", "Ann"},
        {"<img=42>", ""},
        // No crown has image 5; -1 is no image.
        {"<img=5>Ann", "<img=5>Ann"},
        {"<img=-1>Ann", "<img=-1>Ann"},
        {"<img=010>Ann", "<img=010>Ann"},
        {"<img=10", "<img=10"},
        {"Ann<img=10>", "Ann<img=10>"},
        {"", ""},
        // Crowns are tried in value order on what the earlier ones left.
        {"<img=0><img=1>Ann", "Ann"},
        {"<img=1><img=0>Ann", "<img=0>Ann"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChatCrownType::StripImageTag(c.m_name), c.m_expected) << c.m_name;
    }
}

} // namespace
