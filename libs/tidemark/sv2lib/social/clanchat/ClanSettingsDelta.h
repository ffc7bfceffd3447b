#pragma once
// The changes to one ClanSettings record: members added, removed or
// re-ranked, ownership moved, banned entries, clan details, per-member data
// and keyed extra settings. Unlike a channel delta it is applied to
// whichever record it is given (its clan and number are not compared). The
// client builds one from each settings delta message, applies it at once to
// the record of the slot the message names, and drops it.

#include "libs/tidemark/quorl3/core/bytepacking/Packet.h"
#include "libs/tidemark/sv2lib/social/clanchat/ClanDeltaResult.h"
#include "libs/tidemark/sv2lib/social/clanchat/ClanSettingsUpdate.h"
#include "libs/vmk/Containers.h"

#include <cstdint>

namespace zun::tidemark {

class ClanSettings;

class ClanSettingsDelta {
public:
    // Reads a delta message body: clan, update number, then updates until a
    // kind byte of 0. A kind outside 1-15 or a body that ends early leaves
    // `packet` failed and the delta must not be applied.
    explicit ClanSettingsDelta(CheckedPacket& packet);

    // Applies every update in order and counts the record's update number
    // up, when every update fits the record; otherwise (Refused, warned on
    // the channel delta's warnings) the record is left as it was.
    ClanDeltaResult applyToClanSettings(ClanSettings& settings) const;

    vmk::vector<vmk::unique_ptr<ClanSettingsUpdate>> m_updates;
    int64_t m_clanHash = 0;
    int32_t m_updateNum = -1;
};

} // namespace zun::tidemark
