// The global allocation operators of the process: all of them end in the
// engine heap. Plain new asks for 16-byte alignment, like every other block
// the engine hands out; deletes ignore size and alignment.

#include "libs/heap/HeapInterface.h"

#include <cstddef>
#include <new>

namespace zun {
extern HeapInterface* g_pHeapInterface;
}

namespace {
constexpr std::size_t DEFAULT_ALIGNMENT = 16;

// The common case inline: an installed front end whose allocator succeeds.
// Everything else (before installation, failure) takes the full path.
inline void* Allocate(std::size_t size, std::size_t alignment)
{
    if (zun::HeapInterface* pInterface = zun::g_pHeapInterface) [[likely]] {
        if (void* pMem = pInterface->AllocateAligned(size, alignment)) [[likely]] {
            return pMem;
        }
    }
    return zun::HeapAllocateAligned(size, alignment);
}

inline void Release(void* pointer)
{
    zun::HeapInterface* pInterface = zun::g_pHeapInterface;
    if (pInterface != nullptr && pointer != nullptr) [[likely]] {
        pInterface->FreeAligned(pointer);
        return;
    }
    zun::HeapFreeAligned(pointer);
}

inline std::size_t Aligned(std::align_val_t alignment)
{
    const auto value = static_cast<std::size_t>(alignment);
    return value > DEFAULT_ALIGNMENT ? value : DEFAULT_ALIGNMENT;
}
} // namespace

void* operator new(std::size_t size)
{
    return Allocate(size, DEFAULT_ALIGNMENT);
}
void* operator new[](std::size_t size)
{
    return Allocate(size, DEFAULT_ALIGNMENT);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size, DEFAULT_ALIGNMENT);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size, DEFAULT_ALIGNMENT);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return Allocate(size, Aligned(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return Allocate(size, Aligned(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return Allocate(size, Aligned(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return Allocate(size, Aligned(alignment));
}

void operator delete(void* pointer) noexcept
{
    Release(pointer);
}
void operator delete[](void* pointer) noexcept
{
    Release(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept
{
    Release(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept
{
    Release(pointer);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept
{
    Release(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept
{
    Release(pointer);
}
void operator delete(void* pointer, std::align_val_t) noexcept
{
    Release(pointer);
}
void operator delete[](void* pointer, std::align_val_t) noexcept
{
    Release(pointer);
}
void operator delete(void* pointer, std::size_t, std::align_val_t) noexcept
{
    Release(pointer);
}
void operator delete[](void* pointer, std::size_t, std::align_val_t) noexcept
{
    Release(pointer);
}
void operator delete(void* pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
    Release(pointer);
}
void operator delete[](void* pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
    Release(pointer);
}
