#include "libs/tidemark/sv2lib/util/InterfaceLog.h"

#include "libs/vmk/WarningChannel.h"

#include <cstdarg>

namespace zun::tidemark {

namespace {
constinit WarningChannel g_interfaceWarnings{"interfaces"};
} // namespace

InterfaceLogSink SetInterfaceLogSink(InterfaceLogSink sink)
{
    return g_interfaceWarnings.SetSink(sink);
}

void WarnInterface(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    g_interfaceWarnings.WarnV(format, args);
    va_end(args);
}

} // namespace zun::tidemark
