#include "projects/etclient/vars/VarValueUpdate.h"

#include "projects/etclient/vars/ClientVarTypeList.h"

namespace zun {

void DecodeVarValueUpdate(const ClientVarTypeList* pList, VarValueUpdate& out, tidemark::CheckedPacket& packet)
{
    const int32_t id = packet.GetUInt16();
    const game::BaseVarType* pBase = nullptr;
    if (!packet.HasFailed() && pList != nullptr) {
        const vmk::shared_ptr<game::VarType> pType = pList->Get(id);
        if (pType != nullptr && pType->GetDataType() != nullptr) {
            pBase = pType->GetDataType()->baseType;
        }
    }
    if (pBase == nullptr) {
        out.m_id = -1;
        out.m_value.Reset();
        return;
    }
    out.m_id = id;
    pBase->ReadValue(out.m_value, packet);
}

} // namespace zun
