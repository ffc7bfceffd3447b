#pragma once
// The process-wide record of the render thread's id (the main thread on
// this client), through which the render side checks its caller.

#include "libs/hal/thread/ThisThread.h"

#include <atomic>
#include <cstdint>

namespace zun::tidemark {

class ETRenderCore;

class ETRenderCore_RenderThread {
public:
    static ETRenderCore_RenderThread& Instance() { return s_instance; }

    // Records the calling thread as the render thread and reads the render
    // device's capabilities into the core's render state.
    void RegisterRenderThread(ETRenderCore& core);
    // False everywhere before one is recorded (no thread has id 0).
    bool IsRenderThread() const { return m_threadId.load(std::memory_order_acquire) == this_thread::GetId(); }

private:
    constexpr ETRenderCore_RenderThread() = default;

    std::atomic<uint64_t> m_threadId{0};

    static ETRenderCore_RenderThread s_instance;
};

} // namespace zun::tidemark
