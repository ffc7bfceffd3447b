#include "projects/etclient/clan/ClanRecordService.h"

#include "libs/tidemark/sv2lib/social/clanchat/ClanChannelDelta.h"
#include "libs/tidemark/sv2lib/social/clanchat/ClanSettingsDelta.h"

namespace zun {

vmk::shared_ptr<ClanSettings> ClanRecordService::DecodeSettings(tidemark::CheckedPacket& packet)
{
    auto pSettings = vmk::make_shared<ClanSettings>(packet);
    return packet.HasFailed() ? nullptr : pSettings;
}

vmk::shared_ptr<ClanChannel> ClanRecordService::DecodeChannel(tidemark::CheckedPacket& packet)
{
    auto pChannel = vmk::make_shared<ClanChannel>(packet);
    return packet.HasFailed() ? nullptr : pChannel;
}

bool ClanRecordService::ApplySettingsDelta(tidemark::CheckedPacket& packet, ClanSettings* pSettings)
{
    const tidemark::ClanSettingsDelta delta(packet);
    if (packet.HasFailed()) {
        return false;
    }
    return pSettings == nullptr || delta.applyToClanSettings(*pSettings) != tidemark::ClanDeltaResult::Refused;
}

bool ClanRecordService::ApplyChannelDelta(tidemark::CheckedPacket& packet, ClanChannel* pChannel)
{
    const tidemark::ClanChannelDelta delta(packet);
    if (packet.HasFailed()) {
        return false;
    }
    return pChannel == nullptr || delta.applyToClanChannel(*pChannel) != tidemark::ClanDeltaResult::Refused;
}

} // namespace zun
