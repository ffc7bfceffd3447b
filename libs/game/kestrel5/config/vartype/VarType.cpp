#include "libs/game/kestrel5/config/vartype/VarType.h"

#include "libs/game/kestrel5/config/ConfigLog.h"
#include "libs/game/kestrel5/config/ConfigTypeList.h"
#include "libs/vmk/Assert.h"

namespace zun::game {

VarType::VarType(ConfigTypeList* pList, int32_t id, const VarDefaultValueSource* pDefaultSource)
    : ConfigType(pList, id)
    , m_pDefaultSource(pDefaultSource)
    , m_pLifetime(VarLifetime::FromId(0))
    , m_pTransmitLevel(VarTransmitLevel::FromId(0))
{
}

namespace {
const VarValue g_varTypeEmptyDefault{};
} // namespace

VarType::VarType(ConfigTypeList* pList, int32_t id)
    : VarType(pList, id, pList != nullptr ? pList->GetVarDefaultValueSource() : nullptr)
{
}

const VarValue& VarType::GetDefaultValue() const
{
    if (m_pDefaultSource != nullptr) {
        return m_pDefaultSource->GetVarDefaultValue(*this);
    }
    return m_dataType != nullptr ? m_dataType->defaultValue : g_varTypeEmptyDefault;
}

const DataStatus* VarType::DecodeOpcode(CheckedPacket& packet, uint8_t opcode)
{
    switch (opcode) {
    case 3: {
        const uint8_t typeId = packet.GetUInt8();
        if (packet.HasFailed()) {
            break;
        }
        const ScriptVarType* pType = ScriptVarType::FromId(typeId);
        if (pType == nullptr) {
            ConfigLogWarning("VarType %d: unknown script variable type %u", GetMyID(), unsigned(typeId));
            return DataStatus::MISSING;
        }
        m_dataType = pType;
        break;
    }
    case 4: {
        const uint8_t lifetimeId = packet.GetUInt8();
        if (packet.HasFailed()) {
            break;
        }
        const VarLifetime* pLifetime = VarLifetime::TryFromId(lifetimeId);
        if (pLifetime == nullptr) {
            ConfigLogWarning("VarType %d: unknown lifetime %u", GetMyID(), unsigned(lifetimeId));
            return DataStatus::MISSING;
        }
        m_pLifetime = pLifetime;
        break;
    }
    case 5: {
        const uint8_t levelId = packet.GetUInt8();
        if (packet.HasFailed()) {
            break;
        }
        const VarTransmitLevel* pLevel = VarTransmitLevel::TryFromId(levelId);
        if (pLevel == nullptr) {
            ConfigLogWarning("VarType %d: unknown transmit level %u", GetMyID(), unsigned(levelId));
            return DataStatus::MISSING;
        }
        m_pTransmitLevel = pLevel;
        break;
    }
    case 7:
        m_flag = false;
        break;
    case 110: {
        const uint16_t value = packet.GetUInt16();
        if (!packet.HasFailed()) {
            m_opcode110Value = value;
        }
        break;
    }
    default:
        // 6 and every opcode without a meaning here: no operands.
        break;
    }
    return DataStatus::READY;
}

} // namespace zun::game
