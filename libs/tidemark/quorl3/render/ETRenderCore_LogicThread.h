#pragma once
// The process-wide record of the logic thread's id, through which the parts
// that belong to the logic thread check their caller.

#include "libs/hal/thread/ThisThread.h"

#include <atomic>
#include <cstdint>

namespace zun::tidemark {

class ETRenderCore_LogicThread {
public:
    static ETRenderCore_LogicThread& Instance() { return s_instance; }

    // Records the calling thread as the logic thread.
    void RegisterLogicThread() { m_threadId.store(this_thread::GetId(), std::memory_order_release); }
    // True on the recorded thread; false everywhere before one is recorded
    // (no thread has id 0). One comparison with the caller's cached id: the
    // logic thread's pools check it on every message.
    bool IsLogicThread() const { return m_threadId.load(std::memory_order_acquire) == this_thread::GetId(); }

private:
    constexpr ETRenderCore_LogicThread() = default;

    std::atomic<uint64_t> m_threadId{0};

    // Constant-initialised: usable from any static initialiser.
    static ETRenderCore_LogicThread s_instance;
};

} // namespace zun::tidemark
