#pragma once
// Payloads that several record types share: 16-bit ids where 65535 means
// none, colour and texture replacement pairs, menu option texts, and
// variant lists. Each reads through the checked packet; on a cut payload
// the packet fails and the caller's record is dropped by the opcode loop.

#include "libs/bytepacking/Packet.h"
#include "libs/vmk/Containers.h"

#include <cstdint>

namespace zun::tidemark {

// A u16 id; 65535 is -1.
int32_t DecodeId16(zun::CheckedPacket& packet);

// u8 n, then n (u16 from, u16 to): both arrays replaced (n = 0 empties
// them). Pairs the bytes cannot hold empty both and fail the packet.
void DecodeReplacementPairs(zun::CheckedPacket& packet, vmk::vector<int16_t>& from, vmk::vector<int16_t>& to);

// An option text; one that reads "Hidden" in any case is stored empty (no
// option).
void DecodeOptionText(zun::CheckedPacket& packet, vmk::string& option);

// The variant list of a multi-variant record: u16 var-bit, u16 player
// variable, with `withDefault` a u16 default id, u8 n, then n + 1 u16 ids.
// The list gets the n + 1 ids and the default (-1 without one); 65535 is -1
// everywhere.
void DecodeVariantList(zun::CheckedPacket& packet, bool withDefault, int32_t& varBit, int32_t& varp,
                       vmk::vector<int32_t>& variants);

} // namespace zun::tidemark
