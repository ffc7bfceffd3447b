#include "libs/hal/thread/ThisThread.h"

#include "libs/heap/HeapAllocate.h"
#include "libs/vmk/Assert.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <cstring>
#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zun {

namespace {

using PthreadCreateFn = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

std::atomic<uint64_t> g_mainThreadId{0};
std::atomic<bool> g_mainThreadRegistered{false};
std::atomic<PthreadCreateFn> g_pSystemCreate{nullptr};
std::atomic<uintptr_t> g_mainAlternateStack{0};

thread_local uintptr_t t_alternateStack = 0;
thread_local char t_name[MAX_THREAD_NAME_LENGTH + 1] = {};

struct StartRecord {
    void* (*m_routine)(void*);
    void* m_argument;
};

bool IsStackAddress(uintptr_t address)
{
    return address != 0 && address != ~uintptr_t(0);
}

uintptr_t MapAndInstallAlternateStack()
{
    void* pStack = mmap(nullptr, ALTERNATE_SIGNAL_STACK_SIZE, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    const auto address = reinterpret_cast<uintptr_t>(pStack);
    if (!IsStackAddress(address)) {
        ZUN_FAIL_NO_MESSAGE();
    }
    stack_t stack{};
    stack.ss_sp = pStack;
    stack.ss_size = ALTERNATE_SIGNAL_STACK_SIZE;
    stack.ss_flags = 0;
    const int result = sigaltstack(&stack, nullptr);
    ZUN_ASSERT(result != -1);
    return address;
}

void RemoveAlternateStack(uintptr_t address)
{
    if (!IsStackAddress(address)) {
        return;
    }
    stack_t disable{};
    disable.ss_flags = SS_DISABLE;
    sigaltstack(&disable, nullptr);
    munmap(reinterpret_cast<void*>(address), ALTERNATE_SIGNAL_STACK_SIZE);
}

// Runs on the new thread. The guard also runs when the routine leaves through
// pthread_exit, whose forced unwind calls destructors.
void* Trampoline(void* pRecordMemory)
{
    auto* pRecord = static_cast<StartRecord*>(pRecordMemory);
    t_alternateStack = MapAndInstallAlternateStack();

    struct Cleanup {
        StartRecord* m_pRecord;
        ~Cleanup()
        {
            HeapFreeAligned(m_pRecord);
            RemoveAlternateStack(t_alternateStack);
            t_alternateStack = 0;
        }
    } cleanup{pRecord};

    return pRecord->m_routine(pRecord->m_argument);
}

PthreadCreateFn SystemCreate()
{
    PthreadCreateFn pCreate = g_pSystemCreate.load(std::memory_order_acquire);
    if (pCreate == nullptr) {
#if defined(ZUN_INTERPOSE_PTHREAD_CREATE)
        // This unit defines pthread_create; the system's is the next definition.
        pCreate = reinterpret_cast<PthreadCreateFn>(dlsym(RTLD_NEXT, "pthread_create"));
#else
        pCreate = &::pthread_create;
#endif
        ZUN_ASSERT_MSG(pCreate != nullptr, "The system thread-creation function was not found");
        g_pSystemCreate.store(pCreate, std::memory_order_release);
    }
    return pCreate;
}

// The loading thread is the main thread until registration says otherwise.
struct MainThreadRecorder {
    MainThreadRecorder() { g_mainThreadId.store(this_thread::GetId(), std::memory_order_release); }
};
__attribute__((init_priority(102))) MainThreadRecorder g_mainThreadRecorder;

} // namespace

int CreatePThread(pthread_t* pThread, const pthread_attr_t* pAttributes,
                  void* (*startRoutine)(void*), void* argument)
{
    PthreadCreateFn pCreate = SystemCreate();
    auto* pRecord = static_cast<StartRecord*>(HeapAllocateAligned(sizeof(StartRecord), 16));
    pRecord->m_routine = startRoutine;
    pRecord->m_argument = argument;
    const int status = pCreate(pThread, pAttributes, &Trampoline, pRecord);
    if (status != 0) {
        HeapFreeAligned(pRecord);
    }
    return status;
}

bool IsThreadCreationInterposed()
{
#if defined(ZUN_INTERPOSE_PTHREAD_CREATE)
    return true;
#else
    return false;
#endif
}

namespace this_thread {

namespace detail {

constinit thread_local uint64_t t_threadId = 0;

uint64_t ReadId()
{
    t_threadId = static_cast<uint64_t>(syscall(SYS_gettid));
    return t_threadId;
}

} // namespace detail

bool IsMainThread()
{
    uint64_t mainId = g_mainThreadId.load(std::memory_order_acquire);
    if (mainId == 0) {
        // Asked during static construction, before the recorder ran.
        mainId = static_cast<uint64_t>(getpid());
    }
    return GetId() == mainId;
}

void RegisterMainThread(bool force)
{
    if (!force && g_mainThreadRegistered.load(std::memory_order_acquire)) {
        return;
    }
    g_mainThreadRegistered.store(true, std::memory_order_release);
    g_mainThreadId.store(GetId(), std::memory_order_release);
    SetName("Main");
    // The main thread keeps its stack for the life of the process; a forced
    // registration replaces it and releases the one it replaced.
    const uintptr_t previous = t_alternateStack;
    t_alternateStack = MapAndInstallAlternateStack();
    g_mainAlternateStack.store(t_alternateStack, std::memory_order_release);
    if (IsStackAddress(previous)) {
        munmap(reinterpret_cast<void*>(previous), ALTERNATE_SIGNAL_STACK_SIZE);
    }
}

void SetName(const char* name)
{
    size_t length = 0;
    if (name != nullptr) {
        length = strnlen(name, MAX_THREAD_NAME_LENGTH);
        memcpy(t_name, name, length);
    }
    t_name[length] = '\0';
    // The system's copy is what top -H, gdb and core dumps show. The
    // process's first thread keeps its system name: that name is the
    // process's own, which ps and pgrep look for.
    if (GetId() != static_cast<uint64_t>(getpid())) {
        pthread_setname_np(pthread_self(), t_name);
    }
}

const char* GetName()
{
    return t_name;
}

void SleepMs(int milliseconds)
{
    if (milliseconds <= 0) {
        return;
    }
    timespec remaining{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&remaining, &remaining) == -1 && errno == EINTR) {
    }
}

void SetPriority(int)
{
}

uintptr_t GetAlternateSignalStack()
{
    return t_alternateStack;
}

} // namespace this_thread
} // namespace zun

#if defined(ZUN_INTERPOSE_PTHREAD_CREATE)
// Every thread of the process, std::thread's and libraries' included, is
// created here.
extern "C" int pthread_create(pthread_t* pThread, const pthread_attr_t* pAttributes,
                              void* (*startRoutine)(void*), void* argument)
{
    return zun::CreatePThread(pThread, pAttributes, startRoutine, argument);
}
#endif
