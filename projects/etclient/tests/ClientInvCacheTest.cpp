// The client's inventory cache: its queries, growth and removal, the
// server's inventory messages filling the store the client makes by
// default, login completion emptying it, and the store's slot cap.

#include "projects/etclient/Client.h"
#include "projects/etclient/vars/ClientInvCache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace zun {
namespace {

using InvBytes = std::vector<uint8_t>;

void ExpectSlots(const ClientInvCache& cache, int32_t inventory, const std::vector<std::pair<int32_t, int32_t>>& slots)
{
    const ClientInvCache::CachedInventory* pInventory = cache.Find(inventory);
    ASSERT_NE(pInventory, nullptr);
    ASSERT_EQ(pInventory->m_objIds.size(), slots.size());
    ASSERT_EQ(pInventory->m_counts.size(), slots.size());
    for (size_t i = 0; i < slots.size(); ++i) {
        EXPECT_EQ(cache.GetObjId(inventory, int32_t(i)), slots[i].first) << i;
        EXPECT_EQ(cache.GetCount(inventory, int32_t(i)), slots[i].second) << i;
    }
}

TEST(ClientInvCache, MissingInventoriesAndSlotsReadAsEmpty)
{
    ClientInvCache cache;
    EXPECT_EQ(cache.GetObjId(7, 0), -1);
    EXPECT_EQ(cache.GetCount(7, 0), 0);
    EXPECT_EQ(cache.GetTotal(7, 995), 0);
    cache.SetSlot(7, 2, 995, 4);
    for (const int32_t slot : {-1, 3, 1000, std::numeric_limits<int32_t>::min()}) {
        EXPECT_EQ(cache.GetObjId(7, slot), -1) << slot;
        EXPECT_EQ(cache.GetCount(7, slot), 0) << slot;
    }
    EXPECT_EQ(cache.GetObjId(7, 2), 995);
    EXPECT_EQ(cache.GetCount(7, 2), 4);
}

TEST(ClientInvCache, SetSlotGrowsWithEmptySlotsAndNeverShrinks)
{
    ClientInvCache cache;
    cache.SetSlot(3, 10, 4151, 1);
    std::vector<std::pair<int32_t, int32_t>> expected(11, {-1, 0});
    expected[10] = {4151, 1};
    ExpectSlots(cache, 3, expected);

    // A lower slot leaves the length alone; emptying keeps it too.
    cache.SetSlot(3, 4, 995, 20);
    expected[4] = {995, 20};
    ExpectSlots(cache, 3, expected);
    cache.EmptyInventory(3);
    ExpectSlots(cache, 3, std::vector<std::pair<int32_t, int32_t>>(11, {-1, 0}));

    // Removed, it reads as missing; set again it starts from one slot.
    cache.DeleteInventory(3);
    EXPECT_EQ(cache.Find(3), nullptr);
    EXPECT_EQ(cache.GetObjId(3, 10), -1);
    cache.SetSlot(3, 1, 5, 6);
    ExpectSlots(cache, 3, {{-1, 0}, {5, 6}});
    // The store keeps no meaning for ids: other inventories are apart.
    EXPECT_EQ(cache.Find(3 + 32768), nullptr);
    // Emptying or removing a missing inventory does nothing.
    cache.EmptyInventory(99);
    cache.DeleteInventory(99);
    EXPECT_EQ(cache.Find(99), nullptr);
}

TEST(ClientInvCache, TotalsAddTheCountsOfTheObjectAndWrap)
{
    ClientInvCache cache;
    cache.SetSlot(1, 0, 995, 10);
    cache.SetSlot(1, 1, 995, 5);
    cache.SetSlot(1, 2, 4151, 1);
    cache.SetSlot(1, 5, 995, -3);
    EXPECT_EQ(cache.GetTotal(1, 995), 12);
    EXPECT_EQ(cache.GetTotal(1, 4151), 1);
    EXPECT_EQ(cache.GetTotal(1, 1), 0);
    // Slots 3 and 4 are empty: -1 still totals 0.
    EXPECT_EQ(cache.GetTotal(1, -1), 0);

    // Counts are the server's: a sum past int32 wraps.
    cache.SetSlot(2, 0, 7, std::numeric_limits<int32_t>::max());
    cache.SetSlot(2, 1, 7, 2);
    EXPECT_EQ(cache.GetTotal(2, 7), std::numeric_limits<int32_t>::min() + 1);
}

// Readers may keep an inventory found while the table version holds: it
// changes when an inventory is made or dropped, not when slots change.
TEST(ClientInvCache, TheTableVersionChangesWhenInventoriesComeAndGo)
{
    ClientInvCache cache;
    uint64_t version = cache.GetTableVersion();
    const auto changed = [&] {
        const bool result = cache.GetTableVersion() != version;
        version = cache.GetTableVersion();
        return result;
    };
    cache.SetSlot(3, 0, 995, 1);
    EXPECT_TRUE(changed());
    const ClientInvCache::CachedInventory* pFound = cache.Find(3);
    cache.SetSlot(3, 200, 995, 1);
    cache.ClearSlots(3);
    cache.Remove(4);
    cache.SetSlot(3, -1, 995, 1);
    EXPECT_FALSE(changed());
    EXPECT_EQ(cache.Find(3), pFound);
    // More inventories than buckets: the first stays where it was.
    for (int32_t inventory = 100; inventory < 200; ++inventory) {
        cache.SetSlot(inventory, 0, 1, 1);
    }
    EXPECT_TRUE(changed());
    EXPECT_EQ(cache.Find(3), pFound);
    cache.Remove(3);
    EXPECT_TRUE(changed());
    cache.Clear();
    EXPECT_TRUE(changed());
}

// The wire names inventories 0 .. 98303 and slots up to 65535: the store
// stops at its cap instead of following them into gigabytes.
TEST(ClientInvCache, TheStoreStopsAtItsSlotCap)
{
    ClientInvCache cache;
    cache.SetSlot(0, 65535, 1, 1);
    EXPECT_EQ(cache.GetSlotsHeld(), 65536);
    cache.SetSlot(0, -1, 1, 1);
    EXPECT_EQ(cache.GetSlotsHeld(), 65536);

    // New inventories count at their reserve of 32 slots.
    int32_t inventory = 1;
    while (cache.GetSlotsHeld() + ClientInvCache::RESERVED_SLOTS <= ClientInvCache::MAX_SLOTS) {
        cache.SetSlot(inventory++, 0, 2, 2);
    }
    const int64_t held = cache.GetSlotsHeld();
    EXPECT_LE(held, ClientInvCache::MAX_SLOTS);
    cache.SetSlot(inventory, 0, 3, 3);
    EXPECT_EQ(cache.Find(inventory), nullptr);
    cache.SetSlot(0, 70000, 3, 3);
    EXPECT_EQ(cache.GetObjId(0, 70000), -1);
    EXPECT_EQ(cache.GetSlotsHeld(), held);
    // Within what an inventory holds, it still takes values.
    cache.SetSlot(0, 100, 9, 9);
    cache.SetSlot(1, 31, 9, 9);
    EXPECT_EQ(cache.GetObjId(0, 100), 9);
    EXPECT_EQ(cache.GetObjId(1, 31), 9);
    EXPECT_EQ(cache.GetSlotsHeld(), held);

    // Removing gives the room back.
    cache.DeleteInventory(0);
    EXPECT_EQ(cache.GetSlotsHeld(), held - 65536);
    cache.SetSlot(inventory, 0, 3, 3);
    EXPECT_EQ(cache.GetObjId(inventory, 0), 3);
    cache.Clear();
    EXPECT_EQ(cache.GetSlotsHeld(), 0);
    EXPECT_EQ(cache.GetObjId(1, 0), -1);
}

// The client's own store behind the inventory messages.
class ClientInventoryStoreTest : public ::testing::Test {
protected:
    ClientInventoryStoreTest() : m_client(nullptr, ClientServices::MakeNull())
    {
        m_pCache = dynamic_cast<ClientInvCache*>(m_client.GetServices().m_pInventoryCache.get());
    }
    // Kind 13 without a component: each slot object + 1 (u16 little-endian,
    // low byte + 128) and a count (128 - count; below 255).
    const char* Full(int32_t inventory, const std::vector<std::pair<int32_t, int32_t>>& slots)
    {
        InvBytes bytes = {0xFF, 0xFF, 0xFF, 0xFF, uint8_t(inventory >> 8), uint8_t(inventory),
                          uint8_t(slots.size() >> 8), uint8_t(slots.size())};
        for (const auto& [object, count] : slots) {
            const int32_t value = object + 1;
            bytes.insert(bytes.end(), {uint8_t(value + 128), uint8_t(value >> 8), uint8_t(128 - count)});
        }
        tidemark::CheckedPacket p(bytes.data(), bytes.size());
        return m_client.HandleUpdateInvFull(p);
    }

    Client m_client;
    ClientInvCache* m_pCache = nullptr;
};

TEST_F(ClientInventoryStoreTest, AFullUpdateEmptiesTheRestAndLoginCompletionEmptiesAll)
{
    ASSERT_NE(m_pCache, nullptr);
    std::vector<std::pair<int32_t, int32_t>> slots;
    for (int32_t i = 0; i < 28; ++i) {
        slots.push_back({100 + i, 1 + i});
    }
    ASSERT_EQ(Full(93, slots), nullptr);
    ASSERT_EQ(Full(93, {{1, 1}, {2, 2}, {-1, 0}, {4, 4}, {5, 5}}), nullptr);
    std::vector<std::pair<int32_t, int32_t>> expected(28, {-1, 0});
    expected[0] = {1, 1};
    expected[1] = {2, 2};
    expected[3] = {4, 4};
    expected[4] = {5, 5};
    ExpectSlots(*m_pCache, 93, expected);

    // A partial update naming slot 2 twice keeps the last value.
    const InvBytes partial = {0xFF, 0xFF, 0xFF, 0xFF, 0, 93, 2, 0, 8, 3, 2, 0, 9, 4};
    tidemark::CheckedPacket p(partial.data(), partial.size());
    ASSERT_EQ(m_client.HandleUpdateInvPartial(p), nullptr);
    EXPECT_EQ(m_pCache->GetObjId(93, 2), 8);
    EXPECT_EQ(m_pCache->GetCount(93, 2), 4);

    const InvBytes remove = {93 + 128, 0};
    tidemark::CheckedPacket removal(remove.data(), remove.size());
    ASSERT_EQ(m_client.HandleDeleteInv(removal), nullptr);
    EXPECT_EQ(m_pCache->Find(93), nullptr);

    ASSERT_EQ(Full(12, {{7, 7}}), nullptr);
    m_client.CompleteLogin();
    EXPECT_EQ(m_pCache->GetObjId(12, 0), -1);
    EXPECT_EQ(m_pCache->GetCount(12, 0), 0);
    EXPECT_EQ(m_pCache->GetTotal(12, 7), 0);
    EXPECT_EQ(m_pCache->GetSlotsHeld(), 0);
}

} // namespace
} // namespace zun
