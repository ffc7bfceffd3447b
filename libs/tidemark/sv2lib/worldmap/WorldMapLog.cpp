#include "libs/tidemark/sv2lib/worldmap/WorldMapLog.h"

#include "libs/vmk/WarningChannel.h"

#include <cstdarg>

namespace zun::tidemark {

namespace {
constinit WarningChannel g_worldMapWarnings{"world map"};
} // namespace

WorldMapLogSink SetWorldMapLogSink(WorldMapLogSink sink)
{
    return g_worldMapWarnings.SetSink(sink);
}

void WorldMapWarn(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    g_worldMapWarnings.WarnV(format, args);
    va_end(args);
}

} // namespace zun::tidemark
