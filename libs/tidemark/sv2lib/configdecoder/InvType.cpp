#include "libs/tidemark/sv2lib/configdecoder/InvType.h"

#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordCache.h"

namespace zun::tidemark {

namespace {

ConfigRecordCache<InvType>& InvTypes()
{
    static ConfigRecordCache<InvType> s_cache(ConfigGroups::INV, ConfigGroups::RECORD_CACHE_SIZE);
    return s_cache;
}

} // namespace

void InvType::SetProvider(vmk::shared_ptr<Xr4> config)
{
    InvTypes().SetProvider(std::move(config));
}

vmk::shared_ptr<InvType> InvType::Get(int32_t id)
{
    return InvTypes().Get(id);
}

bool InvType::Decode(zun::CheckedPacket& packet, InvType& record)
{
    return DecodeConfigRecord(record, packet).IsComplete();
}

void InvType::DecodeOpcode(zun::CheckedPacket& packet, uint8_t opcode)
{
    if (opcode == 2) {
        size = packet.GetUInt16();
    }
}

} // namespace zun::tidemark
