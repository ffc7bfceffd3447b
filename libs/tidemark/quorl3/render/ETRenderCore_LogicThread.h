#pragma once
// The process-wide record of the logic thread's id, through which the parts
// that belong to the logic thread check their caller.

#include <atomic>
#include <cstdint>

namespace zun::tidemark {

class ETRenderCore_LogicThread {
public:
    static ETRenderCore_LogicThread& Instance();

    // Records the calling thread as the logic thread.
    void RegisterLogicThread();
    // True on the recorded thread; false everywhere before one is recorded.
    bool IsLogicThread() const;

private:
    ETRenderCore_LogicThread() = default;

    std::atomic<uint64_t> m_threadId{0};
};

} // namespace zun::tidemark
