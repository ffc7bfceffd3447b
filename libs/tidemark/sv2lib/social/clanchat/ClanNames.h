#pragma once
// Small helpers the clan records share: ASCII lower-casing, the slot order
// of a list of name keys, the UTF-8-safe cut of a setting text, and the way
// a decoder leaves a packet failed when a count outruns the bytes.

#include "libs/tidemark/quorl3/core/bytepacking/Packet.h"
#include "libs/vmk/Containers.h"

#include <cstdint>

namespace zun::tidemark {

// Folds A-Z to a-z in place; other bytes stay.
void LowerAscii(vmk::string& text);
// The slots 0..n-1 ordered by their keys in byte order (a prefix first);
// equal keys keep slot order.
vmk::vector<int32_t> SortedSlots(const vmk::vector<vmk::string>& keys);
// Cuts `text` to at most `limit` bytes, never inside a UTF-8 character.
// True when it was cut.
bool CutUtf8(vmk::string& text, size_t limit);
// Marks the packet failed (a declared count that its bytes cannot hold).
inline void FailClanPacket(CheckedPacket& packet)
{
    packet.Skip(packet.GetRemaining() + 1);
}

} // namespace zun::tidemark
