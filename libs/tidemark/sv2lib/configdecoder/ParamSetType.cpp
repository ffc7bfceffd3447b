#include "libs/tidemark/sv2lib/configdecoder/ParamSetType.h"

#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordCache.h"

namespace zun::tidemark {

namespace {

ConfigRecordCache<ParamSetType>& ParamSetTypes()
{
    static ConfigRecordCache<ParamSetType> s_cache(ConfigGroups::PARAM_SET, ConfigGroups::RECORD_CACHE_SIZE);
    return s_cache;
}

} // namespace

void ParamSetType::SetProvider(vmk::shared_ptr<Xr4> config)
{
    ParamSetTypes().SetProvider(std::move(config));
}

vmk::shared_ptr<ParamSetType> ParamSetType::Get(int32_t setId)
{
    return ParamSetTypes().Get(setId);
}

void ParamSetType::DecodeOpcode(zun::CheckedPacket& packet, uint8_t opcode)
{
    if (opcode == 249) {
        DecodeParamTable(packet, params);
    }
}

} // namespace zun::tidemark
