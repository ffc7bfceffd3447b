#include "libs/tidemark/sv2lib/social/clanchat/ClanSettingsDelta.h"

#include "libs/tidemark/sv2lib/social/clanchat/ClanChannelDelta.h"
#include "libs/tidemark/sv2lib/social/clanchat/ClanNames.h"
#include "libs/tidemark/sv2lib/social/clanchat/ClanSettings.h"
#include "libs/vmk/WarningChannel.h"

namespace zun::tidemark {

ClanSettingsDelta::ClanSettingsDelta(CheckedPacket& packet)
{
    m_clanHash = packet.GetInt64();
    m_updateNum = packet.GetInt32();
    for (int32_t kind = packet.GetUInt8(); kind != 0 && !packet.HasFailed(); kind = packet.GetUInt8()) {
        vmk::unique_ptr<ClanSettingsUpdate> pUpdate = ClanSettingsUpdate::Create(kind);
        if (pUpdate == nullptr) {
            FailClanPacket(packet);
            return;
        }
        pUpdate->Decode(packet);
        m_updates.push_back(std::move(pUpdate));
    }
}

ClanDeltaResult ClanSettingsDelta::applyToClanSettings(ClanSettings& settings) const
{
    ClanSettingsUpdate::Counts counts{settings.m_memberCount, settings.m_bannedCount};
    for (const auto& pUpdate : m_updates) {
        if (!pUpdate->CheckSlots(counts)) {
            ClanChannelDelta::GetWarnings().Warn("settings delta %d refused: an update of kind %d names a slot "
                                                 "outside the record or bits outside the word",
                                                 m_updateNum, pUpdate->GetKind());
            return ClanDeltaResult::Refused;
        }
    }
    for (const auto& pUpdate : m_updates) {
        pUpdate->Apply(settings);
    }
    settings.m_updateNum = static_cast<int32_t>(static_cast<uint32_t>(settings.m_updateNum) + 1);
    return ClanDeltaResult::Applied;
}

} // namespace zun::tidemark
