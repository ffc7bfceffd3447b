#pragma once
// Catches the fatal signals of the process on the faulting thread's
// alternate signal stack, offers the crash to the thread's innermost crash
// guard or else to the process-wide reporter, then restores the default
// actions and raises the signal again, so the process still ends by it.
//
// A guarded region:
//     CrashGuard guard;
//     CrashHandler::PushGuard(guard, &OnCrash, pUserData, value);
//     if (sigsetjmp(guard.m_jumpBuffer, 1) == 0) {
//         ... risky work ...
//     } else {
//         ... OnCrash returned true for a crash inside the work ...
//     }
//     CrashHandler::PopGuard(guard);
// Locals changed inside the work and read after a crash must be volatile.

#include <csetjmp>
#include <cstdint>

namespace zun {

class CrashException;
class CrashReporter;

// Returns whether the crash is handled: the guard's sigsetjmp then returns 1.
using CrashGuardCallback = bool (*)(const CrashException& exception, void* pUserData, uint64_t value);

struct CrashGuard {
    CrashGuard* m_pNext = nullptr;
    sigjmp_buf m_jumpBuffer;
    CrashGuardCallback m_callback = nullptr;
    void* m_pUserData = nullptr;
    uint64_t m_value = 0;
};

class CrashHandler {
public:
    // Installed by the process's first static initialiser and removed by an
    // exit handler; tests may install and remove it again.
    static void Install();
    static void Uninstall();

    // Puts the guard on top of the calling thread's guard stack. The thread
    // must have an alternate signal stack.
    static CrashGuard* PushGuard(CrashGuard& guard, CrashGuardCallback callback, void* pUserData, uint64_t value);
    static void PopGuard(CrashGuard& guard);

    // The reporter receives crashes of threads without a guard. Whoever sets
    // it clears it before the reporter goes away.
    static void SetReporter(CrashReporter* pReporter);
    static CrashReporter* GetReporter();

    // The handler's own text for a signal ("Invalid pointer access" for
    // SIGSEGV...), "Unknown" for signals it does not know.
    static const char* GetSignalText(int signalNumber);
    // "Signal <system description> (<signal text>)", cut to fit.
    static void ComposeMessage(int signalNumber, char* pBuffer, unsigned capacity);
};

} // namespace zun
