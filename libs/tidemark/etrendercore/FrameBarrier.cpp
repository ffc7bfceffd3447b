#include "libs/tidemark/etrendercore/FrameBarrier.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <utility>

namespace zun::tidemark {

namespace {

// How long the first party spins before it sleeps. The parties meet once
// per frame and mostly within a few microseconds of each other; a sleep
// and wake through the kernel costs tens of microseconds on each side,
// the spin at most this once a frame.
constexpr auto SPIN_LIMIT = std::chrono::microseconds(50);
constexpr uint32_t SPINS_PER_CLOCK_READ = 64;
// After this many spins in a row that ran out, the first party sleeps at
// once but for every PROBE_EVERY-th wait, which spins to see whether the
// meetings came closer again. At the idle title the spin was about 2% of the
// client's time (50 us of each 16.7 ms frame), spent for nothing.
constexpr uint32_t SPINS_RUN_OUT_BEFORE_SLEEPING = 4;
constexpr uint32_t PROBE_EVERY = 32;

void Relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Spinning helps only where the other party runs at the same time.
bool MaySpin()
{
    static const bool s_maySpin = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        return sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 1;
    }();
    return s_maySpin;
}

} // namespace

FrameBarrier::FrameBarrier(std::function<void()> completion) : m_completion(std::move(completion)) {}

bool FrameBarrier::ArriveAndWait()
{
    std::unique_lock lock(m_mutex);
    if (m_shutDown) {
        return false;
    }
    if (m_arrived == 1) {
        m_arrived = 0;
        if (m_completion) {
            m_completion();
        }
        ++m_generation;
        m_changes.fetch_add(1, std::memory_order_release);
        m_met.notify_all();
        return true;
    }
    m_arrived = 1;
    const uint64_t generation = m_generation;
    bool spinFirst = MaySpin();
    if (spinFirst && m_spinsRunOut >= SPINS_RUN_OUT_BEFORE_SLEEPING && ++m_waitsWithoutSpin < PROBE_EVERY) {
        spinFirst = false;
    }
    if (spinFirst) {
        m_waitsWithoutSpin = 0;
        // Watches the change count without the mutex, so the other party
        // completes without waiting for it; the mutex is taken again below
        // to read what changed.
        const uint64_t changes = m_changes.load(std::memory_order_relaxed);
        lock.unlock();
        const auto deadline = std::chrono::steady_clock::now() + SPIN_LIMIT;
        bool changed = false;
        for (uint32_t spin = 1; !changed; ++spin) {
            changed = m_changes.load(std::memory_order_acquire) != changes;
            if (!changed && spin % SPINS_PER_CLOCK_READ == 0 && std::chrono::steady_clock::now() >= deadline) {
                break;
            }
            Relax();
        }
        lock.lock();
        m_spinsRunOut = changed ? 0 : std::min(m_spinsRunOut + 1, SPINS_RUN_OUT_BEFORE_SLEEPING);
    }
    // Ends when the other party arrives or the barrier shuts down; the
    // shutdown path is what bounds this wait.
    m_met.wait(lock, [&] { return m_generation != generation || m_shutDown; });
    if (m_generation != generation) {
        return true;
    }
    m_arrived = 0;
    return false;
}

void FrameBarrier::Shutdown()
{
    std::lock_guard lock(m_mutex);
    m_shutDown = true;
    m_changes.fetch_add(1, std::memory_order_release);
    m_met.notify_all();
}

bool FrameBarrier::IsShutDown() const
{
    std::lock_guard lock(m_mutex);
    return m_shutDown;
}

uint64_t FrameBarrier::GetGeneration() const
{
    std::lock_guard lock(m_mutex);
    return m_generation;
}

uint32_t FrameBarrier::GetWaitingCount() const
{
    std::lock_guard lock(m_mutex);
    return m_arrived;
}

} // namespace zun::tidemark
