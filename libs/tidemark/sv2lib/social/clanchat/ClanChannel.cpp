#include "libs/tidemark/sv2lib/social/clanchat/ClanChannel.h"

#include "libs/tidemark/sv2lib/social/clanchat/ClanNames.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <algorithm>

namespace zun::tidemark {

namespace {

constexpr uint8_t CHANNEL_FLAG_HASHES = 0x01;
constexpr uint8_t CHANNEL_FLAG_NAMES = 0x02;
constexpr uint8_t CHANNEL_FLAG_VERSION = 0x04;
// Without a version byte the message is of version 2; the member flag came
// with version 3.
constexpr int32_t CHANNEL_DEFAULT_VERSION = 2;
constexpr int32_t CHANNEL_MEMBER_FLAG_VERSION = 3;

} // namespace

ClanChannel::ClanChannel(CheckedPacket& packet)
{
    const uint8_t flags = packet.GetUInt8();
    if ((flags & CHANNEL_FLAG_HASHES) != 0) {
        m_useUserHashes = true;
    }
    if ((flags & CHANNEL_FLAG_NAMES) != 0) {
        m_useDisplayNames = true;
    }
    const int32_t version = (flags & CHANNEL_FLAG_VERSION) != 0 ? packet.GetUInt8() : CHANNEL_DEFAULT_VERSION;
    m_clanHash = packet.GetInt64();
    m_updateNum = packet.GetInt64();
    packet.GetString(m_name);
    m_channelFlag = packet.GetUInt8() != 0;
    m_channelByteB = packet.GetInt8();
    m_channelByteA = packet.GetInt8();
    const uint32_t count = packet.GetUInt16();
    if (packet.HasFailed()) {
        return;
    }
    // The count is the server's word: memory follows the bytes present.
    if (count > packet.GetRemaining() / MIN_MEMBER_SIZE) {
        FailClanPacket(packet);
        return;
    }
    m_members.reserve(count);
    vmk::string displayName;
    for (uint32_t i = 0; i < count && !packet.HasFailed(); ++i) {
        auto pMember = vmk::make_shared<ClanChannelMember>();
        if (m_useUserHashes) {
            pMember->m_userHash = packet.GetInt64();
        }
        // A freshly built channel always uses names, so every entry has one.
        if (m_useDisplayNames) {
            packet.GetString(displayName);
        }
        pMember->m_rank = packet.GetInt8();
        pMember->m_memberNumber = packet.GetUInt16();
        if (version >= CHANNEL_MEMBER_FLAG_VERSION) {
            pMember->m_memberFlag = packet.GetUInt8() != 0;
        }
        pMember->m_name = PlayerName(std::move(displayName), 0);
        m_members.push_back(std::move(pMember));
    }
}

const ClanChannelMember* ClanChannel::GetMember(int32_t slot) const
{
    return slot >= 0 && slot < GetMemberCount() ? m_members[size_t(slot)].get() : nullptr;
}

int32_t ClanChannel::FindMemberIndex(vmk::string& name) const
{
    LowerAscii(name);
    vmk::string lowered;
    for (int32_t slot = 0; slot < GetMemberCount(); ++slot) {
        lowered = m_members[size_t(slot)]->m_name.GetDisplayName();
        LowerAscii(lowered);
        if (lowered == name) {
            return slot;
        }
    }
    return -1;
}

vmk::vector<int32_t> ClanChannel::GetSortedMemberIndex()
{
    if (m_sortedMemberIndex.empty() && !m_members.empty()) {
        vmk::vector<vmk::string> keys;
        keys.reserve(m_members.size());
        for (const auto& pMember : m_members) {
            keys.emplace_back(pMember->m_name.GetNormalisedName());
        }
        m_sortedMemberIndex = SortedSlots(keys);
    }
    return m_sortedMemberIndex;
}

bool ClanChannel::RemoveMember(int32_t slot)
{
    if (slot < 0 || slot >= GetMemberCount()) {
        return false;
    }
    m_members.erase(m_members.begin() + slot);
    m_sortedMemberIndex.clear();
    return true;
}

void ClanChannel::AddMember(vmk::shared_ptr<ClanChannelMember> pMember)
{
    m_members.push_back(std::move(pMember));
    m_sortedMemberIndex.clear();
}

bool ClanChannel::HasMemberNamed(std::string_view displayName) const
{
    const PlayerName name(displayName, 0);
    if (!name.IsValid()) {
        return false;
    }
    return std::any_of(m_members.begin(), m_members.end(),
                       [&](const auto& pMember) { return PlayerName::Equals(pMember->m_name, name); });
}

} // namespace zun::tidemark
