#include "libs/tidemark/sv2lib/social/clanchat/ClanChannelDelta.h"

#include "libs/tidemark/sv2lib/social/clanchat/ClanChannel.h"
#include "libs/tidemark/sv2lib/social/clanchat/ClanNames.h"
#include "libs/vmk/WarningChannel.h"

namespace zun::tidemark {

namespace {

constinit WarningChannel g_clanChannelWarnings{"clan channel"};

} // namespace

WarningChannel& ClanChannelDelta::GetWarnings()
{
    return g_clanChannelWarnings;
}

ClanChannelDelta::ClanChannelDelta(CheckedPacket& packet)
{
    m_clanHash = packet.GetInt64();
    m_updateNum = packet.GetInt64();
    // Every update takes at least its kind byte, so the list follows the
    // bytes present.
    for (int32_t kind = packet.GetUInt8(); kind != 0 && !packet.HasFailed(); kind = packet.GetUInt8()) {
        vmk::unique_ptr<ClanChannelUpdate> pUpdate = ClanChannelUpdate::Create(kind);
        if (pUpdate == nullptr) {
            FailClanPacket(packet);
            return;
        }
        pUpdate->Decode(packet);
        m_updates.push_back(std::move(pUpdate));
    }
}

ClanDeltaResult ClanChannelDelta::applyToClanChannel(ClanChannel& channel) const
{
    if (channel.m_clanHash != m_clanHash || channel.m_updateNum != m_updateNum) {
        g_clanChannelWarnings.Warn("ClanChannelDelta.applyToClanChannel(): Credentials do not match! "
                                   " cc.clanHash:%lld cc.updateNum:%lld clanHash:%lld updateNum:%lld",
                                   static_cast<long long>(channel.m_clanHash),
                                   static_cast<long long>(channel.m_updateNum), static_cast<long long>(m_clanHash),
                                   static_cast<long long>(m_updateNum));
        return ClanDeltaResult::CredentialsMismatch;
    }
    int32_t memberCount = channel.GetMemberCount();
    for (const auto& pUpdate : m_updates) {
        if (!pUpdate->CheckSlots(memberCount)) {
            g_clanChannelWarnings.Warn("delta %lld refused: an update of kind %d names a member slot outside "
                                       "the channel",
                                       static_cast<long long>(m_updateNum), pUpdate->GetKind());
            return ClanDeltaResult::Refused;
        }
    }
    for (const auto& pUpdate : m_updates) {
        pUpdate->Apply(channel);
    }
    // Wraps rather than overflows: the number is the server's.
    channel.m_updateNum = static_cast<int64_t>(static_cast<uint64_t>(channel.m_updateNum) + 1);
    return ClanDeltaResult::Applied;
}

} // namespace zun::tidemark
