#include "libs/tidemark/sv2lib/configdecoder/VarClientStringType.h"

#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordCache.h"

namespace zun::tidemark {

namespace {

ConfigRecordCache<VarClientStringType>& VarClientStringTypes()
{
    static ConfigRecordCache<VarClientStringType> s_cache(ConfigGroups::VAR_CLIENT_STRING, ConfigGroups::RECORD_CACHE_SIZE);
    return s_cache;
}

} // namespace

void VarClientStringType::SetProvider(vmk::shared_ptr<Xr4> config)
{
    VarClientStringTypes().SetProvider(std::move(config));
}

vmk::shared_ptr<VarClientStringType> VarClientStringType::Get(int32_t id)
{
    return VarClientStringTypes().GetOrNull(id, ConfigRecordCache<VarClientStringType>::MissingFiles::DEFAULTS);
}

void VarClientStringType::DecodeOpcode(zun::CheckedPacket& packet, uint8_t opcode)
{
    (void)packet;
    if (opcode == 2) {
        persistent = true;
    }
}

} // namespace zun::tidemark
