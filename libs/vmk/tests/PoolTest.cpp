#include "libs/vmk/pool/FastPool.h"
#include "libs/vmk/pool/MakeSharedPool.h"
#include "libs/vmk/pool/MakeUniquePool.h"
#include "libs/vmk/pool/SharedUniquePool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using zun::MakeSharedPool;
using zun::MakeUniquePool;
using zun::SharedUniquePool;
using zun::shareduniquedebug::SharedPoolInfo;

std::atomic<int> g_live{0};

struct Widget {
    explicit Widget(int value = 0) : m_value(value) { ++g_live; }
    virtual ~Widget() { --g_live; }
    int m_value;
    char m_padding[20] = {};
};

// Copies its own bytes as construction finds them, before setting any.
struct Probe {
    Probe() { CopyBytes(m_seen, m_untouched, sizeof(m_untouched)); }
    static void CopyBytes(void* to, const void* from, size_t size) { memcpy(to, from, size); }
    uint8_t m_untouched[16];
    uint8_t m_seen[16];
};

struct Gadget : Widget {
    using Widget::Widget;
    int m_extra = 9;
};

using WidgetPool = MakeSharedPool<Widget, 4>;
using ProbePool = MakeSharedPool<Probe, 2>;
using GadgetPool = MakeUniquePool<Gadget, 2>;
using BusyPool = MakeSharedPool<Widget, 8>;
using BusyUniquePool = MakeUniquePool<Widget, 8>;

template <class POOL>
SharedPoolInfo SharedInfo(bool details = false)
{
    SharedPoolInfo info;
    POOL::GetSharedPoolInfo(info, details);
    return info;
}

SharedPoolInfo GadgetInfo(bool details = false)
{
    SharedPoolInfo info;
    GadgetPool::GetUniquePoolInfo(info, details);
    return info;
}

bool IsFilledWith(const void* block, size_t size, uint8_t value)
{
    const auto* bytes = static_cast<const uint8_t*>(block);
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] != value) {
            return false;
        }
    }
    return true;
}

TEST(SharedPool, FullPoolServesFromTheHeapAndCountsIt)
{
    const int64_t overflowBytesBefore = SharedUniquePool::GetOverflowBytes(true);
    std::vector<vmk::shared_ptr<Widget>> widgets;
    for (int i = 0; i < 5; ++i) {
        widgets.push_back(WidgetPool::Create(i));
    }
    SharedPoolInfo info = SharedInfo<WidgetPool>();
    EXPECT_EQ(info.m_numInPool, 4);
    EXPECT_EQ(info.m_capacity, 4);
    EXPECT_EQ(info.m_liveOverflow, 1);
    EXPECT_EQ(info.m_suggestedCapacity, 16);
    EXPECT_EQ(info.m_peak, 4);
    EXPECT_GT(SharedUniquePool::GetOverflowBytes(true), overflowBytesBefore);
    EXPECT_EQ(widgets[4]->m_value, 4);
    EXPECT_EQ(g_live.load(), 5);

    widgets.pop_back(); // the heap object
    info = SharedInfo<WidgetPool>();
    EXPECT_EQ(info.m_liveOverflow, 0);
    EXPECT_EQ(info.m_numInPool, 4);
    EXPECT_EQ(SharedUniquePool::GetOverflowBytes(true), overflowBytesBefore);

    // More at once: the suggestion follows the most objects alive.
    for (int i = 0; i < 16; ++i) {
        widgets.push_back(WidgetPool::Create(i));
    }
    EXPECT_EQ(SharedInfo<WidgetPool>().m_suggestedCapacity, 32);
    widgets.clear();
    EXPECT_EQ(g_live.load(), 0);
    EXPECT_EQ(SharedInfo<WidgetPool>().m_numInPool, 0);
}

TEST(SharedPool, ReusesTheEntryReleasedLastAndFillsEntries)
{
    std::vector<vmk::shared_ptr<Widget>> widgets;
    std::vector<Widget*> addresses;
    for (int i = 0; i < 4; ++i) {
        widgets.push_back(WidgetPool::Create(i));
        addresses.push_back(widgets.back().get());
    }
    widgets[2].reset();
    EXPECT_TRUE(IsFilledWith(addresses[2], sizeof(Widget), 0xDD));
    widgets[0].reset();
    widgets[3].reset();
    EXPECT_EQ(WidgetPool::Create(7).get(), addresses[3]); // released and back at once
    auto again = WidgetPool::Create(8);
    EXPECT_EQ(again.get(), addresses[3]);
    auto next = WidgetPool::Create(9);
    EXPECT_EQ(next.get(), addresses[0]);
    auto last = WidgetPool::Create(10);
    EXPECT_EQ(last.get(), addresses[2]);

    auto probe = ProbePool::Create();
    EXPECT_TRUE(IsFilledWith(probe->m_seen, sizeof(probe->m_seen), 0xCD));
}

TEST(SharedPool, WeakReferencesHoldTheEntryButNotTheObject)
{
    auto widget = WidgetPool::Create(3);
    vmk::weak_ptr<Widget> weak = widget;
    Widget* address = widget.get();
    widget.reset();
    EXPECT_EQ(g_live.load(), 0);
    EXPECT_FALSE(weak.lock());
    SharedPoolInfo info = SharedInfo<WidgetPool>(true);
    EXPECT_EQ(info.m_numInPool, 1);
    EXPECT_EQ(info.m_numWithoutStrong, 1);
    int withoutStrong = 0;
    for (uint8_t flag : info.m_slotWithoutStrong) {
        withoutStrong += flag;
    }
    EXPECT_EQ(withoutStrong, 1);
    EXPECT_FALSE(IsFilledWith(address, sizeof(Widget), 0xDD));
    weak.reset();
    EXPECT_EQ(SharedInfo<WidgetPool>().m_numInPool, 0);
    EXPECT_TRUE(IsFilledWith(address, sizeof(Widget), 0xDD));
}

TEST(UniquePool, HeapObjectsUseThePoolsReleaseCodeAndAreCountedBack)
{
    const int64_t overflowBytesBefore = SharedUniquePool::GetOverflowBytes(false);
    auto a = GadgetPool::Create(1);
    auto b = GadgetPool::Create(2);
    vmk::unique_ptr<Widget> c = GadgetPool::Create(3); // through its base
    EXPECT_NE(a.GetReleaseCode(), vmk::HEAP_RELEASE_CODE);
    EXPECT_EQ(c.GetReleaseCode(), a.GetReleaseCode());
    SharedPoolInfo info = GadgetInfo();
    EXPECT_EQ(info.m_numInPool, 2);
    EXPECT_EQ(info.m_liveOverflow, 1);
    EXPECT_EQ(info.m_suggestedCapacity, 16);
    EXPECT_EQ(SharedUniquePool::GetOverflowBytes(false), overflowBytesBefore + int64_t(sizeof(Gadget)));
    c.reset();
    EXPECT_EQ(GadgetInfo().m_liveOverflow, 0);
    EXPECT_EQ(SharedUniquePool::GetOverflowBytes(false), overflowBytesBefore);

    Gadget* address = a.get();
    a.reset();
    EXPECT_TRUE(IsFilledWith(address, sizeof(Gadget), 0xDD));
    auto d = GadgetPool::Create(4);
    EXPECT_EQ(d.get(), address);
    EXPECT_EQ(d->m_extra, 9);
    d.reset();
    b.reset();
    EXPECT_EQ(GadgetInfo().m_numInPool, 0);
    EXPECT_EQ(g_live.load(), 0);
}

TEST(Pools, CreateAndReleaseFromManyThreads)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            std::vector<vmk::shared_ptr<Widget>> shared;
            std::vector<vmk::unique_ptr<Widget>> unique;
            for (int round = 0; round < 300; ++round) {
                for (int i = 0; i < 4; ++i) {
                    shared.push_back(BusyPool::Create(t));
                    unique.push_back(BusyUniquePool::Create(t));
                }
                for (const auto& widget : shared) {
                    EXPECT_EQ(widget->m_value, t);
                }
                if (round % 3 == 0) {
                    // Released on another thread than the creating one.
                    std::thread([moved = std::move(shared)]() mutable { moved.clear(); }).join();
                }
                shared.clear();
                unique.clear();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(SharedInfo<BusyPool>().m_numInPool, 0);
    EXPECT_EQ(SharedInfo<BusyPool>().m_liveOverflow, 0);
    EXPECT_EQ(g_live.load(), 0);
}

// Only the pools that this program's units use are registered, each under
// the name the compiler gives its registering function.
TEST(PoolRegistry, ListsThePoolsThisProgramUses)
{
    std::vector<std::string> shared;
    for (uint64_t i = 0; i < SharedUniquePool::GetSharedPoolCount(); ++i) {
        shared.emplace_back(SharedUniquePool::GetSharedPoolName(i));
    }
    ASSERT_EQ(shared.size(), 3u);
    int widgetPools = 0;
    for (const std::string& name : shared) {
        EXPECT_NE(name.find("MakeSharedPool<"), std::string::npos) << name;
        EXPECT_NE(name.find("RegisterThisSharedPool"), std::string::npos) << name;
        widgetPools += name.find("Widget") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(widgetPools, 2);
    ASSERT_EQ(SharedUniquePool::GetUniquePoolCount(), 2u);
    EXPECT_NE(std::string(SharedUniquePool::GetUniquePoolName(0)).find("RegisterThisUniquePool"), std::string::npos);

    const int64_t expectedStorage = 4 * int64_t(sizeof(Widget) + 16) + 2 * int64_t(sizeof(Probe) + 16) +
                                    8 * int64_t(sizeof(Widget) + 16) + 2 * int64_t(sizeof(Gadget)) +
                                    8 * int64_t(sizeof(Widget));
    EXPECT_GE(SharedUniquePool::GetStorageBytes(), expectedStorage - 64);
    EXPECT_GT(SharedUniquePool::GetStorageBytes(), 0);

    SharedPoolInfo info = SharedInfo<WidgetPool>();
    EXPECT_NE(std::string(info.m_name.view()).find("CAPACITY = 4"), std::string::npos) << info.m_name.c_str();
    SharedUniquePool::CheckAllPools(); // all empty: returns
}

TEST(PoolRegistryDeath, ObjectLeftInAPoolStopsTheShutdownCheck)
{
    EXPECT_DEATH(
        {
            auto kept = GadgetPool::Create(1);
            SharedUniquePool::CheckAllPools();
        },
        "SharedUniquePool");
    EXPECT_DEATH(
        {
            auto widget = WidgetPool::Create(1);
            vmk::weak_ptr<Widget> weak = widget;
            widget.reset();
            SharedUniquePool::CheckAllPools();
        },
        "SharedUniquePool");
    EXPECT_DEATH(
        {
            SharedUniquePool::RegisterUniquePool("broken", nullptr);
            SharedUniquePool::CheckAllPools();
        },
        "SharedUniquePool");
}

TEST(FastPoolDeath, RefusesMisuse)
{
    EXPECT_DEATH(
        {
            zun::FastPool<Widget> pool;
            pool.SetUp(1, 16);
            pool.allocate();
            pool.allocate();
        },
        "Run out of pool capacity for allocate\\(\\)");
    EXPECT_DEATH(
        {
            zun::FastPool<Widget> pool;
            pool.SetUp(2, 16);
            void* entry = pool.allocate();
            pool.allocate();
            pool.deallocate(entry);
            pool.deallocate(entry);
        },
        "allocatedEntityIndex < m_numAllocated");
    EXPECT_DEATH(
        {
            zun::FastPool<Widget> pool;
            pool.SetUp(2, 16);
            Widget outside;
            pool.deallocate(&outside);
        },
        "is_owner\\(entity\\)");
    EXPECT_DEATH(
        {
            struct alignas(64) Wide {
                char m_bytes[64];
            };
            zun::FastPool<Wide> pool;
            pool.SetUp(2, 16);
        },
        "Using less strict alignment than that of the entity\\?");
    EXPECT_DEATH(
        {
            zun::FastPool<int> pool;
            pool.SetUp(2, 8);
        },
        "Using less strict alignment than the global alignment");
}

TEST(FastPool, SetUpEmptiesThePoolAndKeepsStorageOfTheSameCapacity)
{
    zun::FastPool<Widget> pool;
    pool.SetUp(3, 16);
    new (pool.allocate()) Widget(1);
    new (pool.allocate()) Widget(2);
    EXPECT_EQ(g_live.load(), 2);
    void* first = pool.GetEntity(0);
    pool.SetUp(3, 16);
    EXPECT_EQ(g_live.load(), 0); // the objects still in it were destroyed
    EXPECT_EQ(pool.GetNumAllocated(), 0);
    EXPECT_EQ(pool.GetEntity(0), first);
    EXPECT_EQ(new (pool.allocate()) Widget(3), first);
    pool.SetUp(0, 16);
    EXPECT_EQ(pool.GetCapacity(), 3);
    EXPECT_EQ(g_live.load(), 0);
}

} // namespace
