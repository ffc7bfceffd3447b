#pragma once
// The configuration record of one kind of inventory: its number of slots,
// which the script machine reads by inventory id (the inventories' contents
// live in the client's inventory cache). Configuration group 5, one file per
// id, a cache of 64 records.
//
// Opcodes: 2 uint16: size (a repeat overrides); every other opcode but 0
// reads nothing.

#include "libs/bytepacking/Packet.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::tidemark {

class InvType {
public:
    explicit InvType(int32_t id) { (void)id; }

    static void SetProvider(vmk::shared_ptr<Xr4> config);
    // Never null; a missing id gives size 0.
    static vmk::shared_ptr<InvType> Get(int32_t id);
    // The opcode loop over one file; false when the file ends inside an
    // opcode or before its 0 (the record then holds what was read).
    static bool Decode(zun::CheckedPacket& packet, InvType& record);

    void DecodeOpcode(zun::CheckedPacket& packet, uint8_t opcode);

    int32_t size = 0;
};

} // namespace zun::tidemark
