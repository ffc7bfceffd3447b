#pragma once
// Identity of the calling thread, and the one entry through which every thread
// of the process is created.

#include <cstdint>
#include <pthread.h>

namespace zun {

// Creates a thread with the system's thread-creation function after wrapping
// the start routine: the new thread gets its 128 KiB alternate signal stack
// (for the crash handler) before the routine runs. Same contract and result as
// pthread_create. When interposition is built in, pthread_create itself is
// this entry, so threads made by std::thread and by libraries pass here too.
int CreatePThread(pthread_t* pThread, const pthread_attr_t* pAttributes,
                  void* (*startRoutine)(void*), void* argument);

// Whether every pthread_create of the process goes through CreatePThread
// (off in sanitizer builds, whose runtimes intercept the same symbol).
bool IsThreadCreationInterposed();

constexpr uint64_t ALTERNATE_SIGNAL_STACK_SIZE = 131072;
constexpr int MAX_THREAD_NAME_LENGTH = 15;

namespace this_thread {

namespace detail {
// The calling thread's id once read, 0 before. Constant-initialised, so that
// reading it is one load, without the call that guards dynamic
// initialisation of thread-local variables.
extern constinit thread_local uint64_t t_threadId;
uint64_t ReadId();
} // namespace detail

// The system id of the calling thread (never 0), read once per thread.
inline uint64_t GetId()
{
    const uint64_t id = detail::t_threadId;
    return id != 0 ? id : detail::ReadId();
}
// True on the thread recorded as the main thread (the loading thread until
// RegisterMainThread says otherwise).
bool IsMainThread();
// Records the calling thread as the main thread, names it "Main" and gives it
// an alternate signal stack. Without `force` it does this once per process.
void RegisterMainThread(bool force);
// Keeps the first 15 bytes as the calling thread's name, here and in the
// system (pthread_setname_np), except for the process's first thread, whose
// system name stays the process's name.
void SetName(const char* name);
// The calling thread's name; empty when never set.
const char* GetName();
void SleepMs(int milliseconds);
// Scheduling hint; nothing to do on this platform.
void SetPriority(int level);
// Base address of the calling thread's alternate signal stack, or 0.
uintptr_t GetAlternateSignalStack();

} // namespace this_thread
} // namespace zun
