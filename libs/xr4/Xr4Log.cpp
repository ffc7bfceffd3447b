#include "libs/xr4/Xr4Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace zun {

namespace {
std::atomic<Xr4LogSink> g_xr4LogSink{nullptr};
} // namespace

Xr4LogSink SetXr4LogSink(Xr4LogSink sink)
{
    return g_xr4LogSink.exchange(sink);
}

void Xr4LogWarning(const char* format, ...)
{
    char message[512];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    const Xr4LogSink sink = g_xr4LogSink.load();
    if (sink != nullptr) {
        sink(message);
    } else {
        fprintf(stderr, "xr4: %s\n", message);
    }
}

} // namespace zun
