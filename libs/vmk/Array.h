#pragma once
// A heap array of a fixed element type with a checked element access.

#include "libs/heap/HeapAllocate.h"
#include "libs/vmk/Assert.h"

#include <concepts>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace vmk {

namespace detail {

template <class Index>
inline void CheckIndex(Index index, uint64_t size)
{
    if constexpr (std::is_signed_v<Index>) {
        ZUN_ASSERT_MSG((index >= 0) && (static_cast<uint64_t>(index) < size),
                       "Index of %d outside range 0 to %d", static_cast<int>(index), static_cast<int>(size) - 1);
    } else {
        ZUN_ASSERT_MSG((index < size), "Index of %d outside range 0 to %d", static_cast<int>(index),
                       static_cast<int>(size) - 1);
    }
}

inline void CheckData(const void* pData)
{
    if (pData == nullptr) [[unlikely]] {
        ::zun::AssertFailedArrayData("m_pData", __FILE__);
        ZUN_TRAP();
    }
}

} // namespace detail

template <class T>
class Array {
public:
    // Resize flags.
    static constexpr uint32_t ALLOW_REALLOCATION = 1; // an allocation that holds elements may be replaced
    static constexpr uint32_t KEEP_ELEMENTS = 2;      // the first min(old, new) elements survive
    static constexpr uint32_t UNINITIALISED = 4;      // new elements are left as they are

    Array() = default;
    explicit Array(uint64_t count) { Resize(count, 0); }
    Array(const Array& other) { CopyFrom(other); }
    Array(Array&& other) noexcept
        : m_Size(std::exchange(other.m_Size, 0))
        , m_pData(std::exchange(other.m_pData, nullptr))
    {
    }
    Array& operator=(const Array& other)
    {
        if (this != &other) {
            Release();
            CopyFrom(other);
        }
        return *this;
    }
    Array& operator=(Array&& other) noexcept
    {
        if (this != &other) {
            Release();
            m_Size = std::exchange(other.m_Size, 0);
            m_pData = std::exchange(other.m_pData, nullptr);
        }
        return *this;
    }
    ~Array() { Release(); }

    // Exchanges the storage: two pointer-sized swaps, no release.
    void Swap(Array& other) noexcept
    {
        std::swap(m_Size, other.m_Size);
        std::swap(m_pData, other.m_pData);
    }

    template <std::integral Index>
    T& operator[](Index index)
    {
        detail::CheckData(m_pData);
        detail::CheckIndex(index, m_Size);
        return m_pData[index];
    }
    template <std::integral Index>
    const T& operator[](Index index) const
    {
        detail::CheckData(m_pData);
        detail::CheckIndex(index, m_Size);
        return m_pData[index];
    }

    uint64_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    T* data() { return m_pData; }
    const T* data() const { return m_pData; }
    T* begin() { return m_pData; }
    T* end() { return m_pData + m_Size; }
    const T* begin() const { return m_pData; }
    const T* end() const { return m_pData + m_Size; }

    void Resize(uint64_t count, uint32_t flags)
    {
        if (count == m_Size) {
            if ((flags & (KEEP_ELEMENTS | UNINITIALISED)) != (KEEP_ELEMENTS | UNINITIALISED)) {
                ResetElements(m_pData, m_Size);
            }
            return;
        }
        if (count == 0) {
            Release();
            return;
        }
        if (!(flags & ALLOW_REALLOCATION)) {
            const uint64_t size = m_Size;
            ZUN_ASSERT(size == 0 || !m_pData);
        }

        T* pNew = Allocate(count);
        uint64_t kept = 0;
        if ((flags & KEEP_ELEMENTS) && m_pData != nullptr) {
            kept = count < m_Size ? count : m_Size;
            if constexpr (std::is_trivially_copyable_v<T>) {
                memcpy(static_cast<void*>(pNew), m_pData, kept * sizeof(T));
            } else {
                for (uint64_t i = 0; i < kept; ++i) {
                    new (pNew + i) T(std::move(m_pData[i]));
                }
            }
        }
        if (flags & UNINITIALISED) {
            if constexpr (!std::is_trivially_default_constructible_v<T>) {
                for (uint64_t i = kept; i < count; ++i) {
                    new (pNew + i) T();
                }
            }
        } else {
            ConstructEmpty(pNew + kept, count - kept);
        }
        Release();
        m_pData = pNew;
        m_Size = count;
    }

private:
    static T* Allocate(uint64_t count)
    {
        constexpr uint64_t alignment = alignof(T) > 16 ? alignof(T) : 16;
        return static_cast<T*>(zun::HeapAllocateAligned(count * sizeof(T), alignment));
    }

    static void ConstructEmpty(T* pFirst, uint64_t count)
    {
        if constexpr (std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>) {
            memset(static_cast<void*>(pFirst), 0, count * sizeof(T));
        } else {
            for (uint64_t i = 0; i < count; ++i) {
                new (pFirst + i) T();
            }
        }
    }

    static void ResetElements(T* pFirst, uint64_t count)
    {
        if constexpr (std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>) {
            if (count > 0) {
                memset(static_cast<void*>(pFirst), 0, count * sizeof(T));
            }
        } else {
            for (uint64_t i = 0; i < count; ++i) {
                pFirst[i] = T();
            }
        }
    }

    void CopyFrom(const Array& other)
    {
        if (other.m_Size == 0) {
            return;
        }
        m_pData = Allocate(other.m_Size);
        for (uint64_t i = 0; i < other.m_Size; ++i) {
            new (m_pData + i) T(other.m_pData[i]);
        }
        m_Size = other.m_Size;
    }

    void Release()
    {
        if (m_pData != nullptr) {
            if constexpr (!std::is_trivially_destructible_v<T>) {
                for (uint64_t i = 0; i < m_Size; ++i) {
                    m_pData[i].~T();
                }
            }
            zun::HeapFreeAligned(m_pData);
        }
        m_pData = nullptr;
        m_Size = 0;
    }

    uint64_t m_Size = 0;
    T* m_pData = nullptr;
};

} // namespace vmk
