#pragma once
// Unrecoverable errors that are not a failed check: the message goes to the
// installed callback (the client's error reporter), then the process aborts.

#include <functional>

namespace zun {

using FatalErrorCallback = std::function<void(const char* message)>;

// Installs (or, with an empty callable, removes) the process-wide callback.
void SetFatalErrorCallback(FatalErrorCallback callback);
// Installs the callback only when none is installed; true when it was.
bool SetFatalErrorCallbackIfUnset(FatalErrorCallback callback);

[[noreturn]] void FatalError(const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

} // namespace zun

#define ZUN_FATAL_ERROR(...) ::zun::FatalError(__FILE__, __LINE__, __VA_ARGS__)
