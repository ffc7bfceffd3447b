// The first static initialiser of the process: everything constructed after
// it, static objects included, allocates through the engine heap.

#include "libs/hal/system/callstack/Callstack.h"
#include "libs/hal/system/callstack/CrashHandler.h"
#include "libs/heap/HeapInterface.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Defined by fuzz targets only: libFuzzer keeps its own handlers for fatal
// signals there, which save the crashing input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) __attribute__((weak));

namespace zun {
namespace {

struct FirstStaticInitialiser {
    FirstStaticInitialiser()
    {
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
