#include "projects/etclient/interfaces/ComponentEvents.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using zun::ComponentEvents;

constexpr int32_t CombinedId(int32_t interfaceId, int32_t component)
{
    return static_cast<int32_t>(static_cast<uint32_t>(interfaceId) << 16 | static_cast<uint32_t>(component));
}

TEST(ComponentEvents, SetReplacesAndSplitsRanges)
{
    ComponentEvents events;
    const int32_t c = CombinedId(5, 3);
    events.Set(c, 0, 100, 1);
    events.Set(c, 10, 20, 2);
    events.Set(c, 95, 200, 3);
    const struct {
        int32_t m_sub;
        std::optional<int32_t> m_mask;
    } cases[] = {{-1, std::nullopt}, {0, 1},  {9, 1},  {10, 2},  {20, 2},  {21, 1},
                 {94, 1},            {95, 3}, {200, 3}, {201, std::nullopt}};
    for (const auto& k : cases) {
        EXPECT_EQ(events.Get(c, k.m_sub), k.m_mask) << k.m_sub;
    }
    EXPECT_EQ(events.GetRangeCount(), 4u);
    // A range inside one range, and one over several.
    events.Set(c, 5, 150, 4);
    EXPECT_EQ(events.Get(c, 4), 1);
    EXPECT_EQ(events.Get(c, 5), 4);
    EXPECT_EQ(events.Get(c, 150), 4);
    EXPECT_EQ(events.Get(c, 151), 3);
    EXPECT_EQ(events.GetRangeCount(), 3u);
}

TEST(ComponentEvents, LastBelowFirstChangesNothingAndWholeRangesStayOneEntry)
{
    ComponentEvents events;
    events.Set(7, 10, 9, 1);
    events.Add(7, 10, 9, 1);
    EXPECT_TRUE(events.IsEmpty());
    // Both 65535 on the wire: the component's own mask.
    events.Set(7, -1, -1, 6);
    EXPECT_EQ(events.Get(7, -1), 6);
    EXPECT_EQ(events.Get(7, 0), std::nullopt);
    // Every sub id at once costs one range, however often it is sent.
    for (int i = 0; i < 1000; ++i) {
        events.Set(8, 0, 65534, i);
    }
    EXPECT_EQ(events.Get(8, 65534), 999);
    EXPECT_EQ(events.GetRangeCount(), 2u);
}

TEST(ComponentEvents, AddKeepsTheMasksAlreadyHeld)
{
    ComponentEvents events;
    events.Add(1, 10, 20, 1);
    events.Add(1, 30, 40, 2);
    events.Add(1, 0, 50, 3);
    events.Add(1, 15, 35, 4);
    const std::pair<int32_t, int32_t> cases[] = {{0, 3}, {9, 3}, {10, 1}, {20, 1}, {21, 3},
                                                 {29, 3}, {30, 2}, {40, 2}, {41, 3}, {50, 3}};
    for (const auto& [sub, mask] : cases) {
        EXPECT_EQ(events.Get(1, sub), mask) << sub;
    }
    EXPECT_EQ(events.Get(1, 51), std::nullopt);
}

TEST(ComponentEvents, RemovingAnInterfaceKeepsTheNextInterfacesComponentZero)
{
    ComponentEvents events;
    // Component 0 of interface 9 with sub id -1, the key that a 64-bit key's
    // top bits would have given to interface 8.
    events.Set(CombinedId(9, 0), -1, -1, 0x11);
    events.Set(CombinedId(8, 0), -1, 5, 0x22);
    events.Set(CombinedId(8, 65535), 0, 0, 0x33);
    events.Set(CombinedId(7, 65535), -1, -1, 0x44);
    // Interfaces above 32767 have negative combined ids.
    events.Set(CombinedId(40000, 2), 1, 1, 0x55);
    events.RemoveInterface(8);
    EXPECT_EQ(events.Get(CombinedId(8, 0), -1), std::nullopt);
    EXPECT_EQ(events.Get(CombinedId(8, 65535), 0), std::nullopt);
    EXPECT_EQ(events.Get(CombinedId(9, 0), -1), 0x11);
    EXPECT_EQ(events.Get(CombinedId(7, 65535), -1), 0x44);
    events.RemoveInterface(40000);
    EXPECT_EQ(events.Get(CombinedId(40000, 2), 1), std::nullopt);
    events.Clear();
    EXPECT_TRUE(events.IsEmpty());
}

} // namespace
