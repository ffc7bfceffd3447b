#pragma once
// The meeting point of the logic thread and the main thread, once per
// displayed frame. Two parties: the first to arrive waits for the other; the
// second runs the completion step (the render core swaps its frame halves
// there) under the barrier's mutex and releases both. So everything the
// logic thread wrote before arriving is visible to the main thread after,
// and the other way round.
//
// The first party spins for a moment (watching a change count, without the
// mutex) before it sleeps on the condition variable: most meetings then
// cost no sleep and wake through the kernel. Where the other party keeps
// coming later than the spin lasts (a client at rest, its logic thread
// waiting most of a frame for the display), the spins stop paying: after a
// few that ran out the first party sleeps at once, trying a spin again now
// and then.
//
// Shutdown opens the barrier for good: a party waiting returns at once,
// and every later arrival passes without waiting or completing. That is
// how shutdown frees a logic thread blocked in its draw.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace zun::tidemark {

class FrameBarrier {
public:
    explicit FrameBarrier(std::function<void()> completion = {});
    FrameBarrier(const FrameBarrier&) = delete;
    FrameBarrier& operator=(const FrameBarrier&) = delete;

    // True when the two parties met (the completion ran); false when the
    // barrier is shut down, before or during the wait.
    bool ArriveAndWait();
    void Shutdown();
    bool IsShutDown() const;
    // Completed meetings.
    uint64_t GetGeneration() const;
    // Parties waiting now (0 or 1); for tests and diagnostics.
    uint32_t GetWaitingCount() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_met;
    std::function<void()> m_completion;
    uint64_t m_generation = 0;
    // Completed meetings and shutdowns, for the spinning party.
    std::atomic<uint64_t> m_changes{0};
    uint32_t m_arrived = 0;
    bool m_shutDown = false;
    // Spins in a row that ran out before the other party came, and waits
    // since the last spin; under the mutex.
    uint32_t m_spinsRunOut = 0;
    uint32_t m_waitsWithoutSpin = 0;
};

} // namespace zun::tidemark
