#include "libs/hal/audio/AudioLocks.h"

#include "libs/hal/audio/AudioLog.h"

namespace zun {

constinit WarningChannel g_audioWarnings{"audio"};

namespace {

// Constant-initialised: usable from any static constructor or destructor.
constinit std::mutex g_globalAudioMutex;
constinit std::mutex g_voiceMutex;

} // namespace

std::mutex& GetGlobalAudioMutex()
{
    return g_globalAudioMutex;
}

std::mutex& GetVoiceMutex()
{
    return g_voiceMutex;
}

} // namespace zun
