// Any bytes as the clan messages (kinds 24, 89, 42 and 63; the first byte
// chooses), decoded by the client's own clan records. A handler either takes
// the whole message or drops it without a change: the slots, the records in
// them, the stamps and the changed flag stay as they were.

#include "fuzz/FuzzCheck.h"
#include "libs/tidemark/sv2lib/social/clanchat/ClanChannelDelta.h"
#include "projects/etclient/Client.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace {

using zun::fuzz::Check;

// What a dropped message must leave as it was.
struct ClanRecordState {
    const void* m_pRecord = nullptr;
    int64_t m_updateNum = 0;
    int32_t m_members = 0;
    int32_t m_banned = 0;
    bool operator==(const ClanRecordState&) const = default;
};

struct ClanState {
    std::array<ClanRecordState, zun::Client::CLAN_SLOT_COUNT + 1> m_settings{};
    std::array<ClanRecordState, zun::Client::CLAN_SLOT_COUNT + 1> m_channels{};
    int32_t m_clanStamp = 0;
    int32_t m_channelStamp = 0;
    bool m_changed = false;

    explicit ClanState(const zun::Client& client)
        : m_clanStamp(client.GetClans().GetStamp()), m_channelStamp(client.GetClans().GetChannelStamp()),
          m_changed(client.GetClans().IsChanged())
    {
        for (size_t i = 0; i < m_settings.size(); ++i) {
            if (const zun::ClanSettings* pSettings = client.GetClans().GetSettings()[i].get()) {
                m_settings[i] = {pSettings, pSettings->m_updateNum, pSettings->m_memberCount, pSettings->m_bannedCount};
            }
            if (const zun::ClanChannel* pChannel = client.GetClans().GetChannels()[i].get()) {
                m_channels[i] = {pChannel, pChannel->m_updateNum, pChannel->GetMemberCount(), 0};
            }
        }
    }
    bool operator==(const ClanState&) const = default;
};

// The record invariants every delta must keep.
void CheckRecords(const zun::Client& client)
{
    for (const auto& pSettings : client.GetClans().GetSettings()) {
        if (pSettings == nullptr) {
            continue;
        }
        const int32_t members = pSettings->m_memberCount;
        Check(members >= 0 && size_t(members) == pSettings->m_memberRanks.size());
        Check(pSettings->m_bannedCount >= 0);
        Check(members == 0 ? pSettings->m_ownerSlot == -1 : pSettings->m_ownerSlot >= 0 && pSettings->m_ownerSlot < members);
        Check(pSettings->m_deputySlot >= -1 && pSettings->m_deputySlot < members);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    if (size == 0) {
        return 0;
    }
    static zun::Client* s_pClient = [] {
        zun::tidemark::ClanChannelDelta::GetWarnings().SetSink([](const char*) {});
        return new zun::Client(nullptr, zun::ClientServices{});
    }();
    zun::Client& client = *s_pClient;
    // Stamps that no handler writes, so that a change shows.
    client.GetClans().SetStamp(-1);
    client.GetClans().SetChannelStamp(-1);
    client.GetClans().SetChanged(false);
    const ClanState before(client);

    zun::tidemark::CheckedPacket p(pData + 1, size - 1);
    const char* pFailure = nullptr;
    switch (pData[0] % 4) {
    case 0:
        pFailure = client.HandleClanSettingsFull(p);
        break;
    case 1:
        pFailure = client.HandleClanChannelFull(p);
        break;
    case 2:
        pFailure = client.HandleClanSettingsDelta(p);
        break;
    default:
        pFailure = client.HandleClanChannelDelta(p);
        break;
    }
    if (pFailure != nullptr) {
        Check(ClanState(client) == before);
    } else {
        Check(client.GetClans().GetStamp() != -1 || client.GetClans().GetChannelStamp() != -1);
        // A taken message names a slot: bit 7, or 0 to 2.
        Check(size >= 2 && ((pData[1] & 0x80) != 0 || pData[1] < zun::Client::CLAN_SLOT_COUNT));
    }
    CheckRecords(client);
    return 0;
}
