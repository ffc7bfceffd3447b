#pragma once
// Shared and weak pointers of the engine. The control block is an object with
// a small table of operations (destroy the object, release the block) and two
// atomic counts, so that pools can place it beside the object in their
// entries and heap objects can carry their own.

#include "libs/vmk/Assert.h"

#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

namespace vmk {

// Strong references hold one weak reference between them, so the block lives
// until the last of either kind is gone. Both counts start at 1.
//
// The two 32-bit counts share one atomic word (strong in the low half, weak
// in the high half), so that a release can see both at once. A release
// that finds itself the only reference of its kind left, with no other
// reference that another thread could copy, finishes with plain stores: an
// atomic read-modify-write costs as much as the rest of a small pool
// object's release.
class ControlBlockBase {
public:
    ControlBlockBase() = default;
    ControlBlockBase(const ControlBlockBase&) = delete;
    ControlBlockBase& operator=(const ControlBlockBase&) = delete;

    void AddStrong() noexcept { m_counts.fetch_add(ONE_STRONG, std::memory_order_relaxed); }
    bool AddStrongIfAlive() noexcept
    {
        uint64_t counts = m_counts.load(std::memory_order_relaxed);
        while (Strong(counts) != 0) {
            if (m_counts.compare_exchange_weak(counts, counts + ONE_STRONG, std::memory_order_acq_rel,
                                               std::memory_order_relaxed)) {
                return true;
            }
        }
        return false;
    }
    void ReleaseStrong() noexcept
    {
        // The caller's is the only strong reference, and the only weak ones
        // are the one the strong references hold and the object's reference
        // to itself: no other thread holds a reference, and none can make
        // one (new references are copied from existing ones; the
        // self-reference is reached only through the object, which a thread
        // may use only while it holds a strong reference or while one is
        // known to be held elsewhere, and this is the last).
        const uint64_t counts = m_counts.load(std::memory_order_acquire);
        const uint64_t selfWeak = m_selfReferenced ? 1 : 0;
        if (counts == Counts(1, 1 + selfWeak)) {
            m_counts.store(Counts(0, 1 + selfWeak), std::memory_order_relaxed);
            DestroyObject();
            ReleaseWeak();
            return;
        }
        if (Strong(m_counts.fetch_sub(ONE_STRONG, std::memory_order_acq_rel)) == 1) {
            DestroyObject();
            ReleaseWeak();
        }
    }
    void AddWeak() noexcept { m_counts.fetch_add(ONE_WEAK, std::memory_order_relaxed); }
    // The weak reference an object takes to itself while its block is new:
    // no other thread can see the block yet, so no read-modify-write.
    void AddWeakUnpublished() noexcept
    {
        m_counts.store(m_counts.load(std::memory_order_relaxed) + ONE_WEAK, std::memory_order_relaxed);
        m_selfReferenced = true;
    }
    void ReleaseWeak() noexcept
    {
        // A count of 1 is the caller's own reference, and no other can
        // appear (new ones are copied from existing ones): the block goes
        // without a read-modify-write.
        if (Weak(m_counts.load(std::memory_order_acquire)) == 1 ||
            Weak(m_counts.fetch_sub(ONE_WEAK, std::memory_order_acq_rel)) == 1) {
            ReleaseBlock();
        }
    }
    // The self-reference of an object that its block is destroying (the
    // strong count has reached 0). A weak count of 2 is this reference and
    // the one the strong references held between them, which the destroying
    // thread still holds: no other thread holds one, and none can make one
    // (there is no strong reference left to copy, and the self-reference is
    // inside the dying object), so the count drops with a plain store.
    // Otherwise (other weak references, or an object destroyed with strong
    // references left, as at exit) as ReleaseWeak.
    void ReleaseSelfWeak() noexcept
    {
        if (m_counts.load(std::memory_order_acquire) == Counts(0, 2)) {
            m_counts.store(Counts(0, 1), std::memory_order_relaxed);
            return;
        }
        ReleaseWeak();
    }
    int32_t StrongCount() const noexcept { return Strong(m_counts.load(std::memory_order_relaxed)); }
    int32_t WeakCount() const noexcept { return Weak(m_counts.load(std::memory_order_relaxed)); }

protected:
    virtual ~ControlBlockBase() = default;
    // Runs when the strong count reaches 0.
    virtual void DestroyObject() noexcept = 0;
    // Runs when the weak count reaches 0; gives the block's memory back.
    virtual void ReleaseBlock() noexcept = 0;

private:
    static constexpr uint64_t ONE_STRONG = 1;
    static constexpr uint64_t ONE_WEAK = uint64_t(1) << 32;
    static constexpr uint64_t Counts(uint64_t strong, uint64_t weak) { return strong | weak << 32; }
    static constexpr int32_t Strong(uint64_t counts) { return int32_t(uint32_t(counts)); }
    static constexpr int32_t Weak(uint64_t counts) { return int32_t(uint32_t(counts >> 32)); }

    std::atomic<uint64_t> m_counts{Counts(1, 1)};
    // Set while the block is new, when the object takes its reference to
    // itself; read only by threads the block was handed to since.
    bool m_selfReferenced = false;
};

namespace detail {

// Block for an object created elsewhere: deletes it through the given deleter.
template <class T, class Deleter>
class PointerControlBlock final : public ControlBlockBase {
public:
    PointerControlBlock(T* pObject, Deleter deleter) : m_pObject(pObject), m_deleter(std::move(deleter)) {}

private:
    void DestroyObject() noexcept override { m_deleter(m_pObject); }
    void ReleaseBlock() noexcept override { delete this; }

    T* m_pObject;
    Deleter m_deleter;
};

// Block with the object inside it: one allocation for both.
template <class T>
class InplaceControlBlock final : public ControlBlockBase {
public:
    template <class... Args>
    explicit InplaceControlBlock(Args&&... args)
    {
        new (m_storage) T(std::forward<Args>(args)...);
    }
    T* Object() noexcept { return std::launder(reinterpret_cast<T*>(m_storage)); }

private:
    void DestroyObject() noexcept override { Object()->~T(); }
    void ReleaseBlock() noexcept override { delete this; }

    alignas(T) unsigned char m_storage[sizeof(T)];
};

struct EnableSharedFromThisTag {};

} // namespace detail

template <class T>
class weak_ptr;
template <class T>
class enable_shared_from_this;
template <class T>
class shared_ptr;

namespace detail {
template <class T, class Base>
void BindSharedFromThisImpl(const shared_ptr<T>& owner, const enable_shared_from_this<Base>* pBase);
} // namespace detail

template <class T>
class shared_ptr {
public:
    using element_type = T;

    constexpr shared_ptr() noexcept = default;
    constexpr shared_ptr(std::nullptr_t) noexcept {}

    // Takes ownership of an object from operator new.
    template <class U>
        requires std::is_convertible_v<U*, T*>
    explicit shared_ptr(U* pObject)
    {
        if (pObject != nullptr) {
            auto deleter = [](U* p) { delete p; };
            m_pBlock = new detail::PointerControlBlock<U, decltype(deleter)>(pObject, deleter);
            m_data = pObject;
            BindSharedFromThis(pObject);
        }
    }

    template <class U, class Deleter>
        requires std::is_convertible_v<U*, T*>
    shared_ptr(U* pObject, Deleter deleter)
    {
        if (pObject != nullptr) {
            m_pBlock = new detail::PointerControlBlock<U, Deleter>(pObject, std::move(deleter));
            m_data = pObject;
            BindSharedFromThis(pObject);
        }
    }

    // Shares ownership with `owner` while pointing at `pObject` (a member of it).
    template <class U>
    shared_ptr(const shared_ptr<U>& owner, T* pObject) noexcept : m_data(pObject), m_pBlock(owner.m_pBlock)
    {
        if (m_pBlock != nullptr) {
            m_pBlock->AddStrong();
        }
    }

    shared_ptr(const shared_ptr& other) noexcept : m_data(other.m_data), m_pBlock(other.m_pBlock)
    {
        if (m_pBlock != nullptr) {
            m_pBlock->AddStrong();
        }
    }
    template <class U>
        requires std::is_convertible_v<U*, T*>
    shared_ptr(const shared_ptr<U>& other) noexcept : m_data(other.m_data), m_pBlock(other.m_pBlock)
    {
        if (m_pBlock != nullptr) {
            m_pBlock->AddStrong();
        }
    }
    shared_ptr(shared_ptr&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr))
        , m_pBlock(std::exchange(other.m_pBlock, nullptr))
    {
    }
    template <class U>
        requires std::is_convertible_v<U*, T*>
    shared_ptr(shared_ptr<U>&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr))
        , m_pBlock(std::exchange(other.m_pBlock, nullptr))
    {
    }
    ~shared_ptr()
    {
        if (m_pBlock != nullptr) {
            m_pBlock->ReleaseStrong();
        }
    }

    shared_ptr& operator=(const shared_ptr& other) noexcept
    {
        shared_ptr(other).swap(*this);
        return *this;
    }
    shared_ptr& operator=(shared_ptr&& other) noexcept
    {
        shared_ptr(std::move(other)).swap(*this);
        return *this;
    }
    template <class U>
    shared_ptr& operator=(const shared_ptr<U>& other) noexcept
    {
        shared_ptr(other).swap(*this);
        return *this;
    }
    template <class U>
    shared_ptr& operator=(shared_ptr<U>&& other) noexcept
    {
        shared_ptr(std::move(other)).swap(*this);
        return *this;
    }

    // Adopts a block whose strong count already counts this reference; used by
    // make_shared and the pools.
    static shared_ptr Adopt(T* pObject, ControlBlockBase* pBlock)
    {
        shared_ptr result;
        result.m_data = pObject;
        result.m_pBlock = pBlock;
        result.BindSharedFromThis(pObject);
        return result;
    }

    void reset() noexcept { shared_ptr().swap(*this); }
    void swap(shared_ptr& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_pBlock, other.m_pBlock);
    }

    T* get() const noexcept { return m_data; }
    T& operator*() const
    {
        ZUN_ASSERT(m_data != nullptr);
        return *m_data;
    }
    T* operator->() const
    {
        ZUN_ASSERT(m_data != nullptr);
        return m_data;
    }
    explicit operator bool() const noexcept { return m_data != nullptr; }
    int32_t use_count() const noexcept { return m_pBlock != nullptr ? m_pBlock->StrongCount() : 0; }
    bool unique() const noexcept { return use_count() == 1; }
    ControlBlockBase* GetControlBlock() const noexcept { return m_pBlock; }

    template <class U>
    bool owner_before(const shared_ptr<U>& other) const noexcept
    {
        return std::less<ControlBlockBase*>()(m_pBlock, other.m_pBlock);
    }

private:
    template <class U>
    friend class shared_ptr;
    template <class U>
    friend class weak_ptr;

    // Hooks up an enable_shared_from_this object's self-reference. Called
    // only where the block is made (the pointer constructors, Adopt), so no
    // other thread can see the block yet.
    template <class U>
    void BindSharedFromThis(U* pObject);

    T* m_data = nullptr;
    ControlBlockBase* m_pBlock = nullptr;
};

template <class T>
class weak_ptr {
public:
    constexpr weak_ptr() noexcept = default;
    template <class U>
        requires std::is_convertible_v<U*, T*>
    weak_ptr(const shared_ptr<U>& shared) noexcept : m_data(shared.m_data), m_pBlock(shared.m_pBlock)
    {
        if (m_pBlock != nullptr) {
            m_pBlock->AddWeak();
        }
    }
    weak_ptr(const weak_ptr& other) noexcept : m_data(other.m_data), m_pBlock(other.m_pBlock)
    {
        if (m_pBlock != nullptr) {
            m_pBlock->AddWeak();
        }
    }
    weak_ptr(weak_ptr&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr))
        , m_pBlock(std::exchange(other.m_pBlock, nullptr))
    {
    }
    ~weak_ptr()
    {
        if (m_pBlock != nullptr) {
            m_pBlock->ReleaseWeak();
        }
    }
    weak_ptr& operator=(const weak_ptr& other) noexcept
    {
        weak_ptr(other).swap(*this);
        return *this;
    }
    weak_ptr& operator=(weak_ptr&& other) noexcept
    {
        weak_ptr(std::move(other)).swap(*this);
        return *this;
    }
    template <class U>
    weak_ptr& operator=(const shared_ptr<U>& shared) noexcept
    {
        weak_ptr(shared).swap(*this);
        return *this;
    }

    void swap(weak_ptr& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_pBlock, other.m_pBlock);
    }
    void reset() noexcept { weak_ptr().swap(*this); }

    bool expired() const noexcept { return m_pBlock == nullptr || m_pBlock->StrongCount() == 0; }
    int32_t use_count() const noexcept { return m_pBlock != nullptr ? m_pBlock->StrongCount() : 0; }

    shared_ptr<T> lock() const noexcept
    {
        shared_ptr<T> result;
        if (m_pBlock != nullptr && m_pBlock->AddStrongIfAlive()) {
            result.m_data = m_data;
            result.m_pBlock = m_pBlock;
        }
        return result;
    }

private:
    template <class U>
    friend class shared_ptr;
    template <class U>
    friend class enable_shared_from_this;

    T* m_data = nullptr;
    ControlBlockBase* m_pBlock = nullptr;
};

// Gives an object a weak pointer to itself, set when the first shared
// pointer takes it.
template <class T>
class enable_shared_from_this : public detail::EnableSharedFromThisTag {
public:
    shared_ptr<T> shared_from_this() { return m_internal_weak_ptr.lock(); }
    shared_ptr<const T> shared_from_this() const { return m_internal_weak_ptr.lock(); }
    weak_ptr<T> weak_from_this() const noexcept { return m_internal_weak_ptr; }

protected:
    enable_shared_from_this() noexcept = default;
    enable_shared_from_this(const enable_shared_from_this&) noexcept {}
    enable_shared_from_this& operator=(const enable_shared_from_this&) noexcept { return *this; }
    ~enable_shared_from_this()
    {
        weak_ptr<T>& self = m_internal_weak_ptr;
        if (self.m_pBlock != nullptr) {
            std::exchange(self.m_pBlock, nullptr)->ReleaseSelfWeak();
            self.m_data = nullptr;
        }
    }

private:
    template <class X, class Base>
    friend void detail::BindSharedFromThisImpl(const shared_ptr<X>& owner, const enable_shared_from_this<Base>* pBase);

    // Only on a block that is being created (see shared_ptr::BindSharedFromThis).
    void BindInternalWeak(T* pSelf, ControlBlockBase* pBlock) const
    {
        ZUN_ASSERT(m_internal_weak_ptr.expired());
        pBlock->AddWeakUnpublished();
        weak_ptr<T> self;
        self.m_data = pSelf;
        self.m_pBlock = pBlock;
        m_internal_weak_ptr = std::move(self);
    }

    mutable weak_ptr<T> m_internal_weak_ptr;
};

namespace detail {
template <class T, class Base>
void BindSharedFromThisImpl(const shared_ptr<T>& owner, const enable_shared_from_this<Base>* pBase)
{
    pBase->BindInternalWeak(const_cast<Base*>(static_cast<const Base*>(pBase)), owner.GetControlBlock());
}
} // namespace detail

template <class T>
template <class U>
void shared_ptr<T>::BindSharedFromThis(U* pObject)
{
    if constexpr (std::is_base_of_v<detail::EnableSharedFromThisTag, U>) {
        if (pObject != nullptr) {
            detail::BindSharedFromThisImpl(*this, pObject);
        }
    }
}

template <class T, class... Args>
shared_ptr<T> make_shared(Args&&... args)
{
    auto* pBlock = new detail::InplaceControlBlock<T>(std::forward<Args>(args)...);
    return shared_ptr<T>::Adopt(pBlock->Object(), pBlock);
}

template <class T, class U>
shared_ptr<T> static_pointer_cast(const shared_ptr<U>& other) noexcept
{
    return shared_ptr<T>(other, static_cast<T*>(other.get()));
}
template <class T, class U>
shared_ptr<T> dynamic_pointer_cast(const shared_ptr<U>& other) noexcept
{
    if (T* p = dynamic_cast<T*>(other.get())) {
        return shared_ptr<T>(other, p);
    }
    return shared_ptr<T>();
}
template <class T, class U>
shared_ptr<T> const_pointer_cast(const shared_ptr<U>& other) noexcept
{
    return shared_ptr<T>(other, const_cast<T*>(other.get()));
}

template <class T, class U>
bool operator==(const shared_ptr<T>& a, const shared_ptr<U>& b) noexcept
{
    return a.get() == b.get();
}
template <class T>
bool operator==(const shared_ptr<T>& a, std::nullptr_t) noexcept
{
    return a.get() == nullptr;
}
template <class T, class U>
std::strong_ordering operator<=>(const shared_ptr<T>& a, const shared_ptr<U>& b) noexcept
{
    return std::compare_three_way()(a.get(), b.get());
}

} // namespace vmk

template <class T>
struct std::hash<vmk::shared_ptr<T>> {
    size_t operator()(const vmk::shared_ptr<T>& pointer) const noexcept { return std::hash<T*>()(pointer.get()); }
};
