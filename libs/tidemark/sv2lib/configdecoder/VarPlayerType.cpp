#include "libs/tidemark/sv2lib/configdecoder/VarPlayerType.h"

#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordCache.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordCount.h"

#include <algorithm>

namespace zun::tidemark {

namespace {

using VarPlayerCache = ConfigRecordCache<VarPlayerType>;

VarPlayerCache& VarPlayerTypes()
{
    static VarPlayerCache s_cache(ConfigGroups::VAR_PLAYER, ConfigGroups::RECORD_CACHE_SIZE);
    return s_cache;
}

} // namespace

void VarPlayerType::SetProvider(vmk::shared_ptr<Xr4> config)
{
    // A group table of fewer than 17 groups has no group 16: both give -1.
    count = config ? CountConfigRecords(*config, ConfigGroups::VAR_PLAYER) : -1;
    VarPlayerTypes().SetProvider(std::move(config));
}

vmk::shared_ptr<VarPlayerType> VarPlayerType::Get(int32_t id)
{
    return VarPlayerTypes().GetOrNull(id, VarPlayerCache::MissingFiles::NONE);
}

int32_t VarPlayerType::CountWithin(int32_t variableCount)
{
    return std::clamp(count, 0, std::max(variableCount, 0));
}

void VarPlayerType::DecodeOpcode(zun::CheckedPacket& packet, uint8_t opcode)
{
    if (opcode == 5) {
        clientCode = packet.GetUInt16();
    }
}

} // namespace zun::tidemark
