#pragma once
// The engine's enumeration record: a table from integer keys to integer or
// text values, with a declared key type and value type (script types that
// do not steer decoding), a default integer and a default text. Sparse
// entries sit in a hash map; dense ones are slots indexed by key, of which
// only the listed ones are held (by index), so that a record's memory
// follows the entries its bytes hold, not the size they declare.
//
// Opcodes (big-endian operands):
//   1, 2      byte: m_keyType, m_valueType = the script type of that legacy
//             character (null when none has it)
//   3         string: m_defaultString
//   4         int32: m_defaultInt
//   5, 6      uint16 n, then n (int32 key, value): sparse entries, a text
//             (5) or an int32 (6) each; they add to the entries already
//             there, a later value of a key replacing the earlier one
//   7, 8      uint16 size, uint16 n, then n (uint16 index, value): the
//             dense entries, rebuilt: `size` slots, the listed ones holding
//             texts (7) or int32s (8) (a later entry of an index replacing
//             the earlier), the others empty; an index at or above the size
//             refuses the record
//   101, 102  smart (one or two bytes): m_keyType, m_valueType by id
//   others    no operands
// m_entryCount is the count of the last of opcodes 5 to 8. A record comes
// from a pool of 128 (the heap beyond). Configuration type 8, split by 8
// bits.

#include "libs/game/kestrel5/config/ConfigType.h"
#include "libs/game/kestrel5/config/ConfigTypeDescriptor.h"
#include "libs/game/kestrel5/config/vartype/VarValue.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::game {

class ScriptVarType;

class EnumType final : public ConfigType<EnumType> {
public:
    static constexpr int32_t CONFIG_TYPE_NUMBER = configtype::ENUM;
    static constexpr int POOL_CAPACITY = 128;

    EnumType(ConfigTypeList* pList, int32_t id) : ConfigType(pList, id) {}
    ~EnumType() override = default;

    static vmk::shared_ptr<EnumType> Create(ConfigTypeList* pList, int32_t id);

    const DataStatus* DecodeOpcode(CheckedPacket& packet, uint8_t opcode) override;
    void PostDecode() override {}

    // The value of dense slot `index`: what the entries list there, else an
    // empty value (also for an index outside the slots).
    const VarValue& GetDenseValue(int32_t index) const;

    // Not owned: the script types outlive every record.
    const ScriptVarType* m_keyType = nullptr;
    const ScriptVarType* m_valueType = nullptr;
    VarValue m_defaultInt;
    VarValue m_defaultString;
    vmk::unordered_map<VarValue, VarValue, VarValueHash> m_entries;
    // A listed slot of the dense entries.
    struct DenseEntry {
        int32_t index = 0;
        VarValue value;
    };
    // The dense entries' listed slots, by ascending index, one per index;
    // m_denseSize slots in all (0 to 65535).
    vmk::vector<DenseEntry> m_denseEntries;
    int32_t m_denseSize = 0;
    int32_t m_entryCount = 0;
    // Values to the keys that hold them; no decoding step fills it.
    vmk::unordered_map<VarValue, vmk::vector<VarValue>, VarValueHash> m_valueToKeys;

private:
    const DataStatus* DecodeSparse(CheckedPacket& packet, bool texts);
    const DataStatus* DecodeDense(CheckedPacket& packet, bool texts);
};

extern template class ConfigType<EnumType>;

} // namespace zun::game
