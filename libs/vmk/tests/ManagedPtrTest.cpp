#include "libs/vmk/managed_ptr/make_unique.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <thread>
#include <vector>

namespace {

struct Tracked {
    explicit Tracked(int* pLive, int value = 0) : m_pLive(pLive), m_value(value) { ++*m_pLive; }
    virtual ~Tracked() { --*m_pLive; }
    int* m_pLive;
    int m_value;
};

struct Derived : Tracked {
    using Tracked::Tracked;
    int m_extra = 5;
};

TEST(SharedPtr, CountsAndDestroysOnce)
{
    int live = 0;
    {
        auto a = vmk::make_shared<Tracked>(&live, 4);
        EXPECT_EQ(live, 1);
        EXPECT_EQ(a.use_count(), 1);
        vmk::shared_ptr<Tracked> b = a;
        EXPECT_EQ(a.use_count(), 2);
        vmk::weak_ptr<Tracked> weak = b;
        a.reset();
        EXPECT_EQ(live, 1);
        EXPECT_EQ(weak.lock()->m_value, 4);
        b.reset();
        EXPECT_EQ(live, 0);
        EXPECT_TRUE(weak.expired());
        EXPECT_FALSE(weak.lock());
    }
    EXPECT_EQ(live, 0);
}

TEST(SharedPtr, ConvertsCastsAndAliases)
{
    int live = 0;
    vmk::shared_ptr<Tracked> base = vmk::make_shared<Derived>(&live, 1);
    auto derived = vmk::dynamic_pointer_cast<Derived>(base);
    ASSERT_TRUE(derived);
    EXPECT_EQ(derived->m_extra, 5);
    vmk::shared_ptr<int> member(derived, &derived->m_extra);
    base.reset();
    derived.reset();
    EXPECT_EQ(live, 1); // the alias keeps the object
    EXPECT_EQ(*member, 5);
    member.reset();
    EXPECT_EQ(live, 0);
}

TEST(SharedPtr, OwnsRawPointerWithDeleter)
{
    int deleted = 0;
    {
        vmk::shared_ptr<int> p(new int(3), [&deleted](int* q) {
            ++deleted;
            delete q;
        });
        EXPECT_EQ(*p, 3);
    }
    EXPECT_EQ(deleted, 1);
}

TEST(SharedPtr, CountsAreSafeAcrossThreads)
{
    int live = 0;
    auto shared = vmk::make_shared<Tracked>(&live);
    vmk::weak_ptr<Tracked> weak = shared;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([shared, weak] {
            for (int i = 0; i < 10000; ++i) {
                vmk::shared_ptr<Tracked> copy = shared;
                vmk::shared_ptr<Tracked> locked = weak.lock();
                ASSERT_TRUE(locked);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(shared.use_count(), 1);
    shared.reset();
    EXPECT_EQ(live, 0);
}

struct Node : vmk::enable_shared_from_this<Node> {
    int m_value = 9;
};

TEST(EnableSharedFromThis, BindsToTheFirstOwner)
{
    auto node = vmk::make_shared<Node>();
    vmk::shared_ptr<Node> again = node->shared_from_this();
    EXPECT_EQ(again.get(), node.get());
    EXPECT_EQ(node.use_count(), 2);
    vmk::weak_ptr<Node> weak = node->weak_from_this();
    node.reset();
    again.reset();
    EXPECT_TRUE(weak.expired());
}

struct SelfTracked : Tracked, vmk::enable_shared_from_this<SelfTracked> {
    using Tracked::Tracked;
};

// The last strong and weak references (the self-reference among them) go
// on different threads at once: the object and its block go exactly once,
// and a weak reference outliving the object keeps the block.
TEST(EnableSharedFromThis, LastReferencesReleasedOnManyThreads)
{
    for (int round = 0; round < 200; ++round) {
        std::atomic<int> live{0};
        int liveCount = 0;
        auto shared = vmk::make_shared<SelfTracked>(&liveCount);
        std::vector<vmk::weak_ptr<SelfTracked>> weaks(4, shared->weak_from_this());
        std::vector<vmk::shared_ptr<SelfTracked>> strongs(4, shared);
        shared.reset();
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                while (!go.load(std::memory_order_acquire)) {
                }
                if (t % 2 == 0) {
                    strongs[t].reset();
                    weaks[t].reset();
                } else {
                    weaks[t].reset();
                    strongs[t].reset();
                }
                live.fetch_add(1);
            });
        }
        go.store(true, std::memory_order_release);
        for (auto& thread : threads) {
            thread.join();
        }
        ASSERT_EQ(live.load(), 4);
        EXPECT_EQ(liveCount, 0);
    }
    int liveCount = 0;
    auto shared = vmk::make_shared<SelfTracked>(&liveCount);
    vmk::weak_ptr<SelfTracked> outliving = shared->weak_from_this();
    shared.reset();
    EXPECT_EQ(liveCount, 0);
    EXPECT_TRUE(outliving.expired());
    EXPECT_FALSE(outliving.lock());
}

// A block that keeps its object inside and records when it goes, as the
// pools' entries do.
template <class T>
class CountingBlock final : public vmk::ControlBlockBase {
public:
    explicit CountingBlock(int* pLive, int* pBlocksReleased) : m_pBlocksReleased(pBlocksReleased)
    {
        new (m_storage) T(pLive);
    }
    T* Object() { return std::launder(reinterpret_cast<T*>(m_storage)); }

private:
    void DestroyObject() noexcept override { Object()->~T(); }
    void ReleaseBlock() noexcept override
    {
        ++*m_pBlocksReleased;
        delete this;
    }

    int* m_pBlocksReleased;
    alignas(T) unsigned char m_storage[sizeof(T)];
};

// The self-reference of an object whose last strong reference goes: alone,
// the block goes with the object; beside another weak reference, the block
// stays with a weak count of 1 until that one goes.
TEST(EnableSharedFromThis, TheSelfReferenceOfADyingObject)
{
    for (const bool otherWeak : {false, true}) {
        int live = 0;
        int blocksReleased = 0;
        auto* pBlock = new CountingBlock<SelfTracked>(&live, &blocksReleased);
        auto shared = vmk::shared_ptr<SelfTracked>::Adopt(pBlock->Object(), pBlock);
        EXPECT_EQ(pBlock->WeakCount(), 2);
        vmk::weak_ptr<SelfTracked> weak;
        if (otherWeak) {
            weak = shared;
        }
        shared.reset();
        EXPECT_EQ(live, 0) << otherWeak;
        if (otherWeak) {
            EXPECT_EQ(blocksReleased, 0);
            EXPECT_EQ(pBlock->WeakCount(), 1);
            EXPECT_TRUE(weak.expired());
            weak.reset();
        }
        EXPECT_EQ(blocksReleased, 1) << otherWeak;
    }
}

struct Plain {
    explicit Plain(std::atomic<int>* pDestroyed) : m_pDestroyed(pDestroyed) {}
    virtual ~Plain() { m_pDestroyed->fetch_add(1); }
    std::atomic<int>* m_pDestroyed;
    int m_value = 7;
};
struct SelfPlain : Plain, vmk::enable_shared_from_this<SelfPlain> {
    using Plain::Plain;
};

// A weak reference's lock on one thread races the last strong release on
// another, with and without the object's self-reference: the lock either
// gets the live object (which then outlives the release) or nothing, and
// the object goes exactly once, after the last strong reference.
TEST(SharedPtr, ALockRacesTheLastStrongRelease)
{
    for (const bool selfReferenced : {false, true}) {
        for (int round = 0; round < 500; ++round) {
            std::atomic<int> destroyed{0};
            vmk::shared_ptr<Plain> shared = selfReferenced ? vmk::shared_ptr<Plain>(vmk::make_shared<SelfPlain>(&destroyed))
                                                           : vmk::make_shared<Plain>(&destroyed);
            vmk::weak_ptr<Plain> weak = shared;
            std::atomic<bool> go{false};
            std::thread locker([&] {
                while (!go.load(std::memory_order_acquire)) {
                }
                for (;;) {
                    vmk::shared_ptr<Plain> locked = weak.lock();
                    if (!locked) {
                        break;
                    }
                    // Alive while held, whatever the other thread does.
                    ASSERT_EQ(locked->m_value, 7);
                    ASSERT_EQ(destroyed.load(), 0);
                }
                weak.reset();
            });
            go.store(true, std::memory_order_release);
            shared.reset();
            locker.join();
            ASSERT_EQ(destroyed.load(), 1) << selfReferenced << " round " << round;
        }
    }
}

// The only strong reference of an object goes: the object and its block go
// at once, whether or not the object holds a reference to itself, and
// whether or not a weak reference was taken and dropped before.
template <class T>
void ReleaseTheOnlyReference(bool weakBefore, int expectedWeakCount)
{
    int live = 0;
    int blocksReleased = 0;
    auto* pBlock = new CountingBlock<T>(&live, &blocksReleased);
    auto shared = vmk::shared_ptr<T>::Adopt(pBlock->Object(), pBlock);
    EXPECT_EQ(pBlock->WeakCount(), expectedWeakCount);
    if (weakBefore) {
        vmk::weak_ptr<T> weak = shared;
        EXPECT_EQ(pBlock->WeakCount(), expectedWeakCount + 1);
    }
    EXPECT_EQ(live, 1);
    shared.reset();
    EXPECT_EQ(live, 0);
    EXPECT_EQ(blocksReleased, 1);
}

TEST(SharedPtr, TheOnlyReferenceReleasesObjectAndBlock)
{
    for (const bool weakBefore : {false, true}) {
        SCOPED_TRACE(weakBefore ? "weak reference before" : "no weak reference");
        ReleaseTheOnlyReference<Tracked>(weakBefore, 1);
        ReleaseTheOnlyReference<SelfTracked>(weakBefore, 2);
    }
}

TEST(ManagedPtrDeathTest, NullAccessAndDoubleBinding)
{
    vmk::shared_ptr<int> empty;
    EXPECT_DEATH(*empty, "m_data != nullptr");
    vmk::unique_ptr<int> none;
    EXPECT_DEATH(*none, "ptr != nullptr");
    EXPECT_DEATH(
        {
            auto node = vmk::make_shared<Node>();
            vmk::shared_ptr<Node> second(node.get(), [](Node*) {});
        },
        "m_internal_weak_ptr.expired\\(\\)");
}

int g_pooledReleases = 0;
void CountRelease(void* pObject)
{
    ++g_pooledReleases;
    static_cast<Tracked*>(pObject)->~Tracked();
}

TEST(UniquePtr, HeapAndRegisteredReleaseCodes)
{
    int live = 0;
    {
        auto heap = vmk::make_unique<Tracked>(&live, 1);
        EXPECT_EQ(heap.GetReleaseCode(), vmk::HEAP_RELEASE_CODE);
        vmk::unique_ptr<Tracked> moved = std::move(heap);
        EXPECT_FALSE(heap);
        EXPECT_EQ(moved->m_value, 1);
    }
    EXPECT_EQ(live, 0);

    const uint16_t code = vmk::RegisterUniqueReleaseFunction(&CountRelease);
    EXPECT_NE(code, vmk::HEAP_RELEASE_CODE);
    alignas(Tracked) unsigned char storage[sizeof(Tracked)];
    {
        vmk::unique_ptr<Tracked> pooled(new (storage) Tracked(&live, 2), code);
        EXPECT_EQ(live, 1);
    }
    EXPECT_EQ(g_pooledReleases, 1);
    EXPECT_EQ(live, 0);
}

} // namespace
