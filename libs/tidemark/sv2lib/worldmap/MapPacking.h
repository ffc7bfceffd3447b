#pragma once
// Shared helpers of the world-map writers. Writers append to a packet that
// grows as they go (the written bytes are [0, position)); numbers are
// written in the forms the readers read, and a value a form cannot hold
// fails the write instead of stopping the program.

#include "libs/bytepacking/Packet.h"

#include <cstdint>

namespace zun::tidemark::mappacking {

// Room for `bytes` more at the position, growing the storage geometrically.
void Reserve(zun::Packet& packet, uint64_t bytes);
void PutByte(zun::Packet& packet, uint32_t value);
void PutU16(zun::Packet& packet, uint32_t value);
void PutInt32(zun::Packet& packet, int32_t value);
// Big smart: -1 as 0x7fff, 0 to 32766 in two bytes, larger in four with bit
// 31 set. False, with nothing written, below -1.
bool PutBigSmart(zun::Packet& packet, int32_t value);
// 2-or-4 smart: 0 to 32767 in two bytes, larger in four with bit 31 set.
// False, with nothing written, for a negative value.
bool PutSmart2Or4(zun::Packet& packet, int32_t value);

} // namespace zun::tidemark::mappacking
