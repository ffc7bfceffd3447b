#pragma once
// The parameter opcode (249) of the record types that carry a parameter map
// (map elements, quests): a count byte, then per pair a kind byte, a 24-bit
// key and the value: a text (plain, NUL-terminated) when the kind is 1, an
// int32 for any other kind. The first pair of a key wins, also against the
// pairs of an earlier parameter opcode of the same record. The first such
// opcode creates the map, even with no pairs.
//
// The pairs wait in the map's m_pending until the record's decode loop ends
// (ConfigType::Decode), which sorts them in once: a record of many
// parameter opcodes costs one sort of its pairs, where a pair inserted into
// the sorted map would move every pair after it.

#include "libs/bytepacking/Packet.h"
#include "libs/game/kestrel5/config/ConfigParamMap.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

namespace zun::game {

// Reads the whole block, then keeps its pairs. Answers null, or (nothing
// kept) the reason to refuse the opcode; a read past the end keeps nothing
// and leaves the failure on the packet.
const char* DecodeParamBlock(CheckedPacket& packet, vmk::shared_ptr<ConfigParamMap>& map);

// Sorts the pending pairs into the map's values: of the pairs of one key
// (the values already there counting as the earliest), the first wins.
void SortParamBlocksIn(ConfigParamMap& map);

} // namespace zun::game
