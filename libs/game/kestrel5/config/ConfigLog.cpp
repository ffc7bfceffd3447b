#include "libs/game/kestrel5/config/ConfigLog.h"

#include "libs/vmk/WarningChannel.h"

namespace zun::game {

namespace {
constinit WarningChannel g_configWarnings{"config"};
} // namespace

ConfigLogSink SetConfigLogSink(ConfigLogSink sink)
{
    return g_configWarnings.SetSink(sink);
}

void ConfigLogWarning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    g_configWarnings.WarnV(format, args);
    va_end(args);
}

} // namespace zun::game
