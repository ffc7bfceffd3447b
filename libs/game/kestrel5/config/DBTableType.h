#pragma once
// The engine's database records. A table (DBTableType) gives, per column,
// the list of value types one entry of the column holds, and optionally the
// column's default values; a row (DBRowType) carries, per column, its own
// type list and its values, and the number of its table. Values are tuples,
// one value per type of the column: with k types, value j of tuple i is at
// index i * k + j. How one value is carried is its type's base kind
// (BaseVarType): int32, int64, a plain text, or a byte and three int32s.
//
// Table opcodes (big-endian operands):
//   1     column count n (byte), then column bytes up to 255: b & 0x7F is
//         the column (below n), which reads its type list; with bit 7 set
//         its defaults follow. A count other than the last one keeps the
//         columns below it; the defaults follow the count once there are
//         any.
//   others no operands
// Row opcodes:
//   3     column count n, then column bytes up to 255: the whole byte is
//         the column (below n), which reads its type list, then its values
//   4     varint, seven bits a byte, least significant first, at most ten
//         bytes: m_tableId (its low 32 bits)
//   others no operands
// A type list: count byte k, then k smart type ids (a type id no script
// type has leaves a null entry). A value list: smart tuple count t, then
// t * k values. A column at or above the count, or values of a null type,
// refuse the record. Tables come from a pool of 4, rows from one of 128
// (the heap beyond). Configuration types 20 and 21 (ours).

#include "libs/game/kestrel5/config/ConfigType.h"
#include "libs/game/kestrel5/config/ConfigTypeDescriptor.h"
#include "libs/game/kestrel5/config/vartype/VarValue.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::game {

class ScriptVarType;

using DBColumnTypes = vmk::vector<const ScriptVarType*>;
using DBColumnValues = vmk::vector<VarValue>;

// Read a column's type list, and its value list with that type list, into
// the given elements (replaced). Null, or the reason to refuse the opcode;
// a read past the end leaves the failure on the packet.
const char* ReadColumnTypes(CheckedPacket& packet, DBColumnTypes& types);
const char* ReadColumnValues(CheckedPacket& packet, const DBColumnTypes& types, DBColumnValues& values);

class DBTableType final : public ConfigType<DBTableType> {
public:
    static constexpr int32_t CONFIG_TYPE_NUMBER = configtype::DB_TABLE;
    static constexpr ConfigTypeDescriptor DESCRIPTOR{CONFIG_TYPE_NUMBER, 0};
    static constexpr int POOL_CAPACITY = 4;

    DBTableType(ConfigTypeList* pList, int32_t id) : ConfigType(pList, id) {}
    ~DBTableType() override = default;

    static vmk::shared_ptr<DBTableType> Create(ConfigTypeList* pList, int32_t id);

    const DataStatus* DecodeOpcode(CheckedPacket& packet, uint8_t opcode) override;
    void PostDecode() override {}

    vmk::vector<DBColumnTypes> m_columnTypes;
    // Empty until a column has defaults, then one element per column.
    vmk::vector<DBColumnValues> m_columnDefaults;
};

class DBRowType final : public ConfigType<DBRowType> {
public:
    static constexpr int32_t CONFIG_TYPE_NUMBER = configtype::DB_ROW;
    static constexpr ConfigTypeDescriptor DESCRIPTOR{CONFIG_TYPE_NUMBER, 0};
    static constexpr int POOL_CAPACITY = 128;
    static constexpr int MAX_VARINT_BYTES = 10;

    DBRowType(ConfigTypeList* pList, int32_t id) : ConfigType(pList, id) {}
    ~DBRowType() override = default;

    static vmk::shared_ptr<DBRowType> Create(ConfigTypeList* pList, int32_t id);

    const DataStatus* DecodeOpcode(CheckedPacket& packet, uint8_t opcode) override;
    void PostDecode() override {}

    vmk::vector<DBColumnValues> m_columnValues;
    vmk::vector<DBColumnTypes> m_columnTypes;
    int32_t m_tableId = -1;
};

extern template class ConfigType<DBTableType>;
extern template class ConfigType<DBRowType>;

} // namespace zun::game
