#pragma once
// A value of any one copyable type in fixed inline storage (32 bytes, 8-byte
// aligned) with the held type's identifier and its copy, move, hash and
// destroy functions. The value itself never allocates a block of its own.
//
// The hash of a held type comes from FixedAnyHash<T>; the int32, int64 and
// text forms are here, other holders specialise it beside their type.

#include "libs/vmk/Assert.h"
#include "libs/vmk/Containers.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace vmk {

namespace detail {
// Identifiers start above the empty value's 1000; the first one handed out
// is 1002.
inline std::atomic<int32_t> g_zunTypeIdCounter{1001};
} // namespace detail

// The identifier of T, fixed at the first call for T. Safe under concurrent
// first calls (the local static is initialised once).
template <class T>
int32_t GetZunTypeId()
{
    static const int32_t s_id = detail::g_zunTypeIdCounter.fetch_add(1, std::memory_order_relaxed) + 1;
    return s_id;
}

template <class T>
struct FixedAnyHash;

template <>
struct FixedAnyHash<int32_t> {
    uint64_t operator()(int32_t value) const { return static_cast<uint64_t>(static_cast<int64_t>(value)); }
};

template <>
struct FixedAnyHash<int64_t> {
    uint64_t operator()(int64_t value) const { return static_cast<uint64_t>(value); }
};

// 32-bit FNV-1 over the bytes before the first NUL, zero-extended.
template <>
struct FixedAnyHash<string> {
    uint64_t operator()(const string& text) const
    {
        uint32_t hash = 0x811C9DC5u;
        for (const char c : text) {
            if (c == '\0') {
                break;
            }
            hash *= 0x01000193u;
            hash ^= static_cast<uint8_t>(c);
        }
        return hash;
    }
};

class FixedAny {
public:
    static constexpr int32_t EMPTY_TYPE_ID = 1000;
    static constexpr size_t STORAGE_SIZE = 32;
    static constexpr size_t STORAGE_ALIGNMENT = 8;

    FixedAny() noexcept = default;
    FixedAny(const FixedAny& other)
    {
        if (other.m_destroyFunc != nullptr) {
            other.m_copyFunc(m_storage, other.m_storage);
            TakeFunctions(other);
        }
    }
    FixedAny(FixedAny&& other) noexcept { TakeFrom(other); }
    // Copies first, so a failed copy leaves the target as it was.
    FixedAny& operator=(const FixedAny& other)
    {
        if (this != &other) {
            FixedAny copy(other);
            swap(copy);
        }
        return *this;
    }
    FixedAny& operator=(FixedAny&& other) noexcept
    {
        if (this != &other) {
            Reset();
            TakeFrom(other);
        }
        return *this;
    }
    ~FixedAny() { Reset(); }

    // Builds the new value, swaps it in, then destroys the former one.
    template <class T>
    void Set(T value)
    {
        FixedAny next;
        next.Emplace<T>(std::move(value));
        swap(next);
    }

    template <class T>
    T& Get()
    {
        CheckHolds<T>();
        return *std::launder(reinterpret_cast<T*>(m_storage));
    }
    template <class T>
    const T& Get() const
    {
        CheckHolds<T>();
        return *std::launder(reinterpret_cast<const T*>(m_storage));
    }

    int32_t type() const { return m_typeId; }
    bool HasValue() const { return m_destroyFunc != nullptr; }
    // The held type's hash of the value; 0 when empty.
    uint64_t Hash() const { return m_hashFunc != nullptr ? m_hashFunc(m_storage) : 0; }

    void Reset() noexcept
    {
        if (m_destroyFunc != nullptr) {
            m_destroyFunc(m_storage);
            ClearFunctions();
        }
    }

    void swap(FixedAny& other) noexcept
    {
        if (this == &other) {
            return;
        }
        FixedAny held(std::move(*this));
        TakeFrom(other);
        other.TakeFrom(held);
    }

private:
    using CopyFunc = void (*)(void* pTo, const void* pFrom);
    using MoveFunc = void (*)(void* pTo, void* pFrom) noexcept;
    using HashFunc = uint64_t (*)(const void* pValue);
    using DestroyFunc = void (*)(void* pValue) noexcept;

    template <class T>
    void Emplace(T&& value)
    {
        using Held = std::decay_t<T>;
        static_assert(sizeof(Held) <= STORAGE_SIZE && alignof(Held) <= STORAGE_ALIGNMENT,
                      "the type does not fit the inline storage");
        static_assert(std::is_nothrow_move_constructible_v<Held>);
        new (m_storage) Held(std::forward<T>(value));
        m_typeId = GetZunTypeId<Held>();
        m_copyFunc = [](void* pTo, const void* pFrom) { new (pTo) Held(*static_cast<const Held*>(pFrom)); };
        m_moveFunc = [](void* pTo, void* pFrom) noexcept {
            Held* pSource = std::launder(static_cast<Held*>(pFrom));
            new (pTo) Held(std::move(*pSource));
            pSource->~Held();
        };
        m_hashFunc = [](const void* pValue) {
            return FixedAnyHash<Held>()(*std::launder(static_cast<const Held*>(pValue)));
        };
        m_destroyFunc = [](void* pValue) noexcept { std::launder(static_cast<Held*>(pValue))->~Held(); };
    }

    template <class T>
    void CheckHolds() const
    {
        ZUN_ASSERT(m_destroyFunc != nullptr);
        ZUN_ASSERT(type() == GetZunTypeId<T>());
    }

    // Moves the value of `other` (which must differ from this and this must
    // be empty) and leaves `other` empty.
    void TakeFrom(FixedAny& other) noexcept
    {
        if (other.m_destroyFunc != nullptr) {
            other.m_moveFunc(m_storage, other.m_storage);
            TakeFunctions(other);
            other.ClearFunctions();
        }
    }
    void TakeFunctions(const FixedAny& other) noexcept
    {
        m_typeId = other.m_typeId;
        m_copyFunc = other.m_copyFunc;
        m_moveFunc = other.m_moveFunc;
        m_hashFunc = other.m_hashFunc;
        m_destroyFunc = other.m_destroyFunc;
    }
    void ClearFunctions() noexcept
    {
        m_typeId = EMPTY_TYPE_ID;
        m_copyFunc = nullptr;
        m_moveFunc = nullptr;
        m_hashFunc = nullptr;
        m_destroyFunc = nullptr;
    }

    alignas(STORAGE_ALIGNMENT) unsigned char m_storage[STORAGE_SIZE];
    int32_t m_typeId = EMPTY_TYPE_ID;
    CopyFunc m_copyFunc = nullptr;
    MoveFunc m_moveFunc = nullptr;
    HashFunc m_hashFunc = nullptr;
    DestroyFunc m_destroyFunc = nullptr;
};

} // namespace vmk
