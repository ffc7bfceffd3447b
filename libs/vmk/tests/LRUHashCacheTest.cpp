#include "libs/vmk/LRUHashCache.h"
#include "tests/support/HeapPeakMeter.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using Cache = vmk::LRUHashCache<int32_t>;

vmk::shared_ptr<int32_t> Value(int32_t value)
{
    return vmk::make_shared<int32_t>(value);
}

TEST(LRUHashCache, CostsEvictLeastRecentlyUsedFirst)
{
    Cache cache(10);
    ASSERT_TRUE(cache.Put(1, Value(1), 4));
    ASSERT_TRUE(cache.Put(2, Value(2), 4));
    ASSERT_NE(cache.Find(1), nullptr); // 1 is now the most recent
    ASSERT_TRUE(cache.Put(3, Value(3), 4));
    EXPECT_EQ(cache.Find(2), nullptr);
    EXPECT_EQ(cache.GetFreeSpace(), 2);
    // Replacing a key gives its cost back first.
    ASSERT_TRUE(cache.Put(1, Value(10), 6));
    EXPECT_EQ(**cache.Find(1), 10);
    EXPECT_EQ(cache.GetFreeSpace(), 0);
    EXPECT_EQ(cache.GetKeysByRecency(), (vmk::vector<uint64_t>{1, 3}));
    // A cost above the whole capacity changes nothing.
    EXPECT_FALSE(cache.Put(4, Value(4), 11));
    EXPECT_EQ(cache.GetCount(), 2u);
    cache.Clear();
    EXPECT_EQ(cache.GetCount(), 0u);
    EXPECT_EQ(cache.GetFreeSpace(), 10);
    EXPECT_EQ(cache.Find(3), nullptr);
}

TEST(LRUHashCache, SignExtendedKeysFindTheirBucketsWithMaskOrDivision)
{
    // 16 buckets reduce with a mask, 17 with a division; both as unsigned.
    for (uint32_t buckets : {16u, 17u, 1u}) {
        SCOPED_TRACE(buckets);
        Cache cache(8, 8, buckets);
        const int32_t ids[] = {-1, INT32_MIN, 15, -17, 0, 16, INT32_MAX};
        for (int32_t id : ids) {
            ASSERT_TRUE(cache.Put(uint64_t(int64_t(id)), Value(id), 1));
        }
        for (int32_t id : ids) {
            const Cache::Value* pValue = cache.Find(uint64_t(int64_t(id)));
            ASSERT_NE(pValue, nullptr) << id;
            EXPECT_EQ(**pValue, id);
        }
        EXPECT_TRUE(cache.Remove(uint64_t(int64_t(-1))));
        EXPECT_EQ(cache.Find(uint64_t(int64_t(-1))), nullptr);
        EXPECT_NE(cache.Find(uint64_t(int64_t(-17))), nullptr);
    }
}

TEST(LRUHashCache, EvictionReleasesTheValueButNotHeldCopies)
{
    Cache cache(2);
    vmk::shared_ptr<int32_t> held = Value(5);
    ASSERT_TRUE(cache.Put(5, held, 1));
    EXPECT_EQ(held.use_count(), 2);
    ASSERT_TRUE(cache.Put(6, Value(6), 1));
    ASSERT_TRUE(cache.Put(7, Value(7), 1));
    EXPECT_EQ(cache.Find(5), nullptr);
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_EQ(*held, 5);
}

TEST(LRUHashCache, WithinItsPoolNothingIsAllocated)
{
    Cache cache(64);
    vmk::vector<vmk::shared_ptr<int32_t>> values;
    for (int32_t i = 0; i < 200; ++i) {
        values.push_back(Value(i));
    }
    for (int32_t i = 0; i < 64; ++i) {
        cache.Put(uint64_t(i), values[size_t(i)], 1);
    }
    zun::testing_support::HeapPeakMeter meter;
    // Hits, puts that evict, replacements and removals.
    for (int32_t i = 0; i < 200; ++i) {
        cache.Find(uint64_t(i % 80));
        cache.Put(uint64_t(i), values[size_t(i)], 1);
        if (i % 7 == 0) {
            cache.Remove(uint64_t(i));
        }
    }
    meter.Stop();
    EXPECT_EQ(meter.GetPeakBytes(), 0);
    EXPECT_LE(cache.GetCount(), 64u);
}

TEST(LRUHashCache, NodesBeyondThePoolComeFromTheHeapAndKeepOrder)
{
    constexpr uint32_t POOL = 32;
    Cache cache(0, POOL, 31);
    const uint32_t count = POOL + 10;
    for (uint32_t key = 0; key < count; ++key) {
        ASSERT_TRUE(cache.Put(key, {}, 1));
    }
    EXPECT_EQ(cache.GetCount(), count);
    ASSERT_NE(cache.Find(7), nullptr);
    const vmk::vector<uint64_t> keys = cache.GetKeysByRecency();
    ASSERT_EQ(keys.size(), count);
    EXPECT_EQ(keys.front(), 7u);
    EXPECT_EQ(keys[1], count - 1);
    EXPECT_EQ(keys.back(), 0u);
    for (uint32_t key = 0; key < count; key += 2) {
        ASSERT_TRUE(cache.Remove(key));
    }
    EXPECT_EQ(cache.GetCount(), count / 2);
    EXPECT_FALSE(cache.Remove(0));
    EXPECT_EQ(cache.Find(2), nullptr);
    EXPECT_NE(cache.Find(3), nullptr);
}

} // namespace

namespace {

// Ageing: entries used `age` or more stamps ago go when the predicate
// lets them; held ones stay without stopping the walk; the walk ends at
// the first recent entry, even with old entries behind it in the list.
TEST(LRUHashCache, AgedEntriesGoFromTheLeastRecentlyUsedEnd)
{
    Cache cache(8);
    const auto held = Value(2);
    ASSERT_TRUE(cache.Put(1, Value(1), 1));
    ASSERT_TRUE(cache.Put(2, held, 1));
    ASSERT_TRUE(cache.Put(3, Value(3), 1));
    for (int i = 0; i < 5; ++i) {
        cache.AdvanceStamp();
    }
    ASSERT_NE(cache.Find(3), nullptr); // 3 is used at stamp 5
    const auto soleOwner = [](const vmk::shared_ptr<int32_t>& value) { return value.use_count() == 1; };
    cache.RemoveAged(6, soleOwner);
    EXPECT_EQ(cache.GetCount(), 3u) << "nothing is 6 stamps old yet";
    cache.AdvanceStamp();
    cache.RemoveAged(6, soleOwner);
    EXPECT_EQ(cache.GetKeysByRecency(), (vmk::vector<uint64_t>{3, 2})) << "1 goes, 2 is held elsewhere";
    EXPECT_EQ(cache.GetStamp(), 6u);
}

} // namespace
