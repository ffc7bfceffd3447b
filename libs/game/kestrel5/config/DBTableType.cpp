#include "libs/game/kestrel5/config/DBTableType.h"

#include "libs/game/kestrel5/config/vartype/BaseVarType.h"
#include "libs/game/kestrel5/config/vartype/ScriptVarType.h"
#include "libs/vmk/pool/MakeSharedPool.h"

#include <utility>

namespace zun::game {

template class ConfigType<DBTableType>;
template class ConfigType<DBRowType>;

namespace {

constexpr uint8_t END_OF_COLUMNS = 255;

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
    // Read into copies, kept only when the whole opcode reads.
    vmk::vector<DBColumnTypes> types = m_columnTypes;
    vmk::vector<DBColumnValues> defaults = m_columnDefaults;
    types.resize(count);
    if (!defaults.empty()) {
        defaults.resize(count);
    }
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
        const DBColumnTypes formerTypes = types[column];
        if (const char* reason = ReadColumnTypes(packet, types[column])) {
            return Refuse(reason);
        }
        // Defaults read for other types no longer fit the column.
        if (!defaults.empty() && types[column] != formerTypes) {
            defaults[column].clear();
        }
        if ((columnByte & 0x80u) != 0) {
            if (defaults.empty()) {
                defaults.resize(count);
            }
            if (const char* reason = ReadColumnValues(packet, types[column], defaults[column])) {
                return Refuse(reason);
            }
        }
        if (packet.HasFailed()) {
            return DataStatus::READY;
        }
    }
    m_columnTypes = std::move(types);
    m_columnDefaults = std::move(defaults);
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
    vmk::vector<DBColumnValues> values = m_columnValues;
    vmk::vector<DBColumnTypes> types = m_columnTypes;
    values.resize(count);
    types.resize(count);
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
        if (const char* reason = ReadColumnTypes(packet, types[column])) {
            return Refuse(reason);
        }
        if (const char* reason = ReadColumnValues(packet, types[column], values[column])) {
            return Refuse(reason);
        }
        if (packet.HasFailed()) {
            return DataStatus::READY;
        }
    }
    m_columnValues = std::move(values);
    m_columnTypes = std::move(types);
    return DataStatus::READY;
}

} // namespace zun::game
