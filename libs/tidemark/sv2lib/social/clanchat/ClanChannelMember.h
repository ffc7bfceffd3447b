#pragma once
// One member present in a clan chat channel. Always held through a shared
// pointer: a channel's members are shared with whoever reads them while a
// delta may remove them from the channel.

#include "libs/tidemark/quorl3/client/names/PlayerName.h"

#include <cstdint>

namespace zun::tidemark {

class ClanChannelMember {
public:
    // 0 when the channel message carries no hashes, -1 when an added member
    // came without one.
    int64_t m_userHash = 0;
    int8_t m_rank = 0;
    // An unsigned 16-bit value.
    int32_t m_memberNumber = 0;
    // Built in name mode 0 (keys of at most 12 bytes).
    PlayerName m_name;
    int64_t m_memberValue = 0;
    bool m_memberFlag = false;
};

} // namespace zun::tidemark
