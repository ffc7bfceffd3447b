#include "libs/game/kestrel5/config/DBTableType.h"

#include "libs/game/kestrel5/config/vartype/BaseVarType.h"
#include "libs/game/kestrel5/config/vartype/ScriptVarType.h"
#include "libs/vmk/SmallContainers.h"
#include "libs/vmk/pool/MakeSharedPool.h"

#include <array>
#include <utility>

namespace zun::game {

template class ConfigType<DBTableType>;
template class ConfigType<DBRowType>;

namespace {

constexpr uint8_t END_OF_COLUMNS = 255;

// What one column opcode reads of a column.
struct DBColumnRead {
    enum class Values : uint8_t {
        KEPT,    // the record's stay
        CLEARED, // none (a table's defaults, when the types changed)
        READ,    // `values`
    };
    uint32_t column = 0;
    DBColumnTypes types;
    DBColumnValues values;
    Values valuesState = Values::KEPT;
};

// The columns one opcode reads, kept apart until the whole opcode has read
// (a record keeps nothing of an opcode that fails) and then moved in: the
// columns the opcode does not name are neither copied nor moved, so a
// record's work follows the bytes of its opcodes however many values its
// earlier opcodes gave other columns.
class DBColumnReads {
public:
    DBColumnReads() { m_slotOf.fill(NONE); }
    DBColumnReads(const DBColumnReads&) = delete;
    DBColumnReads& operator=(const DBColumnReads&) = delete;

    // The read of `column` (below 255), null before its first Add.
    DBColumnRead* Find(uint32_t column)
    {
        return m_slotOf[column] == NONE ? nullptr : &m_reads[m_slotOf[column]];
    }
    DBColumnRead& Add(uint32_t column)
    {
        m_slotOf[column] = uint8_t(m_reads.size());
        DBColumnRead& read = m_reads.emplace_back();
        read.column = column;
        return read;
    }
    auto begin() { return m_reads.begin(); }
    auto end() { return m_reads.end(); }

private:
    // Columns are below 255, so are their slots.
    static constexpr uint8_t NONE = 255;
    std::array<uint8_t, 256> m_slotOf;
    vmk::small_vector<DBColumnRead, 2> m_reads;
};

// The fewest bytes a value of the kind takes: a text is at least its NUL.
uint64_t LeastValueBytes(const BaseVarType* pKind)
{
    if (pKind == BaseVarType::LONG) {
        return 8;
    }
    if (pKind == BaseVarType::STRING) {
        return 1;
    }
    if (pKind == BaseVarType::COORDFINE) {
        return 13;
    }
    return 4;
}

} // namespace

const char* ReadColumnTypes(CheckedPacket& packet, DBColumnTypes& types)
{
    const uint32_t count = packet.GetUInt8();
    if (packet.HasFailed()) {
        return nullptr;
    }
    if (count > packet.GetRemaining()) {
        return "type list longer than the bytes left";
    }
    DBColumnTypes read(count);
    for (const ScriptVarType*& type : read) {
        type = ScriptVarType::FromId(int32_t(packet.GetSmart()));
    }
    if (!packet.HasFailed()) {
        types = std::move(read);
    }
    return nullptr;
}

const char* ReadColumnValues(CheckedPacket& packet, const DBColumnTypes& types, DBColumnValues& values)
{
    const uint32_t tuples = packet.GetSmart();
    if (packet.HasFailed()) {
        return nullptr;
    }
    uint64_t tupleBytes = 0;
    for (const ScriptVarType* pType : types) {
        if (tuples != 0 && (pType == nullptr || pType->baseType == nullptr)) {
            return "values of a type no script type has";
        }
        tupleBytes += pType != nullptr ? LeastValueBytes(pType->baseType) : 0;
    }
    if (uint64_t(tuples) * tupleBytes > packet.GetRemaining()) {
        return "value list longer than the bytes left";
    }
    DBColumnValues read(uint64_t(tuples) * types.size());
    size_t at = 0;
    for (uint32_t i = 0; i < tuples && !packet.HasFailed(); ++i) {
        for (const ScriptVarType* pType : types) {
            pType->baseType->ReadValue(read[at++], packet);
        }
    }
    if (!packet.HasFailed()) {
        values = std::move(read);
    }
    return nullptr;
}

vmk::shared_ptr<DBTableType> DBTableType::Create(ConfigTypeList* pList, int32_t id)
{
    return MakeSharedPool<DBTableType, POOL_CAPACITY>::Create(pList, id);
}

const DataStatus* DBTableType::DecodeOpcode(CheckedPacket& packet, uint8_t opcode)
{
    if (opcode != 1) {
        return DataStatus::READY;
    }
    const uint32_t count = packet.GetUInt8();
    if (packet.HasFailed()) {
        return DataStatus::READY;
    }
    DBColumnReads reads;
    // Whether the record has defaults once this opcode is in.
    bool anyDefaults = !m_columnDefaults.empty();
    for (;;) {
        const uint8_t columnByte = packet.GetUInt8();
        if (packet.HasFailed()) {
            return DataStatus::READY;
        }
        if (columnByte == END_OF_COLUMNS) {
            break;
        }
        const uint32_t column = columnByte & 0x7Fu;
        if (column >= count) {
            return Refuse("column at or above the column count");
        }
        DBColumnTypes types;
        if (const char* reason = ReadColumnTypes(packet, types)) {
            return Refuse(reason);
        }
        if (packet.HasFailed()) {
            return DataStatus::READY;
        }
        DBColumnRead* pRead = reads.Find(column);
        static const DBColumnTypes s_noTypes;
        const DBColumnTypes& former = pRead != nullptr               ? pRead->types
                                      : column < m_columnTypes.size() ? m_columnTypes[column]
                                                                      : s_noTypes;
        // Defaults read for other types no longer fit the column (where
        // there are none yet, the column has none either way).
        const bool typesChanged = types != former;
        if (pRead == nullptr) {
            pRead = &reads.Add(column);
        }
        pRead->types = std::move(types);
        if (typesChanged) {
            pRead->values.clear();
            pRead->valuesState = DBColumnRead::Values::CLEARED;
        }
        if ((columnByte & 0x80u) != 0) {
            DBColumnValues values;
            if (const char* reason = ReadColumnValues(packet, pRead->types, values)) {
                return Refuse(reason);
            }
            if (packet.HasFailed()) {
                return DataStatus::READY;
            }
            pRead->values = std::move(values);
            pRead->valuesState = DBColumnRead::Values::READ;
            anyDefaults = true;
        }
    }
    m_columnTypes.resize(count);
    if (anyDefaults) {
        m_columnDefaults.resize(count);
    }
    for (DBColumnRead& read : reads) {
        m_columnTypes[read.column] = std::move(read.types);
        if (anyDefaults && read.valuesState != DBColumnRead::Values::KEPT) {
            m_columnDefaults[read.column] = std::move(read.values);
        }
    }
    return DataStatus::READY;
}

vmk::shared_ptr<DBRowType> DBRowType::Create(ConfigTypeList* pList, int32_t id)
{
    return MakeSharedPool<DBRowType, POOL_CAPACITY>::Create(pList, id);
}

const DataStatus* DBRowType::DecodeOpcode(CheckedPacket& packet, uint8_t opcode)
{
    if (opcode == 4) {
        uint64_t value = 0;
        for (int k = 0;; ++k) {
            if (k == MAX_VARINT_BYTES) {
                return Refuse("table number longer than ten bytes");
            }
            const uint8_t byte = packet.GetUInt8();
            if (packet.HasFailed()) {
                return DataStatus::READY;
            }
            value |= uint64_t(byte & 0x7Fu) << (7 * k);
            if ((byte & 0x80u) == 0) {
                break;
            }
        }
        m_tableId = int32_t(uint32_t(value));
        return DataStatus::READY;
    }
    if (opcode != 3) {
        return DataStatus::READY;
    }
    const uint32_t count = packet.GetUInt8();
    if (packet.HasFailed()) {
        return DataStatus::READY;
    }
    DBColumnReads reads;
    for (;;) {
        const uint8_t column = packet.GetUInt8();
        if (packet.HasFailed()) {
            return DataStatus::READY;
        }
        if (column == END_OF_COLUMNS) {
            break;
        }
        if (column >= count) {
            return Refuse("column at or above the column count");
        }
        DBColumnTypes types;
        if (const char* reason = ReadColumnTypes(packet, types)) {
            return Refuse(reason);
        }
        DBColumnValues values;
        if (const char* reason = ReadColumnValues(packet, types, values)) {
            return Refuse(reason);
        }
        if (packet.HasFailed()) {
            return DataStatus::READY;
        }
        DBColumnRead* pRead = reads.Find(column);
        if (pRead == nullptr) {
            pRead = &reads.Add(column);
        }
        pRead->types = std::move(types);
        pRead->values = std::move(values);
    }
    m_columnValues.resize(count);
    m_columnTypes.resize(count);
    for (DBColumnRead& read : reads) {
        m_columnTypes[read.column] = std::move(read.types);
        m_columnValues[read.column] = std::move(read.values);
    }
    return DataStatus::READY;
}

} // namespace zun::game
