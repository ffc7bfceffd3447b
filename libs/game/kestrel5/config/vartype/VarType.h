#pragma once
// One game variable of one variable domain: the script variable type of its
// values, how long the value lives, how it is transmitted, and two further
// settings of its definition. Opcodes (operands big-endian):
//   3    script variable type id, unsigned 8-bit
//   4    lifetime id (0 to 2), unsigned 8-bit
//   5    transmit level id (0 to 2), unsigned 8-bit
//   6    no operand, no effect
//   7    no operand: clears the flag
//   110  unsigned 16-bit value
// Any other opcode has no operands and answers READY. An id without a type,
// lifetime or level is content we cannot use: it is reported, the field
// keeps its default and the opcode answers MISSING, so decoding goes on.
// The client derives its own variable type with other opcode numbers.

#include "libs/game/kestrel5/config/ConfigType.h"
#include "libs/game/kestrel5/config/VarDefaultValueSource.h"
#include "libs/game/kestrel5/config/vartype/ScriptVarType.h"
#include "libs/game/kestrel5/config/vartype/VarValue.h"
#include "libs/game/kestrel5/config/vartype/constants/VarLifetime.h"
#include "libs/game/kestrel5/config/vartype/constants/VarTransmitLevel.h"

#include <cstdint>

namespace zun::game {

class VarType : public ConfigType<VarType> {
public:
    VarType(ConfigTypeList* pList, int32_t id, const VarDefaultValueSource* pDefaultSource);
    // With the default-value source the list hands over (its provider, or
    // none).
    VarType(ConfigTypeList* pList, int32_t id);
    ~VarType() override = default;

    const DataStatus* DecodeOpcode(CheckedPacket& packet, uint8_t opcode) override;
    void PostDecode() override {}

    // The default-value source's answer; without a source (the client's
    // variable types) the script type's default, and the empty value for a
    // variable without a script type.
    const VarValue& GetDefaultValue() const;

    // Null until opcode 3 names a known type.
    const ScriptVarType* GetDataType() const { return m_dataType; }
    const VarLifetime* GetLifetime() const { return m_pLifetime; }
    const VarTransmitLevel* GetTransmitLevel() const { return m_pTransmitLevel; }
    int32_t GetOpcode110Value() const { return m_opcode110Value; }
    bool GetFlag() const { return m_flag; }
    const VarDefaultValueSource* GetDefaultValueSource() const { return m_pDefaultSource; }

protected:
    const VarDefaultValueSource* m_pDefaultSource;
    const ScriptVarType* m_dataType = nullptr;
    const VarLifetime* m_pLifetime;
    const VarTransmitLevel* m_pTransmitLevel;
    int32_t m_opcode110Value = 0;
    bool m_flag = true;
};

} // namespace zun::game
