// The clan messages: a whole clan settings or clan channel record for a
// slot (or its removal), and the deltas that update them. The records and
// their decoders are the clan service's; the client keeps the slots and
// stamps the changes for the scripts.

#include "projects/etclient/Client.h"

namespace zun {

namespace {

constexpr const char* CLAN_SHORT_PAYLOAD = "payload ends early";
constexpr const char* CLAN_BAD_SLOT = "clan slot outside the slots";
constexpr const char* CLAN_BAD_RECORD = "clan record could not be decoded";

} // namespace

const char* Client::HandleClanSettingsFull(tidemark::CheckedPacket& p)
{
    const int32_t slot = GetClanSlot(p.GetUInt8());
    if (p.HasFailed()) {
        return CLAN_SHORT_PAYLOAD;
    }
    if (slot < 0) {
        return CLAN_BAD_SLOT;
    }
    vmk::shared_ptr<ClanSettings> pSettings;
    // The slot byte alone removes the record.
    if (p.GetSize() != 1) {
        pSettings = m_services.m_pClans->DecodeSettings(p);
        if (pSettings == nullptr) {
            return CLAN_BAD_RECORD;
        }
    }
    m_clans.GetSettings()[static_cast<size_t>(slot)] = std::move(pSettings);
    m_clans.SetStamp(m_tickCount);
    m_clans.SetChanged(true);
    return nullptr;
}

const char* Client::HandleClanChannelFull(tidemark::CheckedPacket& p)
{
    const int32_t slot = GetClanSlot(p.GetUInt8());
    if (p.HasFailed()) {
        return CLAN_SHORT_PAYLOAD;
    }
    if (slot < 0) {
        return CLAN_BAD_SLOT;
    }
    vmk::shared_ptr<ClanChannel> pChannel;
    if (p.GetSize() != 1) {
        pChannel = m_services.m_pClans->DecodeChannel(p);
        if (pChannel == nullptr) {
            return CLAN_BAD_RECORD;
        }
    }
    m_clans.GetChannels()[static_cast<size_t>(slot)] = std::move(pChannel);
    m_clans.SetChannelStamp(m_tickCount);
    return nullptr;
}

const char* Client::HandleClanSettingsDelta(tidemark::CheckedPacket& p)
{
    const int32_t slot = GetClanSlot(p.GetUInt8());
    if (p.HasFailed()) {
        return CLAN_SHORT_PAYLOAD;
    }
    if (slot < 0) {
        return CLAN_BAD_SLOT;
    }
    // A slot without a record decodes the delta and drops it.
    if (!m_services.m_pClans->ApplySettingsDelta(p, m_clans.GetSettings()[static_cast<size_t>(slot)].get())) {
        return CLAN_BAD_RECORD;
    }
    m_clans.SetStamp(m_tickCount);
    return nullptr;
}

const char* Client::HandleClanChannelDelta(tidemark::CheckedPacket& p)
{
    const int32_t slot = GetClanSlot(p.GetUInt8());
    if (p.HasFailed()) {
        return CLAN_SHORT_PAYLOAD;
    }
    if (slot < 0) {
        return CLAN_BAD_SLOT;
    }
    if (!m_services.m_pClans->ApplyChannelDelta(p, m_clans.GetChannels()[static_cast<size_t>(slot)].get())) {
        return CLAN_BAD_RECORD;
    }
    m_clans.SetStamp(m_tickCount);
    m_clans.SetChanged(true);
    return nullptr;
}

} // namespace zun
