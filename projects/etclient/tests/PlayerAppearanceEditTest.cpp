// The character design's edits of an appearance over a small kit
// catalogue: default kits per gender, kit and colour stepping (with the
// parts no kit fits), the model key and the design message.

#include "projects/etclient/entities/PlayerAppearance.h"

#include <gtest/gtest.h>

#include <vector>

namespace zun {
namespace {

// Kit k belongs to body part parts[k] (gender 0) or parts[k] - 7 (gender 1);
// -1 is a kit that is not selectable.
PlayerAppearance::KitCatalogue Catalogue(std::vector<int32_t> parts)
{
    PlayerAppearance::KitCatalogue catalogue;
    catalogue.m_count = int32_t(parts.size());
    catalogue.m_fits = [parts](int32_t kit, int32_t part, bool female) {
        return kit >= 0 && size_t(kit) < parts.size() && parts[size_t(kit)] >= 0 &&
               parts[size_t(kit)] == part + (female ? PlayerAppearance::BODY_PART_COUNT : 0);
    };
    return catalogue;
}

// Male kits 0-2 for part 0 (kit 1 not selectable), 3 for part 1, 4 for
// part 2; female kits 5 and 6 for part 0, 7 for part 2.
const std::vector<int32_t> KITS = {0, -1, 0, 1, 2, 7, 7, 9};

PlayerAppearance Designed(bool female)
{
    PlayerAppearance appearance;
    appearance.Set(nullptr, {1, 2, 3, 4, 5}, female, -1, Catalogue(KITS));
    return appearance;
}

TEST(PlayerAppearanceEdit, DefaultKitsAreTheFirstThatFitEachPartOfTheGender)
{
    const PlayerAppearance male = Designed(false);
    EXPECT_EQ(male.m_slots[8], 256 + 0);
    EXPECT_EQ(male.m_slots[11], 256 + 3);
    EXPECT_EQ(male.m_slots[4], 256 + 4);
    EXPECT_EQ(male.m_slots[6], 0);
    const PlayerAppearance female = Designed(true);
    EXPECT_EQ(female.m_slots[8], 256 + 5);
    EXPECT_EQ(female.m_slots[11], 0);
    EXPECT_EQ(female.m_slots[4], 256 + 7);

    // The same gender keeps the kits; the other replaces them.
    PlayerAppearance changed = male;
    changed.m_slots[8] = 256 + 2;
    changed.SetGender(false, Catalogue(KITS));
    EXPECT_EQ(changed.m_slots[8], 256 + 2);
    changed.SetGender(true, Catalogue(KITS));
    EXPECT_EQ(changed.m_slots, female.m_slots);
    EXPECT_EQ(changed.m_colours, (PlayerAppearance::Colours{1, 2, 3, 4, 5}));
}

TEST(PlayerAppearanceEdit, KitsStepToTheNextThatFitsAndStayWhenNoneDoes)
{
    struct Case {
        bool female;
        int32_t part;
        bool forward;
        int32_t slot;
        int32_t expected;
    };
    const Case cases[] = {
        {false, 0, true, 8, 256 + 2},  // kit 1 is not selectable
        {false, 0, false, 8, 256 + 2}, // wraps from 0 to the end
        {true, 0, true, 8, 256 + 6},
        {false, 1, true, 11, 256 + 3}, // the only kit of its part: kept
        {false, 3, true, 6, 0},        // an empty slot stays empty
        {true, 1, true, 11, 0},        // part 1 is fixed for gender 1
    };
    for (const Case& c : cases) {
        PlayerAppearance appearance = Designed(c.female);
        appearance.ChangeKit(c.part, c.forward, Catalogue(KITS));
        EXPECT_EQ(appearance.m_slots[size_t(c.slot)], c.expected) << c.female << c.part << c.forward;
    }
    // A kit that no longer fits anything: one pass, then the kit stays.
    PlayerAppearance lonely = Designed(false);
    lonely.ChangeKit(0, true, Catalogue({0}));
    EXPECT_EQ(lonely.m_slots[8], 256 + 0);
    lonely.ChangeKit(0, true, Catalogue({3, 3, 3}));
    EXPECT_EQ(lonely.m_slots[8], 256 + 0);
}

TEST(PlayerAppearanceEdit, ColoursStepWithinTheirPaletteAndColourFourWithinEight)
{
    struct Case {
        int32_t index;
        int32_t from;
        bool forward;
        int32_t length;
        int32_t expected;
    };
    const Case cases[] = {
        {0, 24, true, 25, 0}, {0, 0, false, 25, 24}, {1, 3, true, 29, 4},
        {4, 7, true, 13, 0},  {4, 0, false, 13, 7}, {4, 12, false, 13, 7},
        // Outside the palette (from the server): back into it.
        {2, -5, true, 29, 0}, {2, 40, false, 29, 28},
    };
    for (const Case& c : cases) {
        PlayerAppearance appearance = Designed(false);
        appearance.m_colours[size_t(c.index)] = c.from;
        appearance.ChangeColour(c.index, c.forward, c.length);
        EXPECT_EQ(appearance.m_colours[size_t(c.index)], c.expected) << c.index << " " << c.from;
    }
}

TEST(PlayerAppearanceEdit, TheModelKeyTellsSlotsFiveAndNineApartAndDropsTheStaleModel)
{
    PlayerAppearance a = Designed(false);
    PlayerAppearance b = a;
    a.m_slots[5] = 256 + 1;
    a.m_slots[9] = 256 + 2;
    b.m_slots[5] = 256 + 2;
    b.m_slots[9] = 256 + 1;
    a.Refresh();
    b.Refresh();
    EXPECT_NE(a.GetModelKey(), b.GetModelKey());

    std::vector<uint64_t> dropped;
    a.m_dropModel = [&dropped](uint64_t key) { dropped.push_back(key); };
    const uint64_t before = a.GetModelKey();
    a.Refresh();
    EXPECT_TRUE(dropped.empty());
    a.ChangeColour(0, true, 25);
    EXPECT_EQ(dropped, std::vector<uint64_t>{before});
}

TEST(PlayerAppearanceEdit, TheDesignMessageHoldsGenderPartsAndColours)
{
    PlayerAppearance appearance = Designed(true);
    const std::array<uint8_t, 13> expected = {1, 5, 255, 7, 255, 255, 255, 255, 1, 2, 3, 4, 5};
    EXPECT_EQ(appearance.Write(), expected);
}

} // namespace
} // namespace zun
