#include "libs/game/kestrel5/config/ConfigLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace zun::game {

namespace {
std::atomic<ConfigLogSink> g_configLogSink{nullptr};
} // namespace

ConfigLogSink SetConfigLogSink(ConfigLogSink sink)
{
    return g_configLogSink.exchange(sink);
}

void ConfigLogWarning(const char* format, ...)
{
    char message[512];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    const ConfigLogSink sink = g_configLogSink.load();
    if (sink != nullptr) {
        sink(message);
    } else {
        fprintf(stderr, "config: %s\n", message);
    }
}

} // namespace zun::game
