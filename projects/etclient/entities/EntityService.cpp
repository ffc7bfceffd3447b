#include "projects/etclient/entities/EntityService.h"

#include "libs/tidemark/sv2lib/social/clanchat/ClanChannel.h"
#include "projects/etclient/state/CollisionMap.h"
#include "projects/etclient/state/RouteFinder.h"

namespace zun {

EntityService::EntityService() = default;
EntityService::~EntityService() = default;

void EntityService::FindRoute(int32_t fromX, int32_t fromZ, int32_t toX, int32_t toZ, int32_t size, int32_t level,
                              Route& route)
{
    route.clear();
    if (level < 0 || size_t(level) >= m_collisionMaps.size() || m_collisionMaps[size_t(level)] == nullptr) {
        return;
    }
    if (m_pRouteFinder == nullptr) {
        m_pRouteFinder = vmk::make_unique<RouteFinder>();
    }
    int32_t outX[RouteFinder::MAX_CHECKPOINTS];
    int32_t outZ[RouteFinder::MAX_CHECKPOINTS];
    const int32_t count = m_pRouteFinder->FindRoute(fromX, fromZ, size, ExactTileTarget(toX, toZ),
                                                    *m_collisionMaps[size_t(level)], true, outX, outZ);
    for (int32_t i = 0; i < count; ++i) {
        route.emplace_back(outX[i], outZ[i]);
    }
}

const tidemark::ClanChannel* EntityService::GetClanChannel(int32_t slot) const
{
    return slot >= 0 && size_t(slot) < m_clanChannels.size() ? m_clanChannels[size_t(slot)].get() : nullptr;
}

bool EntityService::IsClanChannelMember(int32_t channel, std::string_view displayName)
{
    const tidemark::ClanChannel* pChannel = GetClanChannel(channel);
    return pChannel != nullptr && pChannel->HasMemberNamed(displayName);
}

bool EntityService::GetClanChannelName(int32_t slot, vmk::string& name)
{
    const tidemark::ClanChannel* pChannel = GetClanChannel(slot);
    if (pChannel == nullptr) {
        return false;
    }
    name = pChannel->m_name;
    return true;
}

} // namespace zun
