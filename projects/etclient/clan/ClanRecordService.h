#pragma once
// The clan service the client runs with: whole clan settings and channels
// decode into the clan records, and the deltas decode and apply to the
// record of their slot. A record or delta that ends early, overstates its
// counts or names an unknown update kind builds nothing; a delta whose
// updates name slots outside the record is refused whole (warned); a
// channel delta for another clan or update number is refused by the channel
// and is no error.

#include "projects/etclient/ClientServices.h"

namespace zun {

class ClanRecordService final : public ClanService {
public:
    vmk::shared_ptr<ClanSettings> DecodeSettings(tidemark::CheckedPacket& packet) override;
    vmk::shared_ptr<ClanChannel> DecodeChannel(tidemark::CheckedPacket& packet) override;
    bool ApplySettingsDelta(tidemark::CheckedPacket& packet, ClanSettings* pSettings) override;
    bool ApplyChannelDelta(tidemark::CheckedPacket& packet, ClanChannel* pChannel) override;
};

} // namespace zun
