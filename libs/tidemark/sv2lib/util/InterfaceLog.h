#pragma once
// Warnings about interface content and ids that had to be refused: they go
// to standard error unless a sink is installed; tests install one to see
// them.

#include <cstdint>

namespace zun::tidemark {

using InterfaceLogSink = void (*)(const char* message);

// Installs `sink` (null: standard error) and returns the previous one.
InterfaceLogSink SetInterfaceLogSink(InterfaceLogSink sink);

void WarnInterface(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace zun::tidemark
