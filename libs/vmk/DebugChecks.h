#pragma once
// Checks too dear for the shipped build: ZUN_DEBUG_CHECKS is 1 in the
// sanitizer builds (CI's checked build, the asan and tsan presets) and in
// Debug builds, 0 elsewhere (the default preset). The engine's assertions do
// not depend on it and stay on everywhere (NDEBUG is never defined); it only
// switches extra verification that would slow a hot path, such as re-reading
// pixels that a record says were left alone.
//
// Use it as `if constexpr (ZUN_DEBUG_CHECKS)` so that the checking code is
// compiled, and kept correct, in every build but runs only in these.

#if !defined(ZUN_DEBUG_CHECKS)
#if defined(ZUN_SANITIZER)
#define ZUN_DEBUG_CHECKS 1
#else
#define ZUN_DEBUG_CHECKS 0
#endif
#endif
