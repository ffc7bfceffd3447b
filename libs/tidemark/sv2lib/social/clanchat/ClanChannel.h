#pragma once
// The client's copy of one clan chat channel: the clan's identity, a running
// update number, the channel's name and settings and the members present.
// The server sends it whole once; later changes come as a ClanChannelDelta,
// which edits it in place. The client keeps it behind a shared pointer in a
// clan slot, and a new whole message for that slot replaces it (a holder of
// the old pointer keeps the old channel, which no delta changes any more).
//
// The bytes come from the server: the decoder bounds every read and every
// count by the bytes present, and a message that ends early leaves the packet
// failed, so the caller drops the half-built channel.

#include "libs/tidemark/quorl3/core/bytepacking/Packet.h"
#include "libs/tidemark/sv2lib/social/clanchat/ClanChannelMember.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::tidemark {

class ClanChannel {
public:
    // Bytes of the smallest member entry: an empty name, rank and number.
    static constexpr uint32_t MIN_MEMBER_SIZE = 1 + 1 + 2;

    ClanChannel() = default;
    // Reads a whole channel message body. On a message that ends early, or
    // one that declares more members than its bytes can hold, `packet` is
    // left failed and the channel must not be used.
    explicit ClanChannel(CheckedPacket& packet);
    virtual ~ClanChannel() = default;

    int32_t GetMemberCount() const { return static_cast<int32_t>(m_members.size()); }
    // The member at a slot, or null outside the members.
    const ClanChannelMember* GetMember(int32_t slot) const;
    // The slot of the first member whose display name equals `name`,
    // ignoring ASCII case; -1 when none. `name` is lower-cased in place.
    int32_t FindMemberIndex(vmk::string& name) const;
    // A copy of the member slots ordered by normalised name (built once,
    // kept until the members change).
    vmk::vector<int32_t> GetSortedMemberIndex();
    // Removes the member at `slot` (later members move down one slot);
    // false and nothing changes outside the members.
    bool RemoveMember(int32_t slot);
    void AddMember(vmk::shared_ptr<ClanChannelMember> pMember);
    // Whether a member's name equals `displayName` as player names compare
    // (case, accents and separators aside).
    bool HasMemberNamed(std::string_view displayName) const;

    int64_t m_clanHash = 0;
    bool m_useUserHashes = false;
    bool m_useDisplayNames = true;
    vmk::vector<vmk::shared_ptr<ClanChannelMember>> m_members;
    // The number of the next delta this channel accepts.
    int64_t m_updateNum = 0;
    vmk::string m_name;
    bool m_channelFlag = false;
    int8_t m_channelByteA = 0;
    int8_t m_channelByteB = 0;

private:
    vmk::vector<int32_t> m_sortedMemberIndex;
};

} // namespace zun::tidemark
