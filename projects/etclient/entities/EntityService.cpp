#include "projects/etclient/entities/EntityService.h"

#include "libs/tidemark/sv2lib/social/clanchat/ClanChannel.h"

namespace zun {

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
