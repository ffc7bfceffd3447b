#pragma once
// The client's millisecond clock and small integer helpers of its decoders.

#include <cstdint>

namespace zun::tidemark {

// Milliseconds of the steady clock; never smaller than a value returned
// before, on any thread.
int64_t GetCurrentTimeMs();

// Logical right shift by n & 63.
constexpr int64_t UnsignedShiftRight(int64_t value, int n)
{
    return static_cast<int64_t>(static_cast<uint64_t>(value) >> (n & 63));
}

// Number of significant bits: 0 for 0, 1 for 1, 3 for 4 to 7, 32 with bit 31.
int BitLength(uint32_t value);

// The low n bits of value in reverse order; 0 when n < 1.
uint32_t ReverseBits(uint32_t value, int n);

// a / b rounded towards minus infinity (floor division); b must not be 0.
int32_t DivideRoundBias(int32_t a, int32_t b);

// Euclid's algorithm; the larger value when the smaller is 0.
int32_t GreatestCommonDivisor(int32_t a, int32_t b);

} // namespace zun::tidemark
