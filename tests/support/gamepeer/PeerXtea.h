#pragma once
// The test game server's own XTEA (32 cycles, delta 0x9E3779B9, big-endian
// words), written from the published description apart from the client's.
// Both work in place on the whole 8-byte blocks of a range and leave a
// partial tail alone.

#include <cstddef>
#include <cstdint>

namespace zun::test {

void PeerXteaEncipher(uint8_t* pBytes, size_t length, const uint32_t (&key)[4]);
void PeerXteaDecipher(uint8_t* pBytes, size_t length, const uint32_t (&key)[4]);

} // namespace zun::test
