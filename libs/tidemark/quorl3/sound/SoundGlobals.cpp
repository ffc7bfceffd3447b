#include "libs/tidemark/quorl3/sound/SoundGlobals.h"

#include "libs/vmk/Assert.h"

namespace zun::tidemark::sound {

std::atomic<int32_t> g_outputRate{0};
std::atomic<bool> g_outputStereo{false};
std::atomic<std::thread::id> g_idWorkerThread;
std::atomic<std::thread::id> g_idMainThread;

constinit WarningChannel g_soundWarnings("sound");

void ReportNotOnWorkerThread(const char* file, int line)
{
    AssertFailedNoMessage("std::this_thread::get_id() == zun::tidemark::sound::g_idWorkerThread || "
                          "zun::tidemark::sound::g_idWorkerThread == std::thread::id()",
                          file, line);
    ZUN_TRAP();
}

void ReportNotOnMainThread(const char* file, int line)
{
    AssertFailedNoMessage("std::this_thread::get_id() == zun::tidemark::sound::g_idMainThread", file, line);
    ZUN_TRAP();
}

} // namespace zun::tidemark::sound
