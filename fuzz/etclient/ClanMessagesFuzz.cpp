// Any bytes as the clan messages (kinds 24, 89, 42 and 63; the first byte
// chooses). A record here is a u8 length and that many bytes, a delta a u8
// value. A handler either takes the whole message or drops it without a
// change: the slots, the stamps and the changed flag stay as they were.

#include "fuzz/FuzzCheck.h"
#include "projects/etclient/Client.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace {

using zun::fuzz::Check;

class FuzzSettings final : public zun::ClanSettings {
public:
    int32_t m_value = 0;
};

class FuzzChannel final : public zun::ClanChannel {
public:
    int32_t m_value = 0;
};

bool ReadRecord(zun::tidemark::CheckedPacket& packet, int32_t& value)
{
    const uint32_t length = packet.GetUInt8();
    value = 0;
    for (uint32_t i = 0; i < length && !packet.HasFailed(); ++i) {
        value += packet.GetUInt8();
    }
    return !packet.HasFailed();
}

class Clans final : public zun::ClanService {
public:
    vmk::shared_ptr<zun::ClanSettings> DecodeSettings(zun::tidemark::CheckedPacket& packet) override
    {
        auto pSettings = vmk::make_shared<FuzzSettings>();
        return ReadRecord(packet, pSettings->m_value) ? pSettings : nullptr;
    }
    vmk::shared_ptr<zun::ClanChannel> DecodeChannel(zun::tidemark::CheckedPacket& packet) override
    {
        auto pChannel = vmk::make_shared<FuzzChannel>();
        return ReadRecord(packet, pChannel->m_value) ? pChannel : nullptr;
    }
    bool ApplySettingsDelta(zun::tidemark::CheckedPacket& packet, zun::ClanSettings* pSettings) override
    {
        const int32_t value = packet.GetUInt8();
        if (packet.HasFailed()) {
            return false;
        }
        if (pSettings != nullptr) {
            static_cast<FuzzSettings*>(pSettings)->m_value += value;
        }
        return true;
    }
    bool ApplyChannelDelta(zun::tidemark::CheckedPacket& packet, zun::ClanChannel* pChannel) override
    {
        const int32_t value = packet.GetUInt8();
        if (packet.HasFailed()) {
            return false;
        }
        if (pChannel != nullptr) {
            static_cast<FuzzChannel*>(pChannel)->m_value += value;
        }
        return true;
    }
};

// What a dropped message must leave as it was.
struct ClanState {
    std::array<const void*, zun::Client::CLAN_SLOT_COUNT + 1> m_settings{};
    std::array<const void*, zun::Client::CLAN_SLOT_COUNT + 1> m_channels{};
    std::array<int32_t, zun::Client::CLAN_SLOT_COUNT + 1> m_values{};
    int32_t m_clanStamp = 0;
    int32_t m_channelStamp = 0;
    bool m_changed = false;

    explicit ClanState(const zun::Client& client)
        : m_clanStamp(client.m_clanStamp), m_channelStamp(client.m_clanChannelStamp), m_changed(client.m_clanChanged)
    {
        for (size_t i = 0; i < m_settings.size(); ++i) {
            const auto* pSettings = static_cast<const FuzzSettings*>(client.m_clanSettings[i].get());
            const auto* pChannel = static_cast<const FuzzChannel*>(client.m_clanChannels[i].get());
            m_settings[i] = pSettings;
            m_channels[i] = pChannel;
            m_values[i] = (pSettings != nullptr ? pSettings->m_value : 0) + (pChannel != nullptr ? pChannel->m_value : 0);
        }
    }
    bool operator==(const ClanState&) const = default;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    if (size == 0) {
        return 0;
    }
    static zun::Client* s_pClient = [] {
        zun::ClientServices services;
        services.m_pClans = vmk::make_unique<Clans>();
        return new zun::Client(nullptr, std::move(services));
    }();
    zun::Client& client = *s_pClient;
    // Stamps that no handler writes, so that a change shows.
    client.m_clanStamp = -1;
    client.m_clanChannelStamp = -1;
    client.m_clanChanged = false;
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
        Check(client.m_clanStamp != -1 || client.m_clanChannelStamp != -1);
        // A taken message names a slot: bit 7, or 0 to 2.
        Check(size >= 2 && ((pData[1] & 0x80) != 0 || pData[1] < zun::Client::CLAN_SLOT_COUNT));
    }
    return 0;
}
