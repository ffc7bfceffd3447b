#include "libs/constants/EncodeType.h"
#include "libs/constants/Language.h"
#include "libs/constants/ModeGame.h"
#include "libs/constants/ModeWhere.h"
#include "libs/constants/Priority.h"
#include "libs/heap/HeapInterface.h"
#include "libs/systemheap/CRTHeapAllocatorProxy.h"
#include "libs/vmk/Array.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/Singleton.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace {

// Counts what reaches the allocator while it is pushed on the front end.
class CountingAllocator final : public zun::HeapAllocator {
public:
    void* Allocate(uint64_t size, uint32_t, uint32_t) override
    {
        ++m_allocations;
        return malloc(size);
    }
    void* AllocateAligned(uint64_t size, uint32_t, uint64_t alignment, uint32_t) override
    {
        ++m_allocations;
        m_lastAlignment = alignment;
        m_lastSize = size;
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
    uint64_t m_lastAlignment = 0;
    uint64_t m_lastSize = 0;
};

class FailingAllocator final : public zun::HeapAllocator {
public:
    void* Allocate(uint64_t, uint32_t, uint32_t) override { return nullptr; }
    void* AllocateAligned(uint64_t, uint32_t, uint64_t, uint32_t) override { return nullptr; }
    void Free(void*, uint32_t) override {}
    void FreeAligned(void*, uint32_t) override {}
    void CaptureCallstack(uint64_t*, uint32_t) override {}
};

// Keeps the compiler from eliding an allocation whose pointer goes nowhere
// else (it may, even with replaced allocation functions).
void Escape(const void* pointer)
{
    asm volatile("" : : "g"(pointer) : "memory");
}

struct alignas(64) CacheLine {
    char m_bytes[64];
};

TEST(HeapInterface, InstalledBeforeStaticConstructionWithItsDefaults)
{
    zun::HeapInterface* pHeap = zun::GetHeapInterface();
    ASSERT_NE(pHeap, nullptr);
    EXPECT_TRUE(zun::detail::IsStaticInitMarkSet());
    EXPECT_EQ(pHeap->GetCurrentHeapTag(), 1u);
    EXPECT_EQ(pHeap->GetCurrentFlags(), 0u);
    EXPECT_NE(dynamic_cast<zun::CRTHeapAllocatorProxy*>(pHeap->GetCurrentAllocator()), nullptr);
}

TEST(HeapInterface, EveryAllocationPathEndsInTheCurrentAllocator)
{
    zun::HeapInterface* pHeap = zun::GetHeapInterface();
    CountingAllocator counting;
    pHeap->PushAllocator(&counting);

    int* pInt = new int(5);
    Escape(pInt);
    EXPECT_EQ(counting.m_allocations, 1);
    EXPECT_EQ(counting.m_lastAlignment, 16u);
    delete pInt;
    EXPECT_EQ(counting.m_frees, 1);

    auto* pLine = new CacheLine();
    Escape(pLine);
    EXPECT_EQ(counting.m_lastAlignment, 64u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pLine) % 64, 0u);
    delete pLine;

    {
        std::string text(200, 'x'); // the standard allocator goes through operator new
        vmk::vector<double> values(10);
        std::unique_ptr<int[]> array(new int[8]);
        std::function<void()> big = [text] { (void)text; };
        Escape(text.data());
        Escape(values.data());
        Escape(array.get());
        Escape(&big);
    }
    EXPECT_EQ(counting.m_allocations, counting.m_frees);
    EXPECT_GE(counting.m_allocations, 5);

    pHeap->PopAllocator();
}

TEST(HeapInterface, NullReleasesDoNothing)
{
    CountingAllocator counting;
    zun::GetHeapInterface()->PushAllocator(&counting);
    operator delete(nullptr);
    operator delete[](nullptr);
    zun::HeapFreeAligned(nullptr);
    zun::detail::HeapFreeAlignedWith(nullptr, true, nullptr);
    zun::detail::HeapFreeAlignedWith(nullptr, false, nullptr);
    EXPECT_EQ(counting.m_frees, 0);
    zun::GetHeapInterface()->PopAllocator();
}

TEST(HeapInterface, BeforeTheMarkAMissingInterfaceFallsBackToTheSystem)
{
    void* p = zun::detail::HeapAllocateAlignedWith(nullptr, false, 100, 32);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u);
    zun::detail::HeapFreeAlignedWith(nullptr, false, p);
}

TEST(CRTHeapAllocatorProxy, CapturesTwentyFourFrames)
{
    zun::CRTHeapAllocatorProxy proxy;
    uint64_t frames[32];
    std::fill(std::begin(frames), std::end(frames), ~uint64_t(0));
    proxy.CaptureCallstack(frames, 0);
    EXPECT_NE(frames[0], 0u);
    EXPECT_NE(frames[0], ~uint64_t(0));
    EXPECT_EQ(frames[24], ~uint64_t(0)) << "only 24 entries are written";

    proxy.SetCaptureEnabled(false);
    proxy.CaptureCallstack(frames, 0);
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(frames[i], 0u);
    }
}

class Unique : public vmk::Singleton<Unique> {};

// The fatal reports of the engine core, each with its exact text.
struct FatalCase {
    const char* name;
    std::function<void()> action;
    const char* message;
};

class FatalMessages : public testing::TestWithParam<FatalCase> {};

TEST_P(FatalMessages, StopWithTheirText)
{
    EXPECT_DEATH(GetParam().action(), GetParam().message);
}

FailingAllocator g_failing;

INSTANTIATE_TEST_SUITE_P(
    Core, FatalMessages,
    testing::Values(
        FatalCase{"SecondSetHeapInterface", [] { zun::SetHeapInterface(zun::GetHeapInterface()); },
                  "g_pHeapInterface should only be initialized once!\n.*: g_pHeapInterface == nullptr"},
        FatalCase{"AllocationFailsWithPlainNew",
                  [] {
                      zun::GetHeapInterface()->PushAllocator(&g_failing);
                      char* volatile pKept = new char[1000];
                      (void)pKept;
                  },
                  "Failed to allocate 1000 bytes with alignment 16"},
        FatalCase{"AllocationFailsAligned",
                  [] {
                      zun::GetHeapInterface()->PushAllocator(&g_failing);
                      (void)zun::HeapAllocateAligned(48, 128);
                  },
                  "Failed to allocate 48 bytes with alignment 128\n.*: pMem"},
        FatalCase{"MissingInterfaceAfterTheMark", [] { (void)zun::detail::HeapAllocateAlignedWith(nullptr, true, 8, 16); },
                  "HeapInterface \\(.*\\) not initialised before static constructors"},
        FatalCase{"MissingInterfaceOnReleaseAfterTheMark",
                  [] {
                      int dummy = 0;
                      zun::detail::HeapFreeAlignedWith(nullptr, true, &dummy);
                  },
                  "not initialised before static constructors"},
        FatalCase{"CaptureIntoNull", [] { zun::CRTHeapAllocatorProxy().CaptureCallstack(nullptr, 0); }, ": pFirstFrame\n"},
        FatalCase{"ArrayIndex",
                  [] {
                      vmk::Array<int> three(3);
                      (void)three[3];
                  },
                  "Index of 3 outside range 0 to 2"},
        FatalCase{"SingletonTwice",
                  [] {
                      Unique a;
                      Unique b;
                  },
                  "Trying to create singleton twice"},
        FatalCase{"EncodeTypeRange", [] { (void)zun::EncodeType::FromId(5); }, "EncodeType: Invalid EncodeType ID requested"},
        FatalCase{"ModeGameNegative", [] { (void)zun::ModeGame::FromId(-1); }, "ModeGame: Invalid ModeGame ID requested"},
        FatalCase{"ModeWhereRange", [] { (void)zun::ModeWhere::FromId(11); }, "ModeWhere: Invalid ModeWhere ID requested"},
        FatalCase{"PriorityRange", [] { (void)zun::Priority::FromId(4); }, "Priority: Invalid Priority ID requested"}),
    [](const testing::TestParamInfo<FatalCase>& info) { return info.param.name; });

} // namespace
