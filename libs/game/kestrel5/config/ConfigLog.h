#pragma once
// Warnings about configuration records that had to be cut short or had
// values the format does not allow. They go to standard error unless a sink
// is installed; tests install one to see them.

namespace zun::game {

using ConfigLogSink = void (*)(const char* message);

// Installs `sink` (null: standard error) and returns the previous one.
ConfigLogSink SetConfigLogSink(ConfigLogSink sink);

void ConfigLogWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace zun::game
