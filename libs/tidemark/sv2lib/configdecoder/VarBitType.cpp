#include "libs/tidemark/sv2lib/configdecoder/VarBitType.h"

#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordCache.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordLog.h"
#include "libs/vmk/Containers.h"

namespace zun::tidemark {

namespace {

ConfigRecordCache<VarBitType>& VarBitTypes()
{
    static ConfigRecordCache<VarBitType> s_cache(ConfigGroups::VAR_BIT, ConfigGroups::RECORD_CACHE_SIZE);
    return s_cache;
}

// Ids whose invalid range was reported. A record leaves the cache and is
// decoded again from the same content, so once per id is enough; a new
// archive starts afresh.
vmk::unordered_set<int32_t>& ReportedVarBits()
{
    static vmk::unordered_set<int32_t> s_reported;
    return s_reported;
}

} // namespace

void VarBitType::SetProvider(vmk::shared_ptr<Xr4> config)
{
    VarBitTypes().SetProvider(std::move(config));
    ReportedVarBits().clear();
    s_fieldSlots.fill(Field{});
}

vmk::shared_ptr<VarBitType> VarBitType::Get(int32_t id)
{
    return VarBitTypes().Get(id);
}

const VarBitType& VarBitType::GetRef(int32_t id)
{
    return VarBitTypes().GetRef(id);
}

VarBitType::Field VarBitType::LookUpField(int32_t id)
{
    const auto fieldOf = [id](const VarBitType& record) {
        if (!record.IsValid()) {
            return Field{id, record.baseVar, 0, 0};
        }
        return Field{id, record.baseVar, uint32_t(record.lowBit), GetMask(record.highBit - record.lowBit)};
    };
    // Records of a group not in yet are not cached, so only what a loaded
    // group holds is remembered.
    if (const vmk::shared_ptr<VarBitType> pCached = VarBitTypes().FindCached(id)) {
        Field& slot = s_fieldSlots[uint32_t(id) % FIELD_SLOTS];
        slot = fieldOf(*pCached);
        return slot;
    }
    return fieldOf(VarBitTypes().GetRef(id));
}

void VarBitType::DecodeOpcode(zun::CheckedPacket& packet, uint8_t opcode)
{
    if (opcode == 1) {
        baseVar = packet.GetUInt16();
        lowBit = packet.GetUInt8();
        highBit = packet.GetUInt8();
    }
}

void VarBitType::PostDecode()
{
    if (IsValid()) {
        return;
    }
    if (ReportedVarBits().insert(m_id).second) {
        ReportInvalidVarBitRange(m_id, lowBit, highBit);
    }
}

} // namespace zun::tidemark
