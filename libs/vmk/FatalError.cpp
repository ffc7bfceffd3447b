#include "libs/vmk/FatalError.h"

#include "libs/vmk/SmallString.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace zun {

namespace {

std::mutex& CallbackMutex()
{
    static std::mutex s_mutex;
    return s_mutex;
}

FatalErrorCallback& Callback()
{
    static FatalErrorCallback s_callback;
    return s_callback;
}

} // namespace

void SetFatalErrorCallback(FatalErrorCallback callback)
{
    std::lock_guard lock(CallbackMutex());
    Callback() = std::move(callback);
}

bool SetFatalErrorCallbackIfUnset(FatalErrorCallback callback)
{
    std::lock_guard lock(CallbackMutex());
    if (Callback()) {
        return false;
    }
    Callback() = std::move(callback);
    return true;
}

void FatalError(const char* /*file*/, int /*line*/, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vmk::SmallString<2048> message;
    message.AppendFormatV(format, args);
    va_end(args);

    FatalErrorCallback callback;
    {
        std::lock_guard lock(CallbackMutex());
        callback = Callback();
    }
    // Always said where it can be seen; the callback (the client's error
    // reporter) may be absent or may itself fail.
    fprintf(stderr, "Fatal error: %s\n", message.c_str());
    fflush(stderr);
    if (callback) {
        callback(message.c_str());
    }
    abort();
}

} // namespace zun
