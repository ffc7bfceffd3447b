#pragma once
// The engine-wide allocation entry points, for code that must not pull in the
// whole heap interface.

#include <cstdint>

namespace zun {

// A block of `size` bytes aligned to `alignment` (a power of two). Never
// returns null: failure stops the program.
void* HeapAllocateAligned(uint64_t size, uint64_t alignment);
// Releases a block of HeapAllocateAligned (or of operator new); null is ignored.
void HeapFreeAligned(void* pointer);

} // namespace zun
