#include "libs/game/kestrel5/config/EnumType.h"

#include "libs/game/kestrel5/config/vartype/ScriptVarType.h"
#include "libs/vmk/pool/MakeSharedPool.h"

#include <algorithm>
#include <utility>

namespace zun::game {

template class ConfigType<EnumType>;

vmk::shared_ptr<EnumType> EnumType::Create(ConfigTypeList* pList, int32_t id)
{
    return MakeSharedPool<EnumType, POOL_CAPACITY>::Create(pList, id);
}

namespace {

// A value read from the stream: a text (plain form) or an int32.
VarValue ReadEnumValue(CheckedPacket& packet, bool text)
{
    VarValue value;
    if (text) {
        vmk::string read;
        packet.GetString(read);
        value.SetString(std::move(read));
    } else {
        value.SetInt(packet.GetInt32());
    }
    return value;
}

} // namespace

const DataStatus* EnumType::DecodeOpcode(CheckedPacket& packet, uint8_t opcode)
{
    switch (opcode) {
    case 1:
    case 2: {
        const uint8_t legacyChar = packet.GetUInt8();
        if (!packet.HasFailed()) {
            (opcode == 1 ? m_keyType : m_valueType) = ScriptVarType::FromLegacyChar(legacyChar);
        }
        break;
    }
    case 3: {
        VarValue value = ReadEnumValue(packet, true);
        if (!packet.HasFailed()) {
            m_defaultString = std::move(value);
        }
        break;
    }
    case 4: {
        VarValue value = ReadEnumValue(packet, false);
        if (!packet.HasFailed()) {
            m_defaultInt = std::move(value);
        }
        break;
    }
    case 5:
    case 6:
        return DecodeSparse(packet, opcode == 5);
    case 7:
    case 8:
        return DecodeDense(packet, opcode == 7);
    case 101:
    case 102: {
        const uint32_t id = packet.GetSmart();
        if (!packet.HasFailed()) {
            (opcode == 101 ? m_keyType : m_valueType) = ScriptVarType::FromId(int32_t(id));
        }
        break;
    }
    default:
        break;
    }
    return DataStatus::READY;
}

const DataStatus* EnumType::DecodeSparse(CheckedPacket& packet, bool texts)
{
    const uint32_t count = packet.GetUInt16();
    if (packet.HasFailed()) {
        return DataStatus::READY;
    }
    if (!ListFits(packet, count, texts ? 5 : 8)) {
        return Refuse("entry list longer than the bytes left");
    }
    vmk::vector<std::pair<VarValue, VarValue>> read;
    read.reserve(count);
    for (uint32_t i = 0; i < count && !packet.HasFailed(); ++i) {
        VarValue key = VarValue::OfInt(packet.GetInt32());
        VarValue value = ReadEnumValue(packet, texts);
        read.emplace_back(std::move(key), std::move(value));
    }
    if (packet.HasFailed()) {
        return DataStatus::READY;
    }
    m_entryCount = int32_t(count);
    for (auto& [key, value] : read) {
        m_entries[std::move(key)] = std::move(value);
    }
    return DataStatus::READY;
}

const DataStatus* EnumType::DecodeDense(CheckedPacket& packet, bool texts)
{
    const uint32_t size = packet.GetUInt16();
    const uint32_t count = packet.GetUInt16();
    if (packet.HasFailed()) {
        return DataStatus::READY;
    }
    if (!ListFits(packet, count, texts ? 3 : 6)) {
        return Refuse("entry list longer than the bytes left");
    }
    vmk::vector<DenseEntry> listed;
    listed.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t index = packet.GetUInt16();
        VarValue value = ReadEnumValue(packet, texts);
        if (packet.HasFailed()) {
            return DataStatus::READY;
        }
        if (index >= size) {
            return Refuse("dense index at or above the size");
        }
        listed.push_back({int32_t(index), std::move(value)});
    }
    // By index, stable: of the entries of one index the last is kept.
    const auto byIndex = [](const DenseEntry& a, const DenseEntry& b) { return a.index < b.index; };
    if (!std::is_sorted(listed.begin(), listed.end(), byIndex)) {
        std::stable_sort(listed.begin(), listed.end(), byIndex);
    }
    size_t kept = 0;
    for (size_t i = 0; i < listed.size(); ++i) {
        if (kept > 0 && listed[kept - 1].index == listed[i].index) {
            listed[kept - 1].value = std::move(listed[i].value);
        } else {
            if (kept != i) {
                listed[kept] = std::move(listed[i]);
            }
            ++kept;
        }
    }
    listed.erase(listed.begin() + ptrdiff_t(kept), listed.end());
    m_entryCount = int32_t(count);
    m_denseEntries = std::move(listed);
    m_denseSize = int32_t(size);
    return DataStatus::READY;
}

const VarValue& EnumType::GetDenseValue(int32_t index) const
{
    static const VarValue s_empty{};
    const auto it = std::lower_bound(m_denseEntries.begin(), m_denseEntries.end(), index,
                                     [](const DenseEntry& entry, int32_t wanted) { return entry.index < wanted; });
    return it != m_denseEntries.end() && it->index == index ? it->value : s_empty;
}

} // namespace zun::game
