#include "libs/framework/baseapp/BaseApp.h"
#include "libs/framework/baseapp/MainThreadTaskList.h"
#include "libs/heap/HeapInterface.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using namespace zun;

class CountingAllocator final : public HeapAllocator {
public:
    void* Allocate(uint64_t size, uint32_t, uint32_t) override
    {
        ++m_allocations;
        return malloc(size);
    }
    void* AllocateAligned(uint64_t size, uint32_t, uint64_t alignment, uint32_t) override
    {
        ++m_allocations;
        void* p = nullptr;
        return posix_memalign(&p, alignment, size) == 0 ? p : nullptr;
    }
    void Free(void* p, uint32_t) override
    {
        ++m_frees;
        free(p);
    }
    void FreeAligned(void* p, uint32_t) override
    {
        ++m_frees;
        free(p);
    }
    void CaptureCallstack(uint64_t*, uint32_t) override {}

    int m_allocations = 0;
    int m_frees = 0;
};

// A task that records its number; small enough for the callable's inline
// storage, so only list nodes can reach the allocator.
struct Recorder {
    std::vector<int>* m_pOut;
    int m_value;
    void operator()(BaseApp&) const { m_pOut->push_back(m_value); }
};

class IdleApp final : public BaseApp {
public:
    void Update() override {}
};

TEST(MainThreadTaskList, FourNodesInsideTheObjectThenHeapNodesInOrder)
{
    IdleApp app;
    std::vector<int> order;
    order.reserve(16);
    MainThreadTaskList list;
    CountingAllocator counting;
    GetHeapInterface()->PushAllocator(&counting);
    for (int i = 0; i < 4; ++i) {
        list.PushBack(Recorder{&order, i});
    }
    const int afterFour = counting.m_allocations;
    for (int i = 4; i < 6; ++i) {
        list.PushBack(Recorder{&order, i});
    }
    const int afterSix = counting.m_allocations;
    const uint32_t heapNodes = list.GetHeapNodeCount();

    MainThreadTask task;
    MainThreadTaskWaiter* pWaiter = nullptr;
    while (list.PopFront(task, pWaiter)) {
        task(app);
        EXPECT_EQ(pWaiter, nullptr);
    }
    task = nullptr;
    const int freed = counting.m_frees;
    // The next burst of six takes the nodes the first one released.
    for (int i = 0; i < 6; ++i) {
        list.PushBack(Recorder{&order, 10 + i});
    }
    const int afterRefill = counting.m_allocations;
    GetHeapInterface()->PopAllocator();

    EXPECT_EQ(afterFour, 0);
    EXPECT_EQ(afterSix, 2);
    EXPECT_EQ(heapNodes, 2u);
    EXPECT_EQ(freed, 0) << "released overflow nodes are kept";
    EXPECT_EQ(afterRefill, 2);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(list.GetCount(), 6u);
    EXPECT_EQ(list.GetHeapNodeCount(), 2u);
    EXPECT_EQ(list.GetSpareHeapNodeCount(), 0u);
}

// A burst past the spare limit gives the extra nodes back at once; the rest
// go when the list dies.
TEST(MainThreadTaskList, KeepsSpareHeapNodesUpToItsLimit)
{
    constexpr uint32_t EXTRA = 5;
    constexpr uint32_t TASKS = MainThreadTaskList::IN_OBJECT_NODES + MainThreadTaskList::MAX_SPARE_HEAP_NODES + EXTRA;
    IdleApp app;
    std::vector<int> order;
    order.reserve(TASKS);
    CountingAllocator counting;
    int freedAtDrain = 0;
    uint32_t spare = 0;
    GetHeapInterface()->PushAllocator(&counting);
    {
        MainThreadTaskList list;
        for (uint32_t i = 0; i < TASKS; ++i) {
            list.PushBack(Recorder{&order, int(i)});
        }
        MainThreadTask task;
        MainThreadTaskWaiter* pWaiter = nullptr;
        while (list.PopFront(task, pWaiter)) {
            task(app);
        }
        task = nullptr;
        freedAtDrain = counting.m_frees;
        spare = list.GetSpareHeapNodeCount();
    }
    GetHeapInterface()->PopAllocator();

    EXPECT_EQ(order.size(), size_t(TASKS));
    EXPECT_EQ(counting.m_allocations, int(TASKS - MainThreadTaskList::IN_OBJECT_NODES));
    EXPECT_EQ(freedAtDrain, int(EXTRA));
    EXPECT_EQ(spare, MainThreadTaskList::MAX_SPARE_HEAP_NODES);
    EXPECT_EQ(counting.m_frees, counting.m_allocations);
}

TEST(MainThreadTaskList, KeepsTheWaiterWithItsTask)
{
    std::vector<int> order;
    MainThreadTaskList list;
    MainThreadTaskWaiter waiter;
    list.PushBack(Recorder{&order, 1});
    list.PushBack(Recorder{&order, 2}, &waiter);
    MainThreadTask task;
    MainThreadTaskWaiter* pWaiter = &waiter;
    ASSERT_TRUE(list.PopFront(task, pWaiter));
    EXPECT_EQ(pWaiter, nullptr);
    ASSERT_TRUE(list.PopFront(task, pWaiter));
    EXPECT_EQ(pWaiter, &waiter);
    EXPECT_FALSE(list.PopFront(task, pWaiter));
    EXPECT_TRUE(list.IsEmpty());
}

} // namespace
