#include "libs/tidemark/quorl3/javapal/ConfigDocumentLog.h"

#include "libs/vmk/WarningChannel.h"

namespace zun::tidemark {

namespace {
constinit WarningChannel g_configDocumentWarnings{"config document"};
} // namespace

ConfigDocumentLogSink SetConfigDocumentLogSink(ConfigDocumentLogSink sink)
{
    return g_configDocumentWarnings.SetSink(sink);
}

void ConfigDocumentLogWarning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    g_configDocumentWarnings.WarnV(format, args);
    va_end(args);
}

} // namespace zun::tidemark
