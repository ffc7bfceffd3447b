#pragma once
// The configuration record of a client integer variable (a value the client and its
// scripts own): whether it is persistent, that is saved in the player's
// preferences file and restored on the next start. Configuration group 19,
// one file per variable id, a cache of 64 records.
//
// Opcodes: 2: persistent; every other opcode but 0 reads nothing.
//
// Get gives a cached record with the defaults (not persistent) for a file
// the archive does not hold, and null, with nothing cached, while the group
// is not in. The variable store is built once the loading stage has the
// whole archive, so every id it asks for then has a record.

#include "libs/bytepacking/Packet.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::tidemark {

class VarClientType {
public:
    explicit VarClientType(int32_t id) { (void)id; }

    static void SetProvider(vmk::shared_ptr<Xr4> config);
    // The record, or null while group 19 is not in.
    static vmk::shared_ptr<VarClientType> Get(int32_t id);

    void DecodeOpcode(zun::CheckedPacket& packet, uint8_t opcode);

    bool persistent = false;
};

} // namespace zun::tidemark
