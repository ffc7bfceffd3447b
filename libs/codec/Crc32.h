#pragma once
// The standard reflected CRC-32 (polynomial 0xEDB88320, as in IEEE 802.3 and
// zlib) with which archive groups and cached blocks are verified.

#include <cstdint>

namespace zun {

inline constexpr uint32_t CRC32_INITIAL = 0xFFFFFFFFu;

// Runs the register from `running` over the bytes and returns its complement.
// With the initial value 0xFFFFFFFF the result is the standard CRC-32 of the
// bytes (0 for no bytes). To continue a checksum over more bytes, pass the
// complement of the previous result as `running`.
uint32_t Crc32(const void* data, uint64_t length, uint32_t running = CRC32_INITIAL);

} // namespace zun
