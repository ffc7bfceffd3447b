#pragma once
// A callable without arguments or result that can be moved but not copied
// (a thread-pool task usually holds a packaged task), kept inside the object
// when small.

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace zun {

class ThreadPoolFunction {
public:
    static constexpr std::size_t INLINE_SIZE = 32;

    ThreadPoolFunction() noexcept = default;

    template <class F, class Fn = std::decay_t<F>>
        requires(!std::is_same_v<Fn, ThreadPoolFunction>)
    explicit ThreadPoolFunction(F&& function)
    {
        if constexpr (sizeof(Fn) <= INLINE_SIZE && alignof(Fn) <= alignof(std::max_align_t) &&
                      std::is_nothrow_move_constructible_v<Fn>) {
            new (m_storage) Fn(std::forward<F>(function));
            m_pOps = &INLINE_OPS<Fn>;
        } else {
            new (m_storage) Fn*(new Fn(std::forward<F>(function)));
            m_pOps = &HEAP_OPS<Fn>;
        }
    }

    ThreadPoolFunction(ThreadPoolFunction&& other) noexcept : m_pOps(other.m_pOps)
    {
        if (m_pOps != nullptr) {
            m_pOps->m_move(other.m_storage, m_storage);
            other.m_pOps = nullptr;
        }
    }
    ThreadPoolFunction& operator=(ThreadPoolFunction&& other) noexcept
    {
        if (this != &other) {
            Reset();
            if (other.m_pOps != nullptr) {
                other.m_pOps->m_move(other.m_storage, m_storage);
                m_pOps = std::exchange(other.m_pOps, nullptr);
            }
        }
        return *this;
    }
    ThreadPoolFunction(const ThreadPoolFunction&) = delete;
    ThreadPoolFunction& operator=(const ThreadPoolFunction&) = delete;
    ~ThreadPoolFunction() { Reset(); }

    void operator()() { m_pOps->m_invoke(m_storage); }
    explicit operator bool() const noexcept { return m_pOps != nullptr; }

private:
    struct Ops {
        void (*m_invoke)(void* storage);
        // Moves into raw storage and destroys the source.
        void (*m_move)(void* from, void* to) noexcept;
        void (*m_destroy)(void* storage) noexcept;
    };

    template <class Fn>
    static constexpr Ops INLINE_OPS = {
        [](void* storage) { (*std::launder(static_cast<Fn*>(storage)))(); },
        [](void* from, void* to) noexcept {
            Fn* pFrom = std::launder(static_cast<Fn*>(from));
            new (to) Fn(std::move(*pFrom));
            pFrom->~Fn();
        },
        [](void* storage) noexcept { std::launder(static_cast<Fn*>(storage))->~Fn(); },
    };
    template <class Fn>
    static constexpr Ops HEAP_OPS = {
        [](void* storage) { (**std::launder(static_cast<Fn**>(storage)))(); },
        [](void* from, void* to) noexcept { new (to) Fn*(*std::launder(static_cast<Fn**>(from))); },
        [](void* storage) noexcept { delete *std::launder(static_cast<Fn**>(storage)); },
    };

    void Reset() noexcept
    {
        if (m_pOps != nullptr) {
            m_pOps->m_destroy(m_storage);
            m_pOps = nullptr;
        }
    }

    alignas(std::max_align_t) unsigned char m_storage[INLINE_SIZE];
    const Ops* m_pOps = nullptr;
};

} // namespace zun
