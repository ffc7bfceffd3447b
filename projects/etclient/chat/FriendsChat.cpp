#include "projects/etclient/chat/FriendsChat.h"

#include "libs/tidemark/quorl3/core/StringTools.h"

#include <algorithm>
#include <utility>

namespace zun {

namespace {

// A name's display form: through its base-37 value and back.
vmk::string NameDisplayForm(const vmk::string& name)
{
    return tidemark::Base37ToDisplayName(tidemark::NameToBase37(name));
}

struct ChannelEntry {
    vmk::string m_name;
    int32_t m_world = 0;
    int32_t m_rank = 0;
    vmk::string m_text;
};

} // namespace

int32_t FriendsChatMember::CompareByName(const FriendsChatMember& a, const FriendsChatMember& b)
{
    return tidemark::PlayerName::Compare(a.m_name, b.m_name);
}

FriendsChat::FriendsChat(int32_t capacity, LocalNameProvider localName, int32_t nameMode)
    : m_capacity(std::max(capacity, 0))
    , m_localName(std::move(localName))
    , m_nameMode(nameMode)
{
    m_members.reserve(static_cast<size_t>(m_capacity));
}

bool FriendsChat::DecodeChannel(tidemark::CheckedPacket& in)
{
    vmk::string owner;
    in.GetString(owner);
    const int64_t channel = in.GetInt64();
    const int32_t kickRank = in.GetInt8();
    const int32_t count = in.GetUInt8();
    // The count is at most 254 here; each entry takes at least five bytes,
    // so a short message fails before the list grows far.
    vmk::vector<ChannelEntry> entries;
    if (count != KEEP_MEMBERS) {
        for (int32_t i = 0; i < count && !in.HasFailed(); ++i) {
            ChannelEntry entry;
            in.GetString(entry.m_name);
            entry.m_world = in.GetUInt16();
            entry.m_rank = in.GetInt8();
            in.GetString(entry.m_text);
            entries.push_back(std::move(entry));
        }
    }
    if (in.HasFailed()) {
        return false;
    }

    m_ownerDisplayName = NameDisplayForm(owner);
    m_ownerName = std::move(owner);
    m_channelName = tidemark::Base37ToName(channel);
    m_channelDisplayName = tidemark::Base37ToDisplayName(channel);
    m_kickRank = kickRank;
    if (count == KEEP_MEMBERS) {
        return true;
    }
    Clear();
    for (ChannelEntry& entry : entries) {
        FriendsChatMember* const pMember = AddMember(tidemark::PlayerName(std::move(entry.m_name), m_nameMode));
        // A name listed twice, or a list longer than the channel holds: the
        // entry was read and is dropped.
        if (pMember != nullptr) {
            Stamp(*pMember, entry.m_world, entry.m_rank, std::move(entry.m_text));
        }
    }
    return true;
}

bool FriendsChat::DecodeMemberUpdate(tidemark::CheckedPacket& in)
{
    vmk::string nameText;
    in.GetString(nameText);
    const int32_t world = in.GetUInt16();
    const int32_t rank = in.GetInt8();
    vmk::string text;
    if (rank != RANK_LEFT) {
        in.GetString(text);
    }
    if (in.HasFailed()) {
        return false;
    }
    const tidemark::PlayerName name(std::move(nameText), m_nameMode);
    FriendsChatMember* pMember = FindMember(name);
    if (rank == RANK_LEFT) {
        // Only the member on the world that left goes.
        if (pMember != nullptr && pMember->m_world == world) {
            RemoveMember(*pMember);
        }
        return true;
    }
    if (pMember == nullptr) {
        if (GetCount() >= m_capacity) {
            return true;
        }
        pMember = AddMember(name);
        if (pMember == nullptr) {
            return true;
        }
    }
    Stamp(*pMember, world, rank, std::move(text));
    return true;
}

void FriendsChat::Stamp(FriendsChatMember& member, int32_t world, int32_t rank, vmk::string&& text)
{
    member.m_world = world;
    member.m_rank = rank;
    member.m_text = std::move(text);
    member.m_joinOrder = m_nextJoinOrder++;
    if (IsLocalName(member.m_name)) {
        m_localRank = rank;
    }
}

bool FriendsChat::IsLocalName(const tidemark::PlayerName& name) const
{
    if (!m_localName || !name.IsValid()) {
        return false;
    }
    // Without a local player the provider gives an invalid name, which
    // matches no member.
    const tidemark::PlayerName local = m_localName();
    return local.IsValid() && tidemark::PlayerName::Equals(local, name);
}

void FriendsChat::Clear()
{
    m_byName.clear();
    m_byPreviousName.clear();
    m_members.clear();
}

void FriendsChat::ClearFriendChecks()
{
    for (const vmk::unique_ptr<FriendsChatMember>& pMember : m_members) {
        pMember->m_friendCheck = 0;
    }
}

void FriendsChat::ClearIgnoreChecks()
{
    for (const vmk::unique_ptr<FriendsChatMember>& pMember : m_members) {
        pMember->m_ignoreCheck = 0;
    }
}

FriendsChatMember* FriendsChat::AddMember(const tidemark::PlayerName& name)
{
    if (name.IsValid() && m_byName.contains(name)) {
        return nullptr;
    }
    // The list never grows past its capacity: an entry beyond it is dropped.
    if (GetCount() >= m_capacity) {
        return nullptr;
    }
    m_members.push_back(vmk::make_unique<FriendsChatMember>());
    FriendsChatMember* const pMember = m_members.back().get();
    pMember->m_name = name;
    // Invalid names are all equal: they are listed but not indexed.
    if (name.IsValid()) {
        m_byName.emplace(name, pMember);
    }
    return pMember;
}

void FriendsChat::RemoveMember(const FriendsChatMember& member)
{
    const auto it = std::find_if(m_members.begin(), m_members.end(),
                                 [&](const vmk::unique_ptr<FriendsChatMember>& p) { return p.get() == &member; });
    if (it == m_members.end()) {
        return;
    }
    const auto unindex = [&](NameIndex& index, const tidemark::PlayerName& name) {
        if (!name.IsValid()) {
            return;
        }
        const auto found = index.find(name);
        if (found != index.end() && found->second == &member) {
            index.erase(found);
        }
    };
    unindex(m_byName, member.m_name);
    unindex(m_byPreviousName, member.m_previousName);
    m_members.erase(it);
}

FriendsChatMember* FriendsChat::FindMember(const tidemark::PlayerName& name) const
{
    if (!name.IsValid()) {
        return nullptr;
    }
    const auto found = m_byName.find(name);
    return found == m_byName.end() ? nullptr : found->second;
}

bool FriendsChat::Contains(const tidemark::PlayerName& name) const
{
    return name.IsValid() && (m_byName.contains(name) || m_byPreviousName.contains(name));
}

void FriendsChat::SortMembers(const std::function<bool(const FriendsChatMember&, const FriendsChatMember&)>& less)
{
    // Insertion sort over at most the capacity: each step is bounded by the
    // list's start, so an inconsistent order cannot lead outside it.
    for (size_t i = 1; i < m_members.size(); ++i) {
        for (size_t j = i; j > 0 && less(*m_members[j], *m_members[j - 1]); --j) {
            std::swap(m_members[j], m_members[j - 1]);
        }
    }
}

} // namespace zun
