#pragma once
// Warnings about world-map content that had to be dropped or cut short (a
// record that ends early, an entry for another place, an area too large to
// lay out). They go to standard error unless a sink is installed; tests
// install one to see them.

#include <cstdint>

namespace zun::tidemark {

using WorldMapLogSink = void (*)(const char* message);

// Installs `sink` (null: standard error) and returns the previous one.
WorldMapLogSink SetWorldMapLogSink(WorldMapLogSink sink);

void WorldMapWarn(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace zun::tidemark
