#pragma once
// Float to integer by truncation toward zero, saturating: a value beyond the
// integer's range gives its nearest limit and NaN gives 0. Within the range
// the result is the plain conversion's.

#include <cstdint>
#include <limits>

namespace zun {

inline int32_t TruncateToInt32(float value)
{
    if (value != value) {
        return 0;
    }
    if (value >= 2147483648.0f) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value < -2147483648.0f) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

inline int64_t TruncateToInt64(float value)
{
    if (value != value) {
        return 0;
    }
    if (value >= 9223372036854775808.0f) {
        return std::numeric_limits<int64_t>::max();
    }
    if (value < -9223372036854775808.0f) {
        return std::numeric_limits<int64_t>::min();
    }
    return static_cast<int64_t>(value);
}

} // namespace zun
