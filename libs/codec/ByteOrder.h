#pragma once
// Byte-order queries with which binary readers decide whether to swap: a
// reader of big-endian data swaps when IsLittleEndian() is true, a reader of
// little-endian data when IsBigEndian() is true.

#include <bit>

namespace zun {

constexpr bool IsLittleEndian() { return std::endian::native == std::endian::little; }
constexpr bool IsBigEndian() { return std::endian::native == std::endian::big; }

} // namespace zun
