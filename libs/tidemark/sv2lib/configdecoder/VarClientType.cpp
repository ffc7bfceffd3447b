#include "libs/tidemark/sv2lib/configdecoder/VarClientType.h"

#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordCache.h"

namespace zun::tidemark {

namespace {

ConfigRecordCache<VarClientType>& VarClientTypes()
{
    static ConfigRecordCache<VarClientType> s_cache(ConfigGroups::VAR_CLIENT, ConfigGroups::RECORD_CACHE_SIZE);
    return s_cache;
}

} // namespace

void VarClientType::SetProvider(vmk::shared_ptr<Xr4> config)
{
    VarClientTypes().SetProvider(std::move(config));
}

vmk::shared_ptr<VarClientType> VarClientType::Get(int32_t id)
{
    return VarClientTypes().GetOrNull(id, ConfigRecordCache<VarClientType>::MissingFiles::DEFAULTS);
}

void VarClientType::DecodeOpcode(zun::CheckedPacket& packet, uint8_t opcode)
{
    (void)packet;
    if (opcode == 2) {
        persistent = true;
    }
}

} // namespace zun::tidemark
