#pragma once
// The bit cursor of a packet: whether bit access is active and the index of
// its next bit (bit 0 is the top bit of byte 0).

#include <cstdint>

namespace zun::tidemark {

struct PacketBitCursor {
    uint32_t m_bitPosition = 0;
    bool m_active = false;
};

} // namespace zun::tidemark
