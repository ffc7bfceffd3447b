#include "libs/tidemark/etrendercore/FrameBarrier.h"

#include <utility>

namespace zun::tidemark {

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
        m_met.notify_all();
        return true;
    }
    m_arrived = 1;
    const uint64_t generation = m_generation;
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
