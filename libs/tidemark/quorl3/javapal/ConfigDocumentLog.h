#pragma once
// Warnings about lines of the configuration document that had to be ignored
// (a parameter or language number out of range). They go to standard error
// unless a sink is installed; tests install one to see them.

namespace zun::tidemark {

using ConfigDocumentLogSink = void (*)(const char* message);

// Installs `sink` (null: standard error) and returns the previous one.
ConfigDocumentLogSink SetConfigDocumentLogSink(ConfigDocumentLogSink sink);

void ConfigDocumentLogWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace zun::tidemark
