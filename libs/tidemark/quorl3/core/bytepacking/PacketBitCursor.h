#pragma once
// The bit cursor of a packet while bit access is active: which packet it
// reads and the index of its next bit (bit 0 is the top bit of byte 0).

#include "libs/bytepacking/Packet.h"

#include <cstdint>

namespace zun::tidemark {

template <PacketReads READS>
struct PacketBitCursor {
    zun::PacketT<READS>* m_pPacket = nullptr;
    uint32_t m_bitPosition = 0;
};

} // namespace zun::tidemark
