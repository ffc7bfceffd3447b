#pragma once
// The lock of one pool: held for a handful of instructions (an index swap or
// a counter), so waiting briefly beats sleeping, and an uncontended lock and
// unlock cost two atomic operations.

#include <atomic>
#include <thread>

namespace zun {

class PoolMutex {
public:
    void lock() noexcept
    {
        if (!m_locked.exchange(true, std::memory_order_acquire)) [[likely]] {
            return;
        }
        LockContended();
    }
    void unlock() noexcept { m_locked.store(false, std::memory_order_release); }

private:
    // Apart from lock, so that the uncontended take stays small enough to
    // inline into every pool operation.
    [[gnu::noinline]] void LockContended() noexcept
    {
        while (m_locked.exchange(true, std::memory_order_acquire)) {
            int spins = 0;
            while (m_locked.load(std::memory_order_relaxed)) {
                if (++spins > 64) {
                    std::this_thread::yield();
                    spins = 0;
                }
            }
        }
    }

    std::atomic<bool> m_locked{false};
};

} // namespace zun
