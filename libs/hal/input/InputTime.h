#pragma once
// The clock of touch records and tap detection: the steady clock in
// milliseconds. Replaceable per object so that time limits can be checked.

#include <chrono>
#include <cstdint>

namespace zun {

using InputTimeSource = int64_t (*)();

inline int64_t SteadyClockMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace zun
