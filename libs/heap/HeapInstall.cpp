// The first static initialiser of the process: everything constructed after
// it, static objects included, allocates through the engine heap.

#include "libs/hal/system/callstack/Callstack.h"
#include "libs/hal/system/callstack/CrashHandler.h"
#include "libs/heap/HeapInterface.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// Defined by fuzz targets only: libFuzzer keeps its own handlers for fatal
// signals there, which save the crashing input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) __attribute__((weak));

namespace zun {
namespace {

// glibc's default hands the free top of a heap back to the kernel as soon as
// it passes a threshold, and serves blocks above another one with mmap; both
// start low and rise only as mapped blocks are freed. Worker threads that build
// several megabytes per job and whose results are freed on the main thread
// then fault the same pages in again on every job, and two threads faulting in
// one process wait on each other: a pool of workers ends up slower than one
// thread. Fixed thresholds keep up to TRIM_THRESHOLD of free memory at the top
// of each arena (the main one and one per allocating thread) and take blocks
// up to MMAP_THRESHOLD from the arenas.
constexpr int MMAP_THRESHOLD = 16 << 20;
constexpr int TRIM_THRESHOLD = 32 << 20;

void ConfigureSystemHeap()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, MMAP_THRESHOLD);
    mallopt(M_TRIM_THRESHOLD, TRIM_THRESHOLD);
#endif
}

struct FirstStaticInitialiser {
    FirstStaticInitialiser()
    {
        ConfigureSystemHeap();
        InstallDefaultHeapInterface();
        // The unwinder sets up its caches on first use; do that now so that a
        // capture from inside an allocator or a signal handler allocates nothing.
        Callstack::WarmUp();
        // Fatal signals are reported from here on, except in a fuzz target.
        if (&LLVMFuzzerTestOneInput == nullptr) {
            CrashHandler::Install();
            atexit(&CrashHandler::Uninstall);
        }
    }
};

__attribute__((init_priority(101))) FirstStaticInitialiser g_firstStaticInitialiser;

} // namespace
} // namespace zun
