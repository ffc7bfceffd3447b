// The world list's script sort: the comparison rules by key, two-key
// sorts, a list of equal worlds and lists built to defeat a plain
// quicksort.

#include "projects/etclient/titlescreen/WorldListOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

namespace zun {
namespace {

struct World {
    int32_t id = 0;
    int32_t flags = 0;
    int32_t population = 0;
    int32_t location = 0;
    std::string activity = "-";
};

WorldSortFields FieldsOf(const World* p)
{
    return WorldSortFields{p->id, p->flags, p->population, p->location, p->activity};
}

std::vector<int32_t> SortedIds(std::vector<World>& worlds, int32_t key1, bool desc1, int32_t key2 = -1,
                               bool desc2 = false)
{
    std::vector<World*> order;
    for (World& world : worlds) {
        order.push_back(&world);
    }
    SortWorldsBy(order.data(), order.size(), key1, desc1, key2, desc2, FieldsOf);
    std::vector<int32_t> ids;
    for (const World* p : order) {
        ids.push_back(p->id);
    }
    return ids;
}

TEST(WorldListOrderTest, KeysOrderAsTheirRulesSay)
{
    std::vector<World> worlds = {
        {1, 0, 300, 5, "abcd"}, {2, 8, -1, 2, "-"}, {3, 1, 2000, 9, "abc"}, {4, 2, 0, 1, "b"},
    };
    EXPECT_EQ(SortedIds(worlds, 0, false), std::vector<int32_t>({1, 2, 3, 4}));
    // Offline last both ways.
    EXPECT_EQ(SortedIds(worlds, 1, false), std::vector<int32_t>({4, 1, 3, 2}));
    EXPECT_EQ(SortedIds(worlds, 1, true), std::vector<int32_t>({3, 1, 4, 2}));
    EXPECT_EQ(SortedIds(worlds, 2, false), std::vector<int32_t>({4, 2, 1, 3}));
    // "abc" before "abcd"; no activity last both ways.
    EXPECT_EQ(SortedIds(worlds, 3, false), std::vector<int32_t>({3, 1, 4, 2}));
    EXPECT_EQ(SortedIds(worlds, 3, true), std::vector<int32_t>({4, 1, 3, 2}));
    // Flag 8 first descending, then ids.
    EXPECT_EQ(SortedIds(worlds, 4, true, 0, false), std::vector<int32_t>({2, 1, 3, 4}));
    EXPECT_EQ(SortedIds(worlds, 7, false, 0, true), std::vector<int32_t>({4, 2, 1, 3}));
    EXPECT_EQ(SortedIds(worlds, 99, false), std::vector<int32_t>({1, 2, 3, 4}));
}

TEST(WorldListOrderTest, ExtremeIdsCompareWithoutOverflow)
{
    std::vector<World> worlds = {{2147483647}, {-2147483647 - 1}, {0}, {1}};
    EXPECT_EQ(SortedIds(worlds, 0, false), std::vector<int32_t>({-2147483647 - 1, 0, 1, 2147483647}));
}

TEST(WorldListOrderTest, LargeEqualAndCraftedListsSort)
{
    // 100000 equal worlds: the even split keeps this n log n.
    std::vector<World> equal(100000, World{5, 0, 100, 1, "x"});
    for (size_t i = 0; i < equal.size(); ++i) {
        equal[i].id = int32_t(i % 3 == 0 ? 5 : 5);
    }
    std::vector<World*> order;
    for (World& world : equal) {
        order.push_back(&world);
    }
    SortWorldsBy(order.data(), order.size(), 1, false, -1, false, FieldsOf);
    EXPECT_EQ(order.size(), equal.size());

    // Shapes that drive a middle-pivot quicksort to its worst splits: organ
    // pipes, sawtooth, sorted, reversed; and two keys.
    const int32_t n = 50000;
    std::vector<std::vector<int32_t>> shapes(4);
    for (int32_t i = 0; i < n; ++i) {
        shapes[0].push_back(i < n / 2 ? i : n - i);
        shapes[1].push_back(i % 7);
        shapes[2].push_back(i);
        shapes[3].push_back(n - i);
    }
    for (const std::vector<int32_t>& shape : shapes) {
        std::vector<World> worlds;
        for (size_t i = 0; i < shape.size(); ++i) {
            worlds.push_back(World{int32_t(i), 0, shape[i], shape[i] % 3, "-"});
        }
        std::vector<World*> items;
        for (World& world : worlds) {
            items.push_back(&world);
        }
        SortWorldsBy(items.data(), items.size(), 2, true, 1, false, FieldsOf);
        EXPECT_TRUE(std::is_sorted(items.begin(), items.end(), [](const World* a, const World* b) {
            if (a->location != b->location) {
                return a->location > b->location;
            }
            return a->population < b->population;
        }));
    }
}

} // namespace
} // namespace zun
