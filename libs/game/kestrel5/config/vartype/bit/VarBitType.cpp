#include "libs/game/kestrel5/config/vartype/bit/VarBitType.h"

#include "libs/game/kestrel5/config/ConfigLog.h"
#include "libs/game/kestrel5/config/ConfigProvider.h"
#include "libs/game/kestrel5/config/ConfigTypeList.h"
#include "libs/game/kestrel5/config/VarDomainType.h"
#include "libs/game/kestrel5/config/vartype/VarType.h"
#include "libs/vmk/pool/MakeSharedPool.h"

namespace zun::game {

namespace {
using VarBitTypePool = MakeSharedPool<VarBitType, VarBitType::POOL_CAPACITY>;
} // namespace

VarBitType::VarBitType(ConfigTypeList* pList, int32_t id) : ConfigType(pList, id) {}

VarBitType::~VarBitType() = default;

vmk::shared_ptr<VarBitType> VarBitType::Create(ConfigTypeList* pList, int32_t id)
{
    return VarBitTypePool::Create(pList, id);
}

const DataStatus* VarBitType::DecodeOpcode(CheckedPacket& packet, uint8_t opcode)
{
    switch (opcode) {
    case 1: {
        const uint8_t domainNumber = packet.GetUInt8();
        const int32_t baseId = packet.GetBigSmart();
        if (packet.HasFailed()) {
            break;
        }
        const VarDomainType* pDomain = VarDomainType::TryFromId(domainNumber);
        if (pDomain == nullptr) {
            ConfigLogWarning("VarBitType %d: Unknown var domain type: %u", GetMyID(), unsigned(domainNumber));
            return DataStatus::MISSING;
        }
        const ConfigTypeList* pList = GetOwnerList();
        const ConfigProvider* pProvider = pList != nullptr ? pList->GetConfigProvider() : nullptr;
        if (pProvider == nullptr) {
            // No provider to ask: the base cannot be had yet.
            m_baseVar.reset();
            return DataStatus::NOTLOADED;
        }
        const DataStatus* status = DataStatus::NOTLOADED;
        m_baseVar = pProvider->GetVarType(pDomain, uint32_t(baseId), &status);
        if (m_baseVar.get() != nullptr) {
            return DataStatus::READY;
        }
        if (status == DataStatus::NOTLOADED) {
            return DataStatus::NOTLOADED;
        }
        // Its list is complete (or the id is outside it): it will never come.
        ConfigLogWarning("VarBitType %d: base variable %d of domain %u does not exist", GetMyID(), baseId,
                         unsigned(domainNumber));
        return DataStatus::MISSING;
    }
    case 2: {
        const uint8_t lowest = packet.GetUInt8();
        const uint8_t highest = packet.GetUInt8();
        if (packet.HasFailed()) {
            break;
        }
        if (highest > HIGHEST_BIT_LIMIT || lowest > highest) {
            ConfigLogWarning("VarBitType %d: bit range %u to %u is not within 0 to 31", GetMyID(), unsigned(lowest),
                             unsigned(highest));
            return DataStatus::MISSING;
        }
        m_lowestBit = lowest;
        m_highestBit = highest;
        break;
    }
    default:
        break;
    }
    return DataStatus::READY;
}

int32_t VarBitType::SetBits(int32_t current, int32_t value, bool* pFitted) const
{
    const uint32_t mask = GetMask();
    if (value < 0 || int64_t(value) > int64_t(mask)) {
        if (pFitted != nullptr) {
            *pFitted = false;
        }
        return current;
    }
    if (pFitted != nullptr) {
        *pFitted = true;
    }
    const uint32_t lowest = uint32_t(m_lowestBit);
    const uint32_t placedMask = mask << lowest;
    return int32_t((uint32_t(current) & ~placedMask) | (placedMask & (uint32_t(value) << lowest)));
}

} // namespace zun::game
