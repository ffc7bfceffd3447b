#pragma once
// The client's clan state: the clan settings and clan channel records of
// the three clan slots and the guest slot (indexed by slot), the stamps the
// interface updates compare (set to the tick count when a record or a delta
// arrives, and by the console's refresh command), and the flag that the
// players' cached clan marks are stale. The client owns one and hands it
// out through Client::GetClans. The clan messages (chat/ClientClanMessages.cpp)
// and the shared records write it; the scripts, the entity service (through
// the channels' span) and the interface updates read it. Logic thread only.

#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "projects/etclient/chat/ClanChannel.h"
#include "projects/etclient/chat/ClanSettings.h"

#include <array>
#include <cstdint>

namespace zun {

class ClientClans {
public:
    // The three clan slots, then the guest slot.
    static constexpr int32_t SLOT_COUNT = 4;
    using SettingsSlots = std::array<vmk::shared_ptr<ClanSettings>, SLOT_COUNT>;
    using ChannelSlots = std::array<vmk::shared_ptr<ClanChannel>, SLOT_COUNT>;

    // The records by slot, replaced in place by the full messages; the
    // deltas change the record of their slot.
    SettingsSlots& GetSettings() { return m_settings; }
    const SettingsSlots& GetSettings() const { return m_settings; }
    ChannelSlots& GetChannels() { return m_channels; }
    const ChannelSlots& GetChannels() const { return m_channels; }
    // The stamp is set by the full settings and both deltas, the channel
    // stamp by the full channel.
    int32_t GetStamp() const { return m_stamp; }
    void SetStamp(int32_t value) { m_stamp = value; }
    int32_t GetChannelStamp() const { return m_channelStamp; }
    void SetChannelStamp(int32_t value) { m_channelStamp = value; }
    // Set by the full settings and the channel delta: the players' cached
    // clan marks are stale.
    bool IsChanged() const { return m_changed; }
    void SetChanged(bool value) { m_changed = value; }

private:
    SettingsSlots m_settings;
    ChannelSlots m_channels;
    int32_t m_stamp = 0;
    int32_t m_channelStamp = 0;
    bool m_changed = false;
};

} // namespace zun
