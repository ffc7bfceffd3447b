#include "libs/xr4/Xr4Log.h"

#include "libs/vmk/WarningChannel.h"

namespace zun {

namespace {
constinit WarningChannel g_xr4Warnings{"xr4"};
} // namespace

Xr4LogSink SetXr4LogSink(Xr4LogSink sink)
{
    return g_xr4Warnings.SetSink(sink);
}

void Xr4LogWarning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    g_xr4Warnings.WarnV(format, args);
    va_end(args);
}

} // namespace zun
