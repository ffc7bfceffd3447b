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

class ObjType;

class ObjTypeCustomisation {
public:
    // A block as sent, before it meets an object's lists: the (slot, value)
    // pairs of colours and of textures, in the order read. Reading it needs
    // no record and allocates nothing, so that a decoder can read a whole
    // appearance before it changes anything and keep a customisation that
    // came again unchanged.
    struct Block {
        // The first `count` pairs are set. The rest stay as they are, so
        // that a decoder's array of blocks costs no clearing.
        struct Replacements {
            uint8_t count = 0;
            uint8_t slots[2];
            uint16_t values[2];
        };
        Replacements colours;
        Replacements textures;
    };

    // Reads one block for object `objectId` from the packet's position.
    // Null when the block is cut short (the packet has failed then). The
    // engine's packet by its full name: a unity batch may have the ported
    // client's packet of the same short name in view.
    static vmk::shared_ptr<ObjTypeCustomisation> Read(int32_t objectId, zun::CheckedPacket& packet);
    // The same in two steps: the block from the packet (false when it is
    // cut short), then the customisation it makes of the object's lists.
    static bool ReadBlock(zun::CheckedPacket& packet, Block& block);
    static vmk::shared_ptr<ObjTypeCustomisation> Make(const ObjType& object, const Block& block);
    // Whether Make(object, block) would hold the same lists as this.
    bool Matches(const ObjType& object, const Block& block) const;

    vmk::vector<uint16_t> colours;
    vmk::vector<uint16_t> textures;
};

} // namespace zun::tidemark
