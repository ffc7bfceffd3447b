#pragma once
// The typed variable update (server message kind 84): a variable id, u16
// high byte first, then one value in the form of the variable's base kind
// (INTEGER 4 bytes, LONG 8, STRING up to a NUL, COORDFINE 13). The type of
// the id comes from the client's variable list 47; an id without one (or
// whose script type has no base kind) cannot be read past, so the rest of
// the payload is left unread.

#include "libs/game/kestrel5/config/vartype/VarValue.h"
#include "libs/tidemark/quorl3/core/bytepacking/Packet.h"

#include <cstdint>

namespace zun {

class ClientVarTypeList;

struct VarValueUpdate {
    // -1 when the id has no type.
    int32_t m_id = -1;
    // Empty when the id has no type.
    game::VarValue m_value;
};

// Reads the id and the value at the packet's position into `out`. A list
// of null knows no ids. A value cut short leaves the packet failed
// (HasFailed()); the caller stores nothing then.
void DecodeVarValueUpdate(const ClientVarTypeList* pList, VarValueUpdate& out, tidemark::CheckedPacket& packet);

} // namespace zun
