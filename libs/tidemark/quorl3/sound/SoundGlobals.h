#pragma once
// The legacy sound library's process-wide state: its output format, its
// two thread identities and its warning channel.
//
// The output format (rate and stereo flag) is set once, by
// PCMPlayer::SetOutputFormat, before any sound object is built; every block
// holds two ints per frame when it is stereo.
//
// The worker is the player task's thread: the task records it for the
// duration of each step and clears it afterwards, so stream operations pass
// their check on the worker during a step and on any thread between steps
// (stream set-up on the logic thread). The main sound thread (the client's
// logic thread) owns players; the client records it at initialisation.

#include "libs/vmk/WarningChannel.h"

#include <atomic>
#include <cstdint>
#include <thread>

namespace zun::tidemark::sound {

// 0 until the format is set.
extern std::atomic<int32_t> g_outputRate;
extern std::atomic<bool> g_outputStereo;

inline int32_t GetOutputRate()
{
    return g_outputRate.load(std::memory_order_relaxed);
}
inline bool IsOutputStereo()
{
    return g_outputStereo.load(std::memory_order_relaxed);
}

extern std::atomic<std::thread::id> g_idWorkerThread;
extern std::atomic<std::thread::id> g_idMainThread;

// Content the library had to refuse or requests it ignored.
extern constinit WarningChannel g_soundWarnings;

[[noreturn]] void ReportNotOnWorkerThread(const char* file, int line);
[[noreturn]] void ReportNotOnMainThread(const char* file, int line);

// Fatal unless the caller is the worker or no worker step is running.
inline void AssertWorkerThread(const char* file, int line)
{
    const std::thread::id worker = g_idWorkerThread.load(std::memory_order_relaxed);
    if (worker != std::thread::id() && worker != std::this_thread::get_id()) [[unlikely]] {
        ReportNotOnWorkerThread(file, line);
    }
}

// Fatal unless the caller is the recorded main sound thread.
inline void AssertMainThread(const char* file, int line)
{
    if (g_idMainThread.load(std::memory_order_relaxed) != std::this_thread::get_id()) [[unlikely]] {
        ReportNotOnMainThread(file, line);
    }
}

} // namespace zun::tidemark::sound

#define ZUN_SOUND_ASSERT_WORKER() ::zun::tidemark::sound::AssertWorkerThread(__FILE__, __LINE__)
#define ZUN_SOUND_ASSERT_MAIN() ::zun::tidemark::sound::AssertMainThread(__FILE__, __LINE__)
