// The first static initialiser of the process: everything constructed after
// it, static objects included, allocates through the engine heap.

#include "libs/hal/system/callstack/Callstack.h"
#include "libs/hal/system/callstack/CrashHandler.h"
#include "libs/heap/HeapInterface.h"

#include <cstdlib>

namespace zun {
namespace {

struct FirstStaticInitialiser {
    FirstStaticInitialiser()
    {
        InstallDefaultHeapInterface();
        // The unwinder sets up its caches on first use; do that now so that a
        // capture from inside an allocator or a signal handler allocates nothing.
        Callstack::WarmUp();
#if !defined(ZUN_FUZZING)
        // Fatal signals are reported from here on; libFuzzer keeps its own
        // handlers in fuzz builds, which save the crashing input.
        CrashHandler::Install();
        atexit(&CrashHandler::Uninstall);
#endif
    }
};

__attribute__((init_priority(101))) FirstStaticInitialiser g_firstStaticInitialiser;

} // namespace
} // namespace zun
