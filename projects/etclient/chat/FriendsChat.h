#pragma once
// The friends-chat channel the player is in: a channel owned by one player
// that others join. The server sends the whole channel (message kind 85)
// when the player joins it or when it changes much, and single members
// (kind 36) as players join, leave or change rank. The client creates one
// when a channel arrives and drops it when the channel is left; the member
// list keeps insertion order, at most the capacity given at construction
// (the client's is 100), with an index by name and one by previous name.
//
// Both decoders read the whole message before they change anything: a
// message that ends early leaves the channel as it was and reports false.
// Logic thread only.

#include "libs/tidemark/quorl3/client/names/PlayerName.h"
#include "libs/tidemark/quorl3/core/bytepacking/Packet.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/make_unique.h"

#include <cstdint>
#include <functional>

namespace zun {

struct FriendsChatMember {
    tidemark::PlayerName m_name;
    // Empty for members added from messages.
    tidemark::PlayerName m_previousName;
    int32_t m_world = 0;
    // The channel's counter when the member was last added or updated.
    int32_t m_joinOrder = 0;
    vmk::string m_text;
    int32_t m_rank = 0;
    // Whether the member is on the friend and the ignore list, worked out
    // on first ask and kept until the list changes: 0 not known yet, 1 on
    // the list, 2 not on it.
    mutable int8_t m_friendCheck = 0;
    mutable int8_t m_ignoreCheck = 0;

    // The order of the member list's re-sort: PlayerName::Compare of the
    // names.
    static int32_t CompareByName(const FriendsChatMember& a, const FriendsChatMember& b);
};

class FriendsChat {
public:
    static constexpr int32_t CLIENT_CAPACITY = 100;
    // The rank byte of a member update that means the member left.
    static constexpr int32_t RANK_LEFT = -128;
    // A channel message's member count that keeps the current members.
    static constexpr int32_t KEEP_MEMBERS = 255;

    using LocalNameProvider = std::function<tidemark::PlayerName()>;

    FriendsChat(int32_t capacity, LocalNameProvider localName, int32_t nameMode);
    FriendsChat(const FriendsChat&) = delete;
    FriendsChat& operator=(const FriendsChat&) = delete;

    // Kind 85's payload: owner, channel name, kick rank and, unless the
    // count is 255, the members, which replace the current ones. Members
    // beyond the capacity, and a second entry of one name, are read and
    // dropped. False: the message ended early; nothing changed.
    bool DecodeChannel(tidemark::CheckedPacket& in);
    // Kind 36's payload: a member joins, changes or (rank -128) leaves.
    // False: the message ended early; nothing changed.
    bool DecodeMemberUpdate(tidemark::CheckedPacket& in);

    void Clear();
    // A new member of that name, or null when a valid name already has a
    // member or the list is full.
    FriendsChatMember* AddMember(const tidemark::PlayerName& name);
    // Removes the member; later members move down one place.
    void RemoveMember(const FriendsChatMember& member);
    // The member of a valid name, or null.
    FriendsChatMember* FindMember(const tidemark::PlayerName& name) const;
    // The member whose name or previous name is `name`, or null.
    bool Contains(const tidemark::PlayerName& name) const;

    int32_t GetCount() const { return static_cast<int32_t>(m_members.size()); }
    int32_t GetCapacity() const { return m_capacity; }
    const FriendsChatMember& GetMember(int32_t index) const { return *m_members[static_cast<size_t>(index)]; }

    const vmk::string& GetOwnerName() const { return m_ownerName; }
    const vmk::string& GetOwnerDisplayName() const { return m_ownerDisplayName; }
    const vmk::string& GetChannelName() const { return m_channelName; }
    const vmk::string& GetChannelDisplayName() const { return m_channelDisplayName; }
    int32_t GetKickRank() const { return m_kickRank; }
    int32_t GetLocalRank() const { return m_localRank; }
    int32_t GetNextJoinOrder() const { return m_nextJoinOrder; }
    // Reorders the members by `less` (client scripts' sort rules). Whatever
    // the order answers, the sort stays inside the list and keeps every
    // member; the name indexes are untouched.
    // Forget the members' friend or ignore answers (the list changed).
    void ClearFriendChecks();
    void ClearIgnoreChecks();
    void SortMembers(const std::function<bool(const FriendsChatMember&, const FriendsChatMember&)>& less);

private:
    using NameIndex = vmk::unordered_map<tidemark::PlayerName, FriendsChatMember*, tidemark::PlayerName::HashKey,
                                         tidemark::PlayerName::EqualKey>;

    // Join order, rank and the local rank of a member just added or updated.
    void Stamp(FriendsChatMember& member, int32_t world, int32_t rank, vmk::string&& text);
    bool IsLocalName(const tidemark::PlayerName& name) const;

    int32_t m_capacity;
    LocalNameProvider m_localName;
    int32_t m_nameMode;

    vmk::vector<vmk::unique_ptr<FriendsChatMember>> m_members;
    NameIndex m_byName;
    NameIndex m_byPreviousName;

    vmk::string m_ownerName;
    vmk::string m_ownerDisplayName;
    vmk::string m_channelName;
    vmk::string m_channelDisplayName;
    int32_t m_kickRank = 0;
    int32_t m_localRank = 0;
    int32_t m_nextJoinOrder = 0;
};

} // namespace zun
