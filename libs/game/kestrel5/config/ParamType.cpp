#include "libs/game/kestrel5/config/ParamType.h"

#include "libs/game/kestrel5/config/vartype/ScriptVarType.h"
#include "libs/vmk/pool/MakeSharedPool.h"

#include <utility>

namespace zun::game {

template class ConfigType<ParamType>;

vmk::shared_ptr<ParamType> ParamType::Create(ConfigTypeList* pList, int32_t id)
{
    return MakeSharedPool<ParamType, POOL_CAPACITY>::Create(pList, id);
}

const DataStatus* ParamType::DecodeOpcode(CheckedPacket& packet, uint8_t opcode)
{
    switch (opcode) {
    case 1: {
        const uint8_t legacyChar = packet.GetUInt8();
        if (!packet.HasFailed()) {
            m_type = ScriptVarType::FromLegacyChar(legacyChar);
        }
        break;
    }
    case 2: {
        const int32_t value = packet.GetInt32();
        if (!packet.HasFailed()) {
            m_defaultInt = value;
        }
        break;
    }
    case 4:
        m_flag = false;
        break;
    case 5: {
        vmk::string text;
        packet.GetString(text);
        if (!packet.HasFailed()) {
            m_defaultString = std::move(text);
        }
        break;
    }
    case 101: {
        const uint32_t id = packet.GetSmart();
        if (!packet.HasFailed()) {
            m_type = ScriptVarType::FromId(int32_t(id));
        }
        break;
    }
    default:
        break;
    }
    return DataStatus::READY;
}

} // namespace zun::game
