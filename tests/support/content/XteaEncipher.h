#pragma once
// XTEA in the enciphering direction (32 cycles, big-endian words), written
// apart from the client's deciphering.

#include "tests/support/content/ContentBytes.h"

#include <array>
#include <cstdint>

namespace zun::testcontent {

using XteaKey = std::array<uint32_t, 4>;

// Enciphers the 8 bytes at `pBlock` in place.
void XteaEncipherBlock(uint8_t* pBlock, const XteaKey& key);
// Enciphers a group container as archives carry it: the whole 8-byte blocks
// from offset 5 (after the type byte and compressed length) to the end; a
// shorter tail stays plain.
void XteaEncipherContainer(Bytes& container, const XteaKey& key);

} // namespace zun::testcontent
