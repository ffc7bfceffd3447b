#pragma once
// The engine's unique pointer. Beside the object it carries a release code
// that names how the object goes back: 0 for the heap, or the code a pool
// registered for its entries.

#include "libs/vmk/Assert.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace vmk {

using UniqueReleaseFunction = void (*)(void* pObject);

constexpr uint16_t HEAP_RELEASE_CODE = 0;

// Registers how objects of a pool go back; returns the pool's release code.
// Called by pool registration during static initialisation.
uint16_t RegisterUniqueReleaseFunction(UniqueReleaseFunction release);
void ReleaseWithCode(void* pObject, uint16_t releaseCode);

template <class T>
class unique_ptr {
public:
    using element_type = T;

    constexpr unique_ptr() noexcept = default;
    constexpr unique_ptr(std::nullptr_t) noexcept {}
    explicit unique_ptr(T* pObject, uint16_t releaseCode = HEAP_RELEASE_CODE) noexcept
        : ptr(pObject)
        , m_releaseCode(releaseCode)
    {
    }
    unique_ptr(unique_ptr&& other) noexcept
        : ptr(std::exchange(other.ptr, nullptr))
        , m_releaseCode(other.m_releaseCode)
    {
    }
    // A pooled object may only be viewed through a type at the same address,
    // since its pool gets the pointer back.
    template <class U>
        requires std::is_convertible_v<U*, T*>
    unique_ptr(unique_ptr<U>&& other) noexcept : m_releaseCode(other.m_releaseCode)
    {
        U* pSource = other.ptr;
        other.ptr = nullptr;
        ptr = pSource;
        ZUN_ASSERT(m_releaseCode == HEAP_RELEASE_CODE ||
                   static_cast<const void*>(ptr) == static_cast<const void*>(pSource));
    }
    unique_ptr& operator=(unique_ptr&& other) noexcept
    {
        unique_ptr(std::move(other)).swap(*this);
        return *this;
    }
    unique_ptr& operator=(std::nullptr_t) noexcept
    {
        reset();
        return *this;
    }
    unique_ptr(const unique_ptr&) = delete;
    unique_ptr& operator=(const unique_ptr&) = delete;
    ~unique_ptr() { reset(); }

    void reset() noexcept
    {
        T* pObject = std::exchange(ptr, nullptr);
        if (pObject != nullptr) {
            if (m_releaseCode == HEAP_RELEASE_CODE) {
                delete pObject;
            } else {
                ReleaseWithCode(static_cast<void*>(const_cast<std::remove_cv_t<T>*>(pObject)), m_releaseCode);
            }
        }
        m_releaseCode = HEAP_RELEASE_CODE;
    }
    void swap(unique_ptr& other) noexcept
    {
        std::swap(ptr, other.ptr);
        std::swap(m_releaseCode, other.m_releaseCode);
    }
    // Gives up ownership; the caller must release by the returned code.
    T* release() noexcept { return std::exchange(ptr, nullptr); }

    T* get() const noexcept { return ptr; }
    uint16_t GetReleaseCode() const noexcept { return m_releaseCode; }
    T& operator*() const
    {
        ZUN_ASSERT(ptr != nullptr);
        return *ptr;
    }
    T* operator->() const
    {
        ZUN_ASSERT(ptr != nullptr);
        return ptr;
    }
    explicit operator bool() const noexcept { return ptr != nullptr; }

private:
    template <class U>
    friend class unique_ptr;

    T* ptr = nullptr;
    uint16_t m_releaseCode = HEAP_RELEASE_CODE;
};

template <class T, class... Args>
unique_ptr<T> make_unique(Args&&... args)
{
    return unique_ptr<T>(new T(std::forward<Args>(args)...));
}

template <class T, class U>
bool operator==(const unique_ptr<T>& a, const unique_ptr<U>& b) noexcept
{
    return a.get() == b.get();
}
template <class T>
bool operator==(const unique_ptr<T>& a, std::nullptr_t) noexcept
{
    return a.get() == nullptr;
}

} // namespace vmk
