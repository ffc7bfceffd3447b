#pragma once
// Reads the engine's record decoders share where the packet's own accessor
// costs more than the value: content picks a big smart's width at random,
// so a branch on it is mispredicted about every third read.

#include "libs/bytepacking/Packet.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace zun::game {

struct BigSmart {
    int32_t value;
    uint32_t width; // 2 or 4 bytes
};

// The big smart at `pBytes`, of which four bytes must be readable: both
// forms are built from one load and the high bit picks one, without a
// branch.
[[gnu::always_inline]] inline BigSmart BigSmartAt(const uint8_t* pBytes)
{
    uint32_t word;
    memcpy(&word, pBytes, sizeof(word));
    if constexpr (std::endian::native == std::endian::little) {
        word = __builtin_bswap32(word);
    }
    const uint32_t wide = word >> 31;
    const int32_t narrow = int32_t(word >> 16);
    const int32_t narrowValue = narrow == 0x7FFF ? -1 : narrow;
    const int32_t wideValue = int32_t(word & 0x7FFFFFFFu);
    return {wide != 0 ? wideValue : narrowValue, 2 + 2 * wide};
}

// CheckedPacket::GetBigSmart through BigSmartAt while four bytes are left
// (every read but the last few of a buffer): the same value, position and
// failure. Always inlined: as a call it costs a fifth of an identity kit's
// decode.
[[gnu::always_inline]] inline int32_t ReadBigSmart(CheckedPacket& packet)
{
    if (packet.GetRemaining() >= 4) [[likely]] {
        const BigSmart read = BigSmartAt(packet.GetData() + packet.GetPos());
        packet.SetPos(packet.GetPos() + read.width);
        return read.value;
    }
    return packet.GetBigSmart();
}

} // namespace zun::game
