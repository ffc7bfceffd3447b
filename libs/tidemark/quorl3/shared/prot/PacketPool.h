#pragma once
// Buffers of the outgoing client messages. Size classes 0 and 1 (100 and
// 5000 bytes) keep ten reusable buffers each; class 2 (30000 bytes) is never
// pooled. Used only on the logic thread, which every operation asserts.

#include "libs/bytepacking/Packet.h"

#include <cstdint>

namespace zun::tidemark {

class PacketPool {
public:
    static constexpr int32_t SIZES[3] = {100, 5000, 30000};
    static constexpr int32_t SLOTS = 10;

    // -2 gives class 2, -1 class 1; fixed sizes below 99 class 0, up to 4998
    // class 1, beyond that class 2.
    static int32_t GetSizeClass(int32_t protocolSize);

    // Gives the packet a buffer of the class for the protocol size, position
    // 0. A pooled buffer is handed over as it was left; a new one is zeroed.
    static void Acquire(zun::Packet& packet, int32_t protocolSize);
    // Hands a 100- or 5000-byte buffer back while its pool has room (the
    // packet then holds what the slot held). Empty and 30000-byte packets
    // keep theirs; any other size is fatal.
    static void Release(zun::Packet& packet);

    // Slots of a pooled class handed out (0 to 10).
    static int32_t GetHandedOut(int32_t sizeClass);
    // Slots of a pooled class that hold a buffer of the class size.
    static int32_t CountBuffers(int32_t sizeClass);
    // Whether the class's pool holds exactly this buffer.
    static bool HoldsBuffer(int32_t sizeClass, const uint8_t* pData);
};

} // namespace zun::tidemark
