#pragma once
// Return addresses of the running thread, captured with the platform
// unwinder. Capturing allocates nothing and takes no lock, so it is safe from
// inside the allocator and from the crash handler; turning the addresses into
// text happens in CallstackSymbols.

#include <cstdint>

namespace zun {

class Callstack {
public:
    static constexpr int MAX_FRAMES = 100;

    // Fills this stack from the caller of Capture, dropping `skip` further
    // frames. Returns the number kept; slots beyond it are zero.
    int Capture(int skip);

    // The same into a caller's array of `capacity` entries; entries that the
    // walk does not reach are zeroed. Returns the number kept.
    static int CaptureInto(int skip, int capacity, uint64_t* pFrames);

    // Runs one capture so that the unwinder's lazily built state exists
    // before any capture that must not allocate.
    static void WarmUp();

    // The process entry records its own address; call-stack headers print it
    // relative to its module.
    static void SetMainFunction(const void* pMain);
    static const void* GetMainFunction();

    int32_t m_count = 0;
    uint64_t m_frames[MAX_FRAMES] = {};
};

} // namespace zun
