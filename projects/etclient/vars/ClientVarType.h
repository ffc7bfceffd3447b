#pragma once
// The client's variable type: a VarType decoded with the client's own
// opcode numbers, plus a name. Opcodes:
//   1   script variable type id, unsigned 8-bit (an id without a type
//       leaves none; not an error)
//   2   lifetime id (0 to 2), unsigned 8-bit
//   10  the name, a string with a leading 0 byte
// Every other opcode (the engine's 3 to 7 and 110 too) reads nothing and
// answers MISSING, which the decode loop passes over. A lifetime above 2 is
// content we cannot use: reported, and the opcode answers MISSING.
//
// It has no default-value source (the client's lists have no provider);
// its default value is its script type's.

#include "libs/game/kestrel5/config/vartype/VarType.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun {

class ClientVarType final : public game::VarType {
public:
    ClientVarType(game::ConfigTypeList* pList, int32_t id);
    ~ClientVarType() override;

    const DataStatus* DecodeOpcode(CheckedPacket& packet, uint8_t opcode) override;

    const vmk::string& GetName() const { return m_name; }

private:
    vmk::string m_name;
};

// A new, undecoded ClientVarType of the list, its control block and object
// in one heap block, its weak self-reference hooked up.
vmk::shared_ptr<game::VarType> CreateClientVarType(game::ConfigTypeList* pList, int32_t id);

} // namespace zun
