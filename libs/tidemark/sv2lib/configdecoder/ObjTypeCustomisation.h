#pragma once
// A player's own colours and textures for one worn object, read from the
// customisation block of a player appearance (server data): copies of the
// object's replacement colours and textures, of which a block may replace
// the entries 0 and 1. The player model builder recolours the worn model
// from the object's recolourTo to these colours (and retextures likewise)
// when the lists are as long as the object's.
//
// Block format:
//   flags byte
//   flags bit 0: slots byte (low 4 bits the first slot, high 4 bits the
//     second; 15 is none), then a u16 colour for each slot that is not 15
//   flags bit 1: the same for textures
// A value is stored only when the list has exactly two entries and its slot
// is 0 or 1; otherwise it is read and dropped.

#include "libs/bytepacking/Packet.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::tidemark {

class ObjTypeCustomisation {
public:
    // Reads one block for object `objectId` from the packet's position.
    // Null when the block is cut short (the packet has failed then). The
    // engine's packet by its full name: a unity batch may have the ported
    // client's packet of the same short name in view.
    static vmk::shared_ptr<ObjTypeCustomisation> Read(int32_t objectId, zun::CheckedPacket& packet);

    vmk::vector<uint16_t> colours;
    vmk::vector<uint16_t> textures;
};

} // namespace zun::tidemark
