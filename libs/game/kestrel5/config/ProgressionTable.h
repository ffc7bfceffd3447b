#pragma once
// The engine's progression table: 120 strictly increasing cumulative values
// whose steps roughly double every 7 elements (83, 174, 276, 388, 512, ...;
// the last is below 2^30). Built before main, ahead of every ordinary static
// initialiser, and constant afterwards, so any thread reads it without a
// lock.

#include "libs/vmk/Array.h"

#include <cstdint>

namespace zun::game {

inline constexpr uint32_t PROGRESSION_TABLE_SIZE = 120;

extern const vmk::Array<uint32_t> g_progressionTable;

} // namespace zun::game
