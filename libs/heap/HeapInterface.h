#pragma once
// The process-wide heap front end. Every allocation of the process (operator
// new, the engine containers, the pools' overflow) ends here and is forwarded
// to the current allocator. It is installed by the first static initialiser
// and never replaced or destroyed.

#include "libs/heap/HeapAllocate.h"
#include "libs/heap/HeapAllocator.h"
#include "libs/systemheap/CRTHeapAllocatorProxy.h"
#include "libs/vmk/Assert.h"

#include <cstdint>

namespace zun {

class HeapInterface {
public:
    static constexpr int SCOPE_DEPTH = 16;

    HeapInterface(HeapAllocator* pDefaultAllocator, uint64_t defaultSecondValue);

    void* Allocate(uint64_t size)
    {
        return m_allocator.m_current->Allocate(size, m_heapTag.m_current, m_flags.m_current);
    }
    void* AllocateAligned(uint64_t size, uint64_t alignment)
    {
        // The system allocator ignores tag and flags; calling it directly
        // saves the dispatch on the hottest path of the process.
        if (m_allocator.m_current == m_pSystemAllocator) [[likely]] {
            return CRTHeapAllocatorProxy::SystemAllocateAligned(size, alignment);
        }
        return m_allocator.m_current->AllocateAligned(size, m_heapTag.m_current, alignment, m_flags.m_current);
    }
    void Free(void* pointer) { m_allocator.m_current->Free(pointer, m_flags.m_current); }
    void FreeAligned(void* pointer)
    {
        if (m_allocator.m_current == m_pSystemAllocator) [[likely]] {
            CRTHeapAllocatorProxy::SystemFree(pointer);
            return;
        }
        m_allocator.m_current->FreeAligned(pointer, m_flags.m_current);
    }

    HeapAllocator* GetCurrentAllocator() const { return m_allocator.m_current; }
    uint32_t GetCurrentHeapTag() const { return m_heapTag.m_current; }
    uint32_t GetCurrentFlags() const { return m_flags.m_current; }

    // Scoped overrides. The engine itself never pushes; tests and tools do,
    // on one thread, while nothing else allocates.
    void PushAllocator(HeapAllocator* pAllocator) { m_allocator.Push(pAllocator); }
    void PopAllocator() { m_allocator.Pop(); }
    void PushHeapTag(uint32_t tag) { m_heapTag.Push(tag); }
    void PopHeapTag() { m_heapTag.Pop(); }
    void PushFlags(uint32_t flags) { m_flags.Push(flags); }
    void PopFlags() { m_flags.Pop(); }

private:
    // A stack of up to SCOPE_DEPTH values over a default; the top (or the
    // default) is kept in m_current so that allocation reads one word.
    template <class T>
    struct ScopedValue {
        explicit ScopedValue(T defaultValue) : m_current(defaultValue), m_default(defaultValue) {}

        void Push(T value)
        {
            ZUN_ASSERT_MSG(m_count < SCOPE_DEPTH, "Heap scope stack overflow");
            m_entries[m_count++] = value;
            m_current = value;
        }
        void Pop()
        {
            ZUN_ASSERT_MSG(m_count > 0, "Heap scope stack underflow");
            --m_count;
            m_current = m_count > 0 ? m_entries[m_count - 1] : m_default;
        }

        T m_current;
        T m_default;
        T m_entries[SCOPE_DEPTH] = {};
        int m_count = 0;
    };

    ScopedValue<uint32_t> m_heapTag;
    ScopedValue<uint64_t> m_secondValue;
    ScopedValue<HeapAllocator*> m_allocator;
    ScopedValue<uint32_t> m_flags;
    // The default allocator when it is the system proxy, else null.
    HeapAllocator* m_pSystemAllocator;
};

// Creates the system allocator proxy and a front end over it, and installs it.
HeapInterface* InstallDefaultHeapInterface();
// Installs the front end; a second call is fatal.
HeapInterface* SetHeapInterface(HeapInterface* pInterface);
// The installed front end; fatal before installation.
HeapInterface* GetHeapInterface();

namespace detail {
// The allocation and release rules with their inputs made explicit, so the
// paths taken before installation can be exercised.
void* HeapAllocateAlignedWith(HeapInterface* pInterface, bool staticInitDone, uint64_t size, uint64_t alignment);
void HeapFreeAlignedWith(HeapInterface* pInterface, bool staticInitDone, void* pointer);
bool IsStaticInitMarkSet();
} // namespace detail

} // namespace zun
