#include "libs/hal/system/callstack/CrashHandler.h"

#include "libs/hal/system/callstack/CrashException.h"
#include "libs/hal/system/callstack/CrashReporter.h"
#include "libs/hal/thread/ThisThread.h"
#include "libs/vmk/Assert.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <new>
#include <string_view>

namespace zun {

namespace {

// In the order they are installed and removed.
constexpr int HANDLED_SIGNALS[] = {SIGFPE, SIGILL, SIGSEGV, SIGBUS, SIGHUP, SIGSYS};

thread_local CrashGuard* t_pTopGuard = nullptr;
// Set while this thread is inside the handler: a fault there (in a guard's
// callback, the reporter or the handler itself) must end the process
// instead of entering the handler again.
thread_local bool t_inHandler = false;

std::atomic<CrashReporter*> g_pReporter{nullptr};
// The thread whose crash is being handled, 0 when none. Another thread that
// crashes meanwhile waits; no mutex, which a crashed thread might hold.
std::atomic<uint64_t> g_handlingThread{0};
// The one exception being handled, in static storage: the alternate stack is
// small and the handler must not allocate.
alignas(CrashException) unsigned char g_exceptionStorage[sizeof(CrashException)];

void WaitForTurn(uint64_t self)
{
    uint64_t expected = 0;
    while (!g_handlingThread.compare_exchange_strong(expected, self, std::memory_order_acq_rel)) {
        expected = 0;
        const timespec pause{0, 1000000};
        nanosleep(&pause, nullptr);
    }
}

void EndTurn()
{
    g_handlingThread.store(0, std::memory_order_release);
}

void Append(char* pBuffer, unsigned capacity, unsigned& size, std::string_view text)
{
    for (char c : text) {
        if (size + 1 >= capacity) {
            break;
        }
        pBuffer[size++] = c;
    }
    pBuffer[size] = '\0';
}

__attribute__((noinline)) void HandleSignal(int signalNumber)
{
    const int savedErrno = errno;
    if (t_inHandler) {
        CrashHandler::Uninstall();
        raise(signalNumber);
        errno = savedErrno;
        return;
    }
    t_inHandler = true;

    // Drops the capture's own two frames, this handler and the kernel's
    // signal trampoline: the first frame kept is where the signal struck.
    Callstack callstack;
    callstack.Capture(2);

    WaitForTurn(this_thread::GetId());
    char message[CrashException::MESSAGE_CAPACITY];
    CrashHandler::ComposeMessage(signalNumber, message, sizeof(message));
    auto* pException = new (g_exceptionStorage) CrashException(message, callstack);

    if (CrashGuard* pGuard = t_pTopGuard) {
        if (pGuard->m_callback != nullptr && pGuard->m_callback(*pException, pGuard->m_pUserData, pGuard->m_value)) {
            pException->~CrashException();
            t_inHandler = false;
            EndTurn();
            errno = savedErrno;
            siglongjmp(pGuard->m_jumpBuffer, 1);
        }
    } else if (CrashReporter* pReporter = g_pReporter.load(std::memory_order_acquire)) {
        pReporter->Report(*pException);
    }

    CrashHandler::Uninstall();
    raise(signalNumber);
    // Only reached when the signal did not end the process.
    pException->~CrashException();
    t_inHandler = false;
    EndTurn();
    errno = savedErrno;
}

} // namespace

void CrashHandler::Install()
{
    struct sigaction action {};
    action.sa_handler = &HandleSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_ONSTACK | SA_NODEFER;
    for (int signalNumber : HANDLED_SIGNALS) {
        sigaction(signalNumber, &action, nullptr);
    }
}

void CrashHandler::Uninstall()
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    for (int signalNumber : HANDLED_SIGNALS) {
        sigaction(signalNumber, &action, nullptr);
    }
}

CrashGuard* CrashHandler::PushGuard(CrashGuard& guard, CrashGuardCallback callback, void* pUserData, uint64_t value)
{
    memset(&guard.m_jumpBuffer, 0, sizeof(guard.m_jumpBuffer));
    guard.m_callback = callback;
    guard.m_pUserData = pUserData;
    guard.m_value = value;
    guard.m_pNext = t_pTopGuard;
    t_pTopGuard = &guard;

    stack_t ss{};
    sigaltstack(nullptr, &ss);
    ZUN_ASSERT(ss.ss_sp && ss.ss_sp != (void*)-1);
    return &guard;
}

void CrashHandler::PopGuard(CrashGuard& guard)
{
    t_pTopGuard = guard.m_pNext;
}

void CrashHandler::SetReporter(CrashReporter* pReporter)
{
    g_pReporter.store(pReporter, std::memory_order_release);
}

CrashReporter* CrashHandler::GetReporter()
{
    return g_pReporter.load(std::memory_order_acquire);
}

const char* CrashHandler::GetSignalText(int signalNumber)
{
    switch (signalNumber) {
    case SIGHUP:
        return "Hangup detected";
    case SIGILL:
        return "Illegal instruction";
    case SIGFPE:
        return "Floating point exception";
    case SIGBUS:
        return "Bus error (bad memory access)";
    case SIGSEGV:
        return "Invalid pointer access";
    case SIGSYS:
        return "Bad system call";
    default:
        return "Unknown";
    }
}

void CrashHandler::ComposeMessage(int signalNumber, char* pBuffer, unsigned capacity)
{
    if (capacity == 0) {
        return;
    }
    unsigned size = 0;
    pBuffer[0] = '\0';
    Append(pBuffer, capacity, size, "Signal ");
    // The untranslated description: strsignal may translate, which can
    // allocate and lock.
    if (const char* pDescription = sigdescr_np(signalNumber)) {
        Append(pBuffer, capacity, size, pDescription);
    } else {
        char digits[12];
        int count = 0;
        unsigned magnitude = signalNumber < 0 ? 0u - static_cast<unsigned>(signalNumber) : static_cast<unsigned>(signalNumber);
        do {
            digits[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        Append(pBuffer, capacity, size, "Unknown signal ");
        if (signalNumber < 0) {
            Append(pBuffer, capacity, size, "-");
        }
        while (count > 0) {
            Append(pBuffer, capacity, size, std::string_view(&digits[--count], 1));
        }
    }
    Append(pBuffer, capacity, size, " (");
    Append(pBuffer, capacity, size, GetSignalText(signalNumber));
    Append(pBuffer, capacity, size, ")");
}

} // namespace zun
