#include "libs/vmk/WarningChannel.h"

#include <cstdio>

namespace zun {

void WarningChannel::Warn(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    WarnV(format, args);
    va_end(args);
}

void WarningChannel::WarnV(const char* format, va_list args)
{
    char message[512];
    vsnprintf(message, sizeof(message), format, args);
    const Sink sink = m_sink.load();
    if (sink != nullptr) {
        sink(message);
    } else {
        fprintf(stderr, "%s: %s\n", m_prefix, message);
    }
}

} // namespace zun
