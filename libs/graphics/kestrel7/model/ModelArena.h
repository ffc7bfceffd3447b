#pragma once
// One block of memory for the arrays of the geometry batches decoded from
// one model packet. Model::Decode measures the packet's geometry sections
// first (GeometryBatch::MeasureSection), takes one block for all of them and
// the batches carve their arrays out of it, so decoding costs a fixed number
// of heap calls per packet instead of several per batch and per bone.
//
// The arrays are ordinary vectors whose allocator takes from the arena while
// it has room and from the engine heap after that; giving back arena memory
// does nothing, so an array that grows later (an append, a part extraction)
// simply moves to the heap. Each batch that holds arena memory keeps the
// arena alive through a shared pointer; the block goes when the last of them
// does. A copy of an array takes heap memory; a deep copy of a batch takes
// one arena of its own for its plain arrays, which the batch lets go once
// Reserve has moved every array out of it.
//
// A caller that copies models only to merge and drop them (the
// combined-location worker) hands the copies one arena of its own, measured
// for all of them (GeometryBatch::CopyArenaBytes): the copies of a group
// then cost no heap call, and the arena, once nothing holds it any more, is
// rewound for the next group.
//
// The arena is filled on one thread (the decoding or copying one);
// afterwards only the read-only ownership test runs, from any thread.

#include "libs/vmk/Allocator.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <vector>

namespace zun::graphics {

class ModelArena {
public:
    // Every array starts on this boundary, as the engine heap's blocks do.
    static constexpr uint64_t ALIGNMENT = 16;

    // The bytes an array of `bytes` takes from an arena.
    static constexpr uint64_t RoundUp(uint64_t bytes) { return (bytes + ALIGNMENT - 1) & ~(ALIGNMENT - 1); }

    explicit ModelArena(uint64_t capacity);
    ~ModelArena();
    ModelArena(const ModelArena&) = delete;
    ModelArena& operator=(const ModelArena&) = delete;

    // A block of `bytes` from the arena, or null when it has no room left.
    void* Take(uint64_t bytes)
    {
        const uint64_t rounded = RoundUp(bytes);
        if (rounded > m_capacity - m_used) {
            return nullptr;
        }
        void* pBlock = m_pData + m_used;
        m_used += rounded;
        return pBlock;
    }
    // Hands the whole block out again. Only for an arena that nothing takes
    // memory from any more (its owner holds the only reference).
    void Rewind() { m_used = 0; }
    bool Owns(const void* pAddress) const
    {
        const auto* p = static_cast<const uint8_t*>(pAddress);
        return p >= m_pData && p < m_pData + m_capacity;
    }
    uint64_t GetCapacity() const { return m_capacity; }
    uint64_t GetUsed() const { return m_used; }

private:
    uint8_t* m_pData = nullptr;
    uint64_t m_capacity = 0;
    uint64_t m_used = 0;
};

// The value MakeForOverwrite constructs its elements from: the allocator
// leaves them as the memory holds them.
struct ModelArrayOverwrite {};

// Takes from an arena while it has room, else from the engine heap like
// vmk::allocator. A default-made allocator (no arena) is vmk::allocator.
template <class T>
class ModelArenaAllocator {
public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    // Moves and swaps carry the arena with the memory; copies take heap
    // memory (select_on_container_copy_construction) and assignment keeps
    // the target's own allocator.
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    using propagate_on_container_copy_assignment = std::false_type;
    using is_always_equal = std::false_type;

    ModelArenaAllocator() noexcept = default;
    explicit ModelArenaAllocator(ModelArena* pArena) noexcept : m_pArena(pArena) {}
    template <class U>
    ModelArenaAllocator(const ModelArenaAllocator<U>& other) noexcept : m_pArena(other.GetArena())
    {
    }

    [[nodiscard]] T* allocate(std::size_t count)
    {
        static_assert(alignof(T) <= ModelArena::ALIGNMENT);
        if (m_pArena != nullptr && count <= SIZE_MAX / sizeof(T)) {
            if (void* pBlock = m_pArena->Take(count * sizeof(T))) {
                return static_cast<T*>(pBlock);
            }
        }
        return vmk::allocator<T>().allocate(count);
    }
    void deallocate(T* pointer, std::size_t count) noexcept
    {
        if (m_pArena != nullptr && m_pArena->Owns(pointer)) {
            return;
        }
        vmk::allocator<T>().deallocate(pointer, count);
    }

    // An element "made" from ModelArrayOverwrite is left unwritten; only
    // MakeForOverwrite passes it, for arrays that the caller writes whole
    // next. Every other construction is the vector's usual one.
    template <class U>
    void construct(U*, ModelArrayOverwrite) noexcept
    {
        static_assert(std::is_trivially_copyable_v<U> && std::is_trivially_destructible_v<U>);
    }

    ModelArenaAllocator select_on_container_copy_construction() const { return ModelArenaAllocator(); }
    ModelArena* GetArena() const { return m_pArena; }

    template <class U>
    friend bool operator==(const ModelArenaAllocator& a, const ModelArenaAllocator<U>& b) noexcept
    {
        return a.GetArena() == b.GetArena();
    }

private:
    ModelArena* m_pArena = nullptr;
};

template <class T>
using ModelArray = std::vector<T, ModelArenaAllocator<T>>;

// An array of `count` elements whose memory is not written: the caller must
// write every byte of every element before anything reads it. A decoder
// that fills an array in one pass uses it instead of resize, which would
// first zero every element (a pass over memory as large as the array).
// Counts the elements MakeForOverwrite makes; each one it yields is
// ModelArrayOverwrite.
struct ModelArrayOverwriteCounter {
    using iterator_category = std::random_access_iterator_tag;
    using value_type = ModelArrayOverwrite;
    using difference_type = std::ptrdiff_t;
    using pointer = const ModelArrayOverwrite*;
    using reference = ModelArrayOverwrite;

    std::size_t index = 0;

    ModelArrayOverwrite operator*() const { return {}; }
    ModelArrayOverwriteCounter& operator++()
    {
        ++index;
        return *this;
    }
    difference_type operator-(const ModelArrayOverwriteCounter& other) const
    {
        return static_cast<difference_type>(index - other.index);
    }
    bool operator==(const ModelArrayOverwriteCounter& other) const { return index == other.index; }
};

template <class T>
ModelArray<T> MakeForOverwrite(std::size_t count, const ModelArenaAllocator<T>& allocator)
{
    return ModelArray<T>(ModelArrayOverwriteCounter{0}, ModelArrayOverwriteCounter{count}, allocator);
}

} // namespace zun::graphics
