#include "projects/etclient/vars/ClientVarType.h"

#include "libs/game/kestrel5/config/ConfigLog.h"
#include "libs/game/kestrel5/config/vartype/ScriptVarType.h"
#include "libs/game/kestrel5/config/vartype/constants/VarLifetime.h"

namespace zun {

ClientVarType::ClientVarType(game::ConfigTypeList* pList, int32_t id) : VarType(pList, id, nullptr) {}

ClientVarType::~ClientVarType() = default;

const DataStatus* ClientVarType::DecodeOpcode(CheckedPacket& packet, uint8_t opcode)
{
    switch (opcode) {
    case 1: {
        const uint8_t typeId = packet.GetUInt8();
        if (!packet.HasFailed()) {
            m_dataType = game::ScriptVarType::FromId(typeId);
        }
        return DataStatus::READY;
    }
    case 2: {
        const uint8_t lifetimeId = packet.GetUInt8();
        if (packet.HasFailed()) {
            return DataStatus::READY;
        }
        const game::VarLifetime* pLifetime = game::VarLifetime::TryFromId(lifetimeId);
        if (pLifetime == nullptr) {
            game::ConfigLogWarning("ClientVarType %d: unknown lifetime %u", GetMyID(), unsigned(lifetimeId));
            return DataStatus::MISSING;
        }
        m_pLifetime = pLifetime;
        return DataStatus::READY;
    }
    case 10: {
        vmk::string name;
        packet.GetString(name, true);
        if (!packet.HasFailed()) {
            m_name = std::move(name);
        }
        return DataStatus::READY;
    }
    default:
        return DataStatus::MISSING;
    }
}

vmk::shared_ptr<game::VarType> CreateClientVarType(game::ConfigTypeList* pList, int32_t id)
{
    return vmk::make_shared<ClientVarType>(pList, id);
}

} // namespace zun
