#include "libs/hal/system/callstack/Callstack.h"

#include <atomic>
#include <cstring>
#include <unwind.h>

namespace zun {

namespace {

// Frames of the capture machinery itself: the walk and the public entry.
constexpr int INTERNAL_FRAMES = 2;

std::atomic<const void*> g_pMainFunction{nullptr};

struct WalkState {
    uint64_t* m_pFrames;
    int m_capacity;
    int m_skip;
    int m_stored;
};

_Unwind_Reason_Code WalkCallback(_Unwind_Context* pContext, void* pArgument)
{
    auto* pState = static_cast<WalkState*>(pArgument);
    const uint64_t ip = _Unwind_GetIP(pContext);
    if (ip == 0) {
        return _URC_NO_REASON;
    }
    if (pState->m_skip > 0) {
        --pState->m_skip;
        return _URC_NO_REASON;
    }
    pState->m_pFrames[pState->m_stored++] = ip;
    return pState->m_stored >= pState->m_capacity ? _URC_END_OF_STACK : _URC_NO_REASON;
}

// The first frame the unwinder reports is this function's own.
__attribute__((noinline)) int Walk(int skip, int capacity, uint64_t* pFrames)
{
    WalkState state{pFrames, capacity, skip, 0};
    if (capacity > 0) {
        _Unwind_Backtrace(&WalkCallback, &state);
    }
    for (int i = state.m_stored; i < capacity; ++i) {
        pFrames[i] = 0;
    }
    // Keep this frame from becoming a tail call, which would drop it.
    asm volatile("" ::: "memory");
    return state.m_stored;
}

} // namespace

__attribute__((noinline)) int Callstack::Capture(int skip)
{
    if (skip < 0) {
        skip = 0;
    }
    // At most MAX_FRAMES addresses are walked, the skipped ones included.
    const int dropped = skip + INTERNAL_FRAMES;
    const int capacity = dropped < MAX_FRAMES ? MAX_FRAMES - dropped : 0;
    m_count = Walk(dropped, capacity, m_frames);
    for (int i = m_count; i < MAX_FRAMES; ++i) {
        m_frames[i] = 0;
    }
    asm volatile("" ::: "memory");
    return m_count;
}

__attribute__((noinline)) int Callstack::CaptureInto(int skip, int capacity, uint64_t* pFrames)
{
    if (skip < 0) {
        skip = 0;
    }
    const int count = Walk(skip + INTERNAL_FRAMES, capacity, pFrames);
    asm volatile("" ::: "memory");
    return count;
}

void Callstack::WarmUp()
{
    Callstack warm;
    warm.Capture(0);
}

void Callstack::SetMainFunction(const void* pMain)
{
    g_pMainFunction.store(pMain, std::memory_order_release);
}

const void* Callstack::GetMainFunction()
{
    return g_pMainFunction.load(std::memory_order_acquire);
}

} // namespace zun
