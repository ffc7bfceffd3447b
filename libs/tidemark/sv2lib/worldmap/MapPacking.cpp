#include "libs/tidemark/sv2lib/worldmap/MapPacking.h"

namespace zun::tidemark::mappacking {

void Reserve(zun::Packet& packet, uint64_t bytes)
{
    const uint64_t need = packet.GetPos() + bytes;
    if (need <= packet.GetSize()) {
        return;
    }
    uint64_t size = packet.GetSize() < 64 ? 64 : packet.GetSize();
    while (size < need) {
        size *= 2;
    }
    packet.ResizeKeepingBytes(size);
}

void PutByte(zun::Packet& packet, uint32_t value)
{
    Reserve(packet, 1);
    packet.PutUInt8(uint8_t(value));
}

void PutU16(zun::Packet& packet, uint32_t value)
{
    Reserve(packet, 2);
    packet.PutUInt16(uint16_t(value));
}

void PutInt32(zun::Packet& packet, int32_t value)
{
    Reserve(packet, 4);
    packet.PutInt32(value);
}

bool PutBigSmart(zun::Packet& packet, int32_t value)
{
    if (value < -1) {
        return false;
    }
    if (value == -1) {
        PutU16(packet, 0x7fff);
    } else if (value <= 32766) {
        PutU16(packet, uint32_t(value));
    } else {
        PutInt32(packet, int32_t(uint32_t(value) | 0x80000000u));
    }
    return true;
}

bool PutSmart2Or4(zun::Packet& packet, int32_t value)
{
    if (value < 0) {
        return false;
    }
    if (value <= 32767) {
        PutU16(packet, uint32_t(value));
    } else {
        PutInt32(packet, int32_t(uint32_t(value) | 0x80000000u));
    }
    return true;
}

} // namespace zun::tidemark::mappacking
