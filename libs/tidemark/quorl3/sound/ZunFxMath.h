#pragma once
// The synthesiser's integer arithmetic is 32-bit two's complement that wraps
// on overflow, as the stored effects were made with. C++ leaves signed
// overflow undefined, so the wrapping steps go through unsigned arithmetic,
// and float-to-int steps saturate (NaN gives 0) instead of being undefined.

#include <cmath>
#include <cstdint>

namespace zun::tidemark::sound::fxmath {

inline int32_t Add(int32_t a, int32_t b)
{
    return int32_t(uint32_t(a) + uint32_t(b));
}
inline int32_t Sub(int32_t a, int32_t b)
{
    return int32_t(uint32_t(a) - uint32_t(b));
}
inline int32_t Mul(int32_t a, int32_t b)
{
    return int32_t(uint32_t(a) * uint32_t(b));
}
inline int32_t Shl(int32_t a, int n)
{
    return int32_t(uint32_t(a) << n);
}
// Truncation toward zero, saturated at the int range.
inline int32_t Trunc(double x)
{
    if (!(x == x)) {
        return 0;
    }
    if (x >= 2147483647.0) {
        return INT32_MAX;
    }
    if (x <= -2147483648.0) {
        return INT32_MIN;
    }
    return int32_t(x);
}

} // namespace zun::tidemark::sound::fxmath
