#pragma once
// The configuration record of a player variable (a value the server keeps
// per player): the client code that makes the client react when the value
// changes (0: none; 1 to 22 select reactions such as brightness and
// volume). Configuration group 16, one file per variable id, a cache of 64
// records.
//
// Opcodes: 5 uint16: clientCode; every other opcode but 0 reads nothing.
//
// Get answers null, and caches nothing, for a file the archive does not
// hold and while the group is not in: resetting the player variables skips
// ids without a record.

#include "libs/bytepacking/Packet.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::tidemark {

class VarPlayerType {
public:
    explicit VarPlayerType(int32_t id) { (void)id; }

    // Stores the archive and sets count; the loading stage calls it once the
    // archive's index is in.
    static void SetProvider(vmk::shared_ptr<Xr4> config);
    // The record, or null (see above).
    static vmk::shared_ptr<VarPlayerType> Get(int32_t id);

    // The ids a walk over the player variables takes, 0 to the result - 1:
    // count bounded by the length of the values array (the group may list
    // more ids than the client keeps values for); 0 when count is -1.
    static int32_t CountWithin(int32_t variableCount);

    void DecodeOpcode(zun::CheckedPacket& packet, uint8_t opcode);

    // The number of player variable ids: the file slots of group 16, or -1
    // when the archive has fewer than 17 groups or no group 16.
    static inline int32_t count = -1;

    int32_t clientCode = 0;
};

} // namespace zun::tidemark
