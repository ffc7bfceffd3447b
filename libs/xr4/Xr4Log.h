#pragma once
// Warnings of the archive code about content it had to refuse (a group that
// does not unpack, an index that does not decode). They go to standard error
// unless a sink is installed; tests install one to see them.

#include <cstdint>

namespace zun {

using Xr4LogSink = void (*)(const char* message);

// Installs `sink` (null: standard error) and returns the previous one.
Xr4LogSink SetXr4LogSink(Xr4LogSink sink);

void Xr4LogWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace zun
