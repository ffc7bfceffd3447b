#pragma once
// Bit queries of the math library.

#include <bit>
#include <cstdint>

namespace zun {

// The index of the highest set bit (0 for 1, 31 for 0x80000000); 0 for 0.
constexpr int HighestSetBit(uint32_t value)
{
    return value == 0 ? 0 : 31 - std::countl_zero(value);
}

} // namespace zun
