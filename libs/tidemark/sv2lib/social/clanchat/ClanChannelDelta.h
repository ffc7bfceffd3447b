#pragma once
// The changes to one ClanChannel since its last update: members who joined,
// left or changed, and new channel details. A channel takes a delta only
// when the delta's clan and update number are its own, and then counts its
// update number up by one; a missed or repeated delta is refused. The
// client builds one from each channel delta message, applies it at once to
// the channel of the slot the message names, and drops it.

#include "libs/tidemark/quorl3/core/bytepacking/Packet.h"
#include "libs/tidemark/sv2lib/social/clanchat/ClanChannelUpdate.h"
#include "libs/tidemark/sv2lib/social/clanchat/ClanDeltaResult.h"
#include "libs/vmk/Containers.h"

#include <cstdint>

namespace zun {
class WarningChannel;
}

namespace zun::tidemark {

class ClanChannel;

class ClanChannelDelta {
public:
    // Reads a delta message body: clan, update number, then updates until a
    // kind byte of 0. A kind outside 1-5 or a body that ends early leaves
    // `packet` failed and the delta must not be applied.
    explicit ClanChannelDelta(CheckedPacket& packet);

    // Applies every update in order and counts the channel's update number
    // up, when the credentials match and every update fits the channel;
    // otherwise the channel is left as it was.
    ClanDeltaResult applyToClanChannel(ClanChannel& channel) const;

    // Where mismatched credentials and refused deltas are reported.
    static WarningChannel& GetWarnings();

    vmk::vector<vmk::unique_ptr<ClanChannelUpdate>> m_updates;
    int64_t m_clanHash = 0;
    int64_t m_updateNum = -1;
};

} // namespace zun::tidemark
