#include "libs/hal/system/callstack/CallstackSymbols.h"
#include "libs/hal/system/callstack/CrashException.h"
#include "libs/hal/system/callstack/CrashHandler.h"
#include "libs/hal/system/callstack/CrashReporter.h"
#include "libs/hal/thread/ThisThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Every allocation our own code (and the runtime's demangler) makes is
// counted while g_countAllocations is set.
namespace {
std::atomic<bool> g_countAllocations{false};
std::atomic<int> g_allocations{0};
void CountAllocation()
{
    if (g_countAllocations.load(std::memory_order_relaxed)) {
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    }
}
} // namespace

extern "C" {
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* pointer, size_t size);
int __real_posix_memalign(void** pPointer, size_t alignment, size_t size);
void* __real_aligned_alloc(size_t alignment, size_t size);

void* __wrap_malloc(size_t size)
{
    CountAllocation();
    return __real_malloc(size);
}
void* __wrap_calloc(size_t count, size_t size)
{
    CountAllocation();
    return __real_calloc(count, size);
}
void* __wrap_realloc(void* pointer, size_t size)
{
    CountAllocation();
    return __real_realloc(pointer, size);
}
int __wrap_posix_memalign(void** pPointer, size_t alignment, size_t size)
{
    CountAllocation();
    return __real_posix_memalign(pPointer, alignment, size);
}
void* __wrap_aligned_alloc(size_t alignment, size_t size)
{
    CountAllocation();
    return __real_aligned_alloc(alignment, size);
}
}

namespace zun::testing_crash {

// A page that faults on every access.
volatile int* ProtectedPage()
{
    static void* s_pPage = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return static_cast<volatile int*>(s_pPage);
}

__attribute__((noinline)) void TouchProtectedPage()
{
    *ProtectedPage() = 1;
    asm volatile("" ::: "memory");
}

__attribute__((noinline)) int CaptureHere(Callstack& stack)
{
    const int count = stack.Capture(0);
    asm volatile("" ::: "memory");
    return count;
}

} // namespace zun::testing_crash

namespace {

using namespace zun;
using testing_crash::TouchProtectedPage;

void WriteAll(int descriptor, const char* pText)
{
    size_t left = strlen(pText);
    while (left > 0) {
        const ssize_t written = write(descriptor, pText, left);
        if (written <= 0) {
            return;
        }
        pText += written;
        left -= static_cast<size_t>(written);
    }
}

// Writes every report to the test's pipe, as a real reporter would write it
// to a file: without allocating.
int g_reportDescriptor = -1;

class PipeReporter final : public CrashReporter {
public:
    void Report(const CrashException& exception) override
    {
        WriteAll(g_reportDescriptor, "REPORT:");
        WriteAll(g_reportDescriptor, exception.what());
        WriteAll(g_reportDescriptor, "\n");
    }
};
PipeReporter g_pipeReporter;

struct ChildOutcome {
    int m_signal = 0;
    int m_exitCode = -1;
    bool m_hung = false;
    std::string m_output;
};

// Runs `body` in a forked child whose reports go to a pipe; waits at most
// 20 seconds, so a handler that hangs fails the test instead of stalling it.
ChildOutcome RunInChild(const std::function<void()>& body)
{
    ChildOutcome outcome;
    int descriptors[2];
    if (pipe(descriptors) != 0) {
        ADD_FAILURE() << "pipe";
        return outcome;
    }
    fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(descriptors[0]);
        g_reportDescriptor = descriptors[1];
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        body();
        _exit(0);
    }
    close(descriptors[1]);
    const int deadlineMs = 20000;
    int waitedMs = 0;
    for (;;) {
        pollfd readable{descriptors[0], POLLIN, 0};
        const int ready = poll(&readable, 1, 100);
        if (ready > 0) {
            char buffer[4096];
            const ssize_t count = read(descriptors[0], buffer, sizeof(buffer));
            if (count <= 0) {
                break;
            }
            outcome.m_output.append(buffer, static_cast<size_t>(count));
        } else if ((waitedMs += 100) >= deadlineMs) {
            outcome.m_hung = true;
            kill(child, SIGKILL);
            break;
        }
    }
    close(descriptors[0]);
    int status = 0;
    while (waitpid(child, &status, 0) == -1 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        outcome.m_signal = WTERMSIG(status);
    } else if (WIFEXITED(status)) {
        outcome.m_exitCode = WEXITSTATUS(status);
    }
    return outcome;
}

// Runs `body` on a thread made by the engine's creation entry, which gives it
// an alternate signal stack.
void RunOnEngineThread(const std::function<void()>& body)
{
    pthread_t thread;
    auto* pBody = new std::function<void()>(body);
    ASSERT_EQ(CreatePThread(
                  &thread, nullptr,
                  [](void* pArgument) -> void* {
                      (*static_cast<std::function<void()>*>(pArgument))();
                      return nullptr;
                  },
                  pBody),
              0);
    pthread_join(thread, nullptr);
    delete pBody;
}

std::string ExpectedMessage(int signalNumber)
{
    return std::string("Signal ") + sigdescr_np(signalNumber) + " (" + CrashHandler::GetSignalText(signalNumber) + ")";
}

TEST(CrashHandler, InstalledBeforeAnyTestRuns)
{
    struct sigaction segv {};
    ASSERT_EQ(sigaction(SIGSEGV, nullptr, &segv), 0);
    EXPECT_NE(segv.sa_handler, SIG_DFL);
    EXPECT_NE(segv.sa_flags & SA_ONSTACK, 0);
    EXPECT_NE(segv.sa_flags & SA_NODEFER, 0);
    for (int unhandled : {SIGABRT, SIGTRAP}) {
        struct sigaction action {};
        ASSERT_EQ(sigaction(unhandled, nullptr, &action), 0);
        EXPECT_NE(action.sa_handler, segv.sa_handler) << unhandled;
    }
}

TEST(CrashHandler, EveryHandledSignalIsReportedAndStillEndsTheProcess)
{
    const struct {
        int m_signal;
        const char* m_text;
    } cases[] = {
        {SIGSEGV, "Invalid pointer access"},   {SIGBUS, "Bus error (bad memory access)"},
        {SIGFPE, "Floating point exception"},  {SIGILL, "Illegal instruction"},
        {SIGHUP, "Hangup detected"},           {SIGSYS, "Bad system call"},
    };
    for (const auto& c : cases) {
        const ChildOutcome outcome = RunInChild([&] {
            CrashHandler::SetReporter(&g_pipeReporter);
            raise(c.m_signal);
        });
        EXPECT_EQ(outcome.m_signal, c.m_signal) << c.m_text;
        EXPECT_EQ(outcome.m_output.rfind("REPORT:Signal " + std::string(sigdescr_np(c.m_signal)) + " (" + c.m_text + ")", 0), 0u)
            << outcome.m_output;
    }
    EXPECT_STREQ(CrashHandler::GetSignalText(SIGABRT), "Unknown");
    EXPECT_STREQ(CrashHandler::GetSignalText(12345), "Unknown");
}

TEST(CrashHandler, AFaultOnAThreadReportsItsCallStack)
{
    const ChildOutcome outcome = RunInChild([] {
        CrashHandler::SetReporter(&g_pipeReporter);
        RunOnEngineThread([] {
            this_thread::SetName("Faulting");
            TouchProtectedPage();
        });
    });
    EXPECT_FALSE(outcome.m_hung);
    EXPECT_EQ(outcome.m_signal, SIGSEGV);
    EXPECT_EQ(outcome.m_output.rfind("REPORT:" + ExpectedMessage(SIGSEGV) + "\n,-- callstack (Thread: ", 0), 0u)
        << outcome.m_output;
    EXPECT_NE(outcome.m_output.find(" Faulting) (Main function: "), std::string::npos) << outcome.m_output;
    // The first frame is where the fault struck. ThreadSanitizer delivers
    // signals through its own wrapper, whose frames come first.
    const size_t faultingFrame = outcome.m_output.find("TouchProtectedPage");
    ASSERT_NE(faultingFrame, std::string::npos) << outcome.m_output;
    const size_t blockStart = outcome.m_output.find("\n| ");
    const std::string before = outcome.m_output.substr(blockStart + 1, outcome.m_output.rfind('\n', faultingFrame) - blockStart);
#if defined(ZUN_TSAN)
    for (size_t line = 0; line < before.size(); line = before.find('\n', line) + 1) {
        const std::string text = before.substr(line, before.find('\n', line) - line);
        EXPECT_TRUE(text.find("libtsan") != std::string::npos || text.find("libc.so") != std::string::npos) << text;
    }
#else
    EXPECT_EQ(before, "") << outcome.m_output;
#endif
}

TEST(CrashHandler, UnhandledSignalsAndMissingReportersReportNothing)
{
    for (int signalNumber : {SIGABRT, SIGTRAP}) {
        const ChildOutcome outcome = RunInChild([&] {
            CrashHandler::SetReporter(&g_pipeReporter);
            raise(signalNumber);
        });
        EXPECT_EQ(outcome.m_signal, signalNumber);
        EXPECT_EQ(outcome.m_output, "");
    }
    const ChildOutcome outcome = RunInChild([] {
        CrashHandler::SetReporter(nullptr);
        TouchProtectedPage();
    });
    EXPECT_EQ(outcome.m_signal, SIGSEGV);
    EXPECT_EQ(outcome.m_output, "");
}

TEST(CrashHandler, AFaultInsideTheReporterEndsTheProcessInsteadOfHanging)
{
    class FaultingReporter final : public CrashReporter {
    public:
        void Report(const CrashException&) override
        {
            WriteAll(g_reportDescriptor, "REPORT:");
            TouchProtectedPage();
            WriteAll(g_reportDescriptor, "after");
        }
    };
    static FaultingReporter s_reporter;
    const ChildOutcome outcome = RunInChild([] {
        CrashHandler::SetReporter(&s_reporter);
        raise(SIGBUS);
    });
    EXPECT_FALSE(outcome.m_hung);
    EXPECT_EQ(outcome.m_signal, SIGSEGV) << "the second fault ends the process by its own signal";
    EXPECT_EQ(outcome.m_output, "REPORT:");
}

TEST(CrashHandler, TwoThreadsCrashingTogetherGiveOneReport)
{
    const ChildOutcome outcome = RunInChild([] {
        CrashHandler::SetReporter(&g_pipeReporter);
        static std::atomic<int> s_ready{0};
        auto crash = [](void*) -> void* {
            s_ready.fetch_add(1);
            while (s_ready.load() < 2) {
            }
            TouchProtectedPage();
            return nullptr;
        };
        pthread_t first;
        pthread_t second;
        CreatePThread(&first, nullptr, crash, nullptr);
        CreatePThread(&second, nullptr, crash, nullptr);
        pthread_join(first, nullptr);
        pthread_join(second, nullptr);
    });
    EXPECT_FALSE(outcome.m_hung);
    EXPECT_EQ(outcome.m_signal, SIGSEGV);
    size_t reports = 0;
    for (size_t at = outcome.m_output.find("REPORT:"); at != std::string::npos; at = outcome.m_output.find("REPORT:", at + 1)) {
        ++reports;
    }
    EXPECT_EQ(reports, 1u) << outcome.m_output;
}

struct GuardRecord {
    char m_text[CrashException::TEXT_CAPACITY];
    int m_calls = 0;
    uint64_t m_value = 0;
};

bool RecordAndHandle(const CrashException& exception, void* pUserData, uint64_t value)
{
    auto* pRecord = static_cast<GuardRecord*>(pUserData);
    strncpy(pRecord->m_text, exception.what(), sizeof(pRecord->m_text) - 1);
    pRecord->m_value = value;
    ++pRecord->m_calls;
    return true;
}

TEST(CrashHandler, AGuardThatHandlesTheCrashResumesItsCallerWithoutAllocating)
{
    static GuardRecord s_record;
    s_record = GuardRecord{};
    volatile int resumed = 0;
    int allocations = -1;
    RunOnEngineThread([&] {
        for (int round = 0; round < 2; ++round) {
            CrashGuard guard;
            CrashHandler::PushGuard(guard, &RecordAndHandle, &s_record, 77);
            g_allocations.store(0);
            g_countAllocations.store(true);
            if (sigsetjmp(guard.m_jumpBuffer, 1) == 0) {
                TouchProtectedPage();
            } else {
                resumed = resumed + 1;
            }
            g_countAllocations.store(false);
            CrashHandler::PopGuard(guard);
            allocations = g_allocations.load();
        }
    });
    EXPECT_EQ(resumed, 2) << "a second crash is handled again";
    EXPECT_EQ(s_record.m_calls, 2);
    EXPECT_EQ(s_record.m_value, 77u);
    EXPECT_EQ(allocations, 0) << "composing the report allocated";
    const std::string text(s_record.m_text);
    EXPECT_EQ(text.rfind(ExpectedMessage(SIGSEGV) + "\n,-- callstack", 0), 0u) << text;
    EXPECT_NE(text.find("zun::testing_crash::TouchProtectedPage()"), std::string::npos) << text;
}

TEST(CrashHandler, AGuardThatDeclinesLeavesTheCrashToEndTheProcess)
{
    const ChildOutcome outcome = RunInChild([] {
        CrashHandler::SetReporter(&g_pipeReporter);
        RunOnEngineThread([] {
            CrashGuard outer;
            CrashHandler::PushGuard(outer, &RecordAndHandle, nullptr, 0);
            CrashGuard inner;
            CrashHandler::PushGuard(
                inner,
                [](const CrashException&, void*, uint64_t) {
                    WriteAll(g_reportDescriptor, "DECLINED");
                    return false;
                },
                nullptr, 0);
            if (sigsetjmp(inner.m_jumpBuffer, 1) == 0) {
                TouchProtectedPage();
            }
            WriteAll(g_reportDescriptor, "RESUMED");
        });
    });
    EXPECT_EQ(outcome.m_signal, SIGSEGV);
    EXPECT_EQ(outcome.m_output, "DECLINED") << "only the innermost guard is asked, and no reporter";
}

TEST(CrashHandler, PoppedGuardsNoLongerCatch)
{
    const ChildOutcome outcome = RunInChild([] {
        CrashHandler::SetReporter(&g_pipeReporter);
        RunOnEngineThread([] {
            CrashGuard guard;
            CrashHandler::PushGuard(guard, &RecordAndHandle, nullptr, 0);
            CrashHandler::PopGuard(guard);
            TouchProtectedPage();
        });
    });
    EXPECT_EQ(outcome.m_signal, SIGSEGV);
    EXPECT_EQ(outcome.m_output.rfind("REPORT:" + ExpectedMessage(SIGSEGV), 0), 0u) << outcome.m_output;
}

TEST(CrashHandler, PushingAGuardNeedsAnAlternateSignalStack)
{
    EXPECT_DEATH(
        {
            stack_t disable{};
            disable.ss_flags = SS_DISABLE;
            sigaltstack(&disable, nullptr);
            CrashGuard guard;
            CrashHandler::PushGuard(guard, &RecordAndHandle, nullptr, 0);
        },
        "ss.ss_sp && ss.ss_sp != \\(void\\*\\)-1");
}

TEST(CrashException, TextIsTheMessageAndTheCallStackBlock)
{
    Callstack stack;
    ASSERT_GT(testing_crash::CaptureHere(stack), 0);
    const CrashException* pException = new CrashException("Signal Test (Unknown)", stack);
    const std::string expected = std::string("Signal Test (Unknown)\n") + std::string(CallstackSymbols(stack).ToString().view());
    EXPECT_EQ(pException->what(), expected);
    EXPECT_EQ(pException->what(), expected) << "kept after the first call";
    delete pException;

    Callstack empty;
    const CrashException* pBare = new CrashException("Signal Bare (Unknown)", empty);
    EXPECT_STREQ(pBare->what(), "Signal Bare (Unknown)");
    delete pBare;
}

TEST(CrashException, LongMessagesAreCutAndTheBlockEndsWithItsFooter)
{
    Callstack stack;
    stack.m_count = Callstack::MAX_FRAMES;
    for (int i = 0; i < Callstack::MAX_FRAMES; ++i) {
        stack.m_frames[i] = reinterpret_cast<uint64_t>(&testing_crash::CaptureHere) + 4;
    }
    const std::string longMessage(400, 'm');
    const CrashException* pException = new CrashException(longMessage.c_str(), stack);
    EXPECT_EQ(strlen(pException->GetMessage()), CrashException::MESSAGE_CAPACITY - 1);
    const std::string text = pException->what();
    EXPECT_LT(text.size(), CrashException::TEXT_CAPACITY);
    EXPECT_EQ(text.substr(text.size() - 79), "`" + std::string(78, '-'));
    delete pException;
}

} // namespace
