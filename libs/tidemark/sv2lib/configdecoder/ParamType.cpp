#include "libs/tidemark/sv2lib/configdecoder/ParamType.h"

#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordCache.h"
#include "libs/vmk/StringRoutines.h"

namespace zun::tidemark {

namespace {

ConfigRecordCache<ParamType>& ParamTypes()
{
    static ConfigRecordCache<ParamType> s_cache(ConfigGroups::PARAM, ConfigGroups::RECORD_CACHE_SIZE);
    return s_cache;
}

} // namespace

void ParamType::SetProvider(vmk::shared_ptr<Xr4> config)
{
    ParamTypes().SetProvider(std::move(config));
}

vmk::shared_ptr<ParamType> ParamType::Get(int32_t id)
{
    return ParamTypes().Get(id);
}

void ParamType::DecodeOpcode(zun::CheckedPacket& packet, uint8_t opcode)
{
    switch (opcode) {
    case 1: {
        const uint8_t character = packet.GetUInt8();
        type = character == 0 ? 0 : uint16_t(Cp1252ToUnicode(character));
        break;
    }
    case 2:
        defaultInt = packet.GetInt32();
        break;
    case 4:
        defaultFlag = false;
        break;
    case 5:
        packet.GetString(defaultString);
        break;
    default:
        break;
    }
}

} // namespace zun::tidemark
