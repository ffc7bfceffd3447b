#include "projects/etclient/state/LocChangeList.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace zun {
namespace {

using Slot = std::tuple<int32_t, int32_t, int32_t, int32_t>; // level, x, z, layer

std::vector<Slot> Slots(const LocChangeList& list)
{
    std::vector<Slot> slots;
    for (const LocChange& change : list) {
        slots.emplace_back(change.m_level, change.m_x, change.m_z, change.m_layer);
    }
    return slots;
}

// Every record is found again by its slot, at its own place.
void ExpectIndexed(LocChangeList& list)
{
    for (size_t i = 0; i < list.size(); ++i) {
        const LocChange& change = list[i];
        EXPECT_EQ(list.Find(change.m_level, change.m_x, change.m_z, change.m_layer), &list.At(i)) << "record " << i;
    }
}

LocChange& Add(LocChangeList& list, const Slot& slot, int32_t newId)
{
    LocChange& change = list.Append(std::get<0>(slot), std::get<1>(slot), std::get<2>(slot), std::get<3>(slot));
    change.m_newId = newId;
    return change;
}

TEST(LocChangeListTest, SlotsAreFoundByKeyInsideTheBuildAreaOnly)
{
    LocChangeList list;
    Add(list, {0, 0, 0, 0}, 1);
    Add(list, {3, 103, 103, 3}, 2);
    Add(list, {1, 5, 6, 2}, 3);
    ExpectIndexed(list);
    // Neighbouring keys of each field are other slots.
    for (const Slot& other : {Slot{1, 5, 6, 1}, Slot{1, 5, 7, 2}, Slot{1, 6, 6, 2}, Slot{2, 5, 6, 2}}) {
        EXPECT_EQ(list.Find(std::get<0>(other), std::get<1>(other), std::get<2>(other), std::get<3>(other)), nullptr);
    }
    for (const Slot& outside : {Slot{4, 0, 0, 0}, Slot{-1, 0, 0, 0}, Slot{0, 104, 0, 0}, Slot{0, 0, -1, 0},
                                Slot{0, 0, 0, 4}}) {
        EXPECT_FALSE(LocChangeList::IsSlot(std::get<0>(outside), std::get<1>(outside), std::get<2>(outside),
                                           std::get<3>(outside)));
        EXPECT_EQ(list.Find(std::get<0>(outside), std::get<1>(outside), std::get<2>(outside), std::get<3>(outside)),
                  nullptr);
    }
    list.Clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.Find(1, 5, 6, 2), nullptr);
    Add(list, {1, 5, 6, 2}, 4);
    EXPECT_EQ(list.Find(1, 5, 6, 2)->m_newId, 4);
}

// The walk drops what its step ends and closes the gaps: the records that
// move forward must still be found where they now are.
TEST(LocChangeListTest, WalkDropsDoneRecordsAndKeepsTheOthersInOrder)
{
    LocChangeList list;
    for (int32_t i = 0; i < 8; ++i) {
        Add(list, {0, i, 10, 0}, i);
    }
    std::vector<size_t> visited;
    list.Advance([&](size_t position) {
        visited.push_back(position);
        return list.At(position).m_newId % 3 == 0; // 0, 3 and 6 end
    });
    EXPECT_EQ(visited, (std::vector<size_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(Slots(list), (std::vector<Slot>{{0, 1, 10, 0}, {0, 2, 10, 0}, {0, 4, 10, 0}, {0, 5, 10, 0},
                                              {0, 7, 10, 0}}));
    ExpectIndexed(list);
    EXPECT_EQ(list.Find(0, 3, 10, 0), nullptr);

    list.RemoveIf([](const LocChange& change) { return change.m_newId == 1 || change.m_newId == 7; });
    EXPECT_EQ(Slots(list), (std::vector<Slot>{{0, 2, 10, 0}, {0, 4, 10, 0}, {0, 5, 10, 0}}));
    ExpectIndexed(list);
}

// The step applies changes, which runs scripts, which may queue changes:
// records it appends are walked in the same pass, records it changes keep
// the change, and a record found through the index is the live one
// whether it lies before or after the step's own.
TEST(LocChangeListTest, StepMayFindChangeAndAppendRecords)
{
    LocChangeList list;
    Add(list, {0, 1, 1, 0}, 10); // ends: the next one moves into its place
    Add(list, {0, 2, 2, 0}, 11);
    Add(list, {0, 3, 3, 0}, 12);
    Add(list, {0, 4, 4, 0}, 13);
    std::vector<int32_t> walked;
    list.Advance([&](size_t position) {
        const int32_t id = list.At(position).m_newId;
        walked.push_back(id);
        if (id == 12) {
            list.Find(0, 2, 2, 0)->m_newId = 21; // walked and moved forward
            list.Find(0, 4, 4, 0)->m_newId = 23; // not walked yet
            for (int32_t i = 0; i < 64; ++i) {   // enough to move the records' storage
                Add(list, {1, i, 0, 0}, 100 + i);
            }
        }
        return id == 10 || id >= 100;
    });
    ASSERT_EQ(walked.size(), 4u + 64u);
    EXPECT_EQ(walked[3], 23);
    EXPECT_EQ(walked.back(), 163);
    EXPECT_EQ(Slots(list), (std::vector<Slot>{{0, 2, 2, 0}, {0, 3, 3, 0}, {0, 4, 4, 0}}));
    EXPECT_EQ(list[0].m_newId, 21);
    ExpectIndexed(list);
}

TEST(LocChangeListTest, ClearInsideAStepEndsTheWalk)
{
    LocChangeList list;
    for (int32_t i = 0; i < 4; ++i) {
        Add(list, {0, i, 0, 0}, i);
    }
    int32_t steps = 0;
    list.Advance([&](size_t) {
        if (++steps == 2) {
            list.Clear();
        }
        return false;
    });
    EXPECT_EQ(steps, 2);
    EXPECT_TRUE(list.empty());
    Add(list, {0, 9, 9, 1}, 5);
    ExpectIndexed(list);
    list.Advance([](size_t) { return false; });
    EXPECT_EQ(list.size(), 1u);
}

TEST(LocChangeListTest, ShiftMovesRecordsWithTheAreaAndDropsThoseThatLeave)
{
    struct Case {
        const char* name;
        int32_t dx, dz;
        std::vector<Slot> expected;
    };
    const Case cases[] = {
        {"no move", 0, 0, {{0, 0, 50, 0}, {1, 60, 103, 2}, {2, 103, 0, 3}}},
        {"east by a zone", 8, 0, {{1, 52, 103, 2}, {2, 95, 0, 3}}},
        {"south-west by two zones", -16, -16, {{0, 16, 66, 0}}},
        {"north", 0, 40, {{0, 0, 10, 0}, {1, 60, 63, 2}}},
        {"off the area", 104, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocChangeList list;
        Add(list, {0, 0, 50, 0}, 1);
        Add(list, {1, 60, 103, 2}, 2);
        Add(list, {2, 103, 0, 3}, 3);
        list.Shift(c.dx, c.dz);
        EXPECT_EQ(Slots(list), c.expected);
        ExpectIndexed(list);
        // The slots the records left are free for new ones.
        if (c.dx != 0 || c.dz != 0) {
            EXPECT_EQ(list.Find(1, 60, 103, 2), nullptr);
        }
    }
}

} // namespace
} // namespace zun
