#pragma once
// The clan records' decoders' seam: the clan messages call it. Logic thread
// only.

#include "libs/tidemark/quorl3/core/bytepacking/Packet.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "projects/etclient/chat/ClanChannel.h"
#include "projects/etclient/chat/ClanSettings.h"

namespace zun {

// The clan records (settings and channel) and their deltas: the decoders
// belong to the clan subsystem, the slots that hold the records to the
// client.
class ClanService {
public:
    virtual ~ClanService() = default;
    // Decodes a whole record from the rest of the message; null when the
    // message holds none (the packet may have failed).
    virtual vmk::shared_ptr<ClanSettings> DecodeSettings(tidemark::CheckedPacket& packet)
    {
        (void)packet;
        return nullptr;
    }
    virtual vmk::shared_ptr<ClanChannel> DecodeChannel(tidemark::CheckedPacket& packet)
    {
        (void)packet;
        return nullptr;
    }
    // Decodes a whole delta from the rest of the message, then applies it
    // to the record when there is one (a delta whose clan or update number
    // does not match the record's is refused by the record, and is no
    // error). False when the delta cannot be decoded: nothing changed.
    virtual bool ApplySettingsDelta(tidemark::CheckedPacket& packet, ClanSettings* pSettings)
    {
        (void)packet;
        (void)pSettings;
        return false;
    }
    virtual bool ApplyChannelDelta(tidemark::CheckedPacket& packet, ClanChannel* pChannel)
    {
        (void)packet;
        (void)pChannel;
        return false;
    }
};

} // namespace zun
