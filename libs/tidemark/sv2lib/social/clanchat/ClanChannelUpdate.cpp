#include "libs/tidemark/sv2lib/social/clanchat/ClanChannelUpdate.h"

#include "libs/tidemark/sv2lib/social/clanchat/ClanChannel.h"
#include "libs/tidemark/sv2lib/social/clanchat/ClanUpdateWriter.h"

namespace zun::tidemark {

namespace {

constexpr uint8_t ABSENT_HASH_BYTE = 0xFF;

// The member at a checked slot takes a new rank, number, value and name.
ClanChannelMember& SetChannelMember(ClanChannel& channel, int32_t slot, int8_t rank, int32_t memberNumber,
                                    int64_t memberValue, const vmk::string& displayName)
{
    ClanChannelMember& member = *channel.m_members[size_t(slot)];
    member.m_rank = rank;
    member.m_memberNumber = memberNumber;
    member.m_memberValue = memberValue;
    member.m_name = PlayerName(displayName, 0);
    return member;
}

} // namespace

int64_t ReadOptionalUserHash(CheckedPacket& packet)
{
    if (packet.GetRemaining() > 0 && packet.GetData()[packet.GetPos()] == ABSENT_HASH_BYTE) {
        packet.Skip(1);
        return -1;
    }
    return packet.GetInt64();
}

vmk::unique_ptr<ClanChannelUpdate> ClanChannelUpdate::Create(int32_t kind)
{
    switch (kind) {
    case ClanChannelAddMember::KIND:
        return vmk::make_unique<ClanChannelAddMember>();
    case ClanChannelSetMember::KIND:
        return vmk::make_unique<ClanChannelSetMember>();
    case ClanChannelRemoveMember::KIND:
        return vmk::make_unique<ClanChannelRemoveMember>();
    case ClanChannelSetDetails::KIND:
        return vmk::make_unique<ClanChannelSetDetails>();
    case ClanChannelSetMemberFull::KIND:
        return vmk::make_unique<ClanChannelSetMemberFull>();
    default:
        return nullptr;
    }
}

void ClanChannelAddMember::Decode(CheckedPacket& packet)
{
    m_userHash = ReadOptionalUserHash(packet);
    packet.GetString(m_displayName);
    m_memberNumber = packet.GetUInt16();
    m_rank = packet.GetInt8();
    m_memberValue = packet.GetInt64();
}

void ClanChannelAddMember::Encode(zun::Packet& packet, bool useUserHashes) const
{
    ClanUpdateWriter w(packet);
    w.OptionalUserHash(m_userHash, useUserHashes);
    w.Text(m_displayName);
    w.Short(uint32_t(m_memberNumber));
    w.Byte(uint8_t(m_rank));
    w.Long(m_memberValue);
}

void ClanChannelAddMember::Apply(ClanChannel& channel) const
{
    auto pMember = vmk::make_shared<ClanChannelMember>();
    pMember->m_userHash = m_userHash;
    pMember->m_rank = m_rank;
    pMember->m_memberNumber = m_memberNumber;
    pMember->m_name = PlayerName(m_displayName, 0);
    pMember->m_memberValue = m_memberValue;
    channel.AddMember(std::move(pMember));
}

bool ClanChannelAddMember::CheckSlots(int32_t& memberCount) const
{
    ++memberCount;
    return true;
}

void ClanChannelSetMember::Decode(CheckedPacket& packet)
{
    m_slot = packet.GetUInt16();
    m_rank = packet.GetInt8();
    m_memberNumber = packet.GetUInt16();
    m_memberValue = packet.GetInt64();
    packet.GetString(m_displayName);
}

void ClanChannelSetMember::Encode(zun::Packet& packet, bool useUserHashes) const
{
    (void)useUserHashes;
    ClanUpdateWriter w(packet);
    w.Short(uint32_t(m_slot));
    w.Byte(uint8_t(m_rank));
    w.Short(uint32_t(m_memberNumber));
    w.Long(m_memberValue);
    w.Text(m_displayName);
}

void ClanChannelSetMember::Apply(ClanChannel& channel) const
{
    SetChannelMember(channel, m_slot, m_rank, m_memberNumber, m_memberValue, m_displayName);
}

void ClanChannelRemoveMember::Decode(CheckedPacket& packet)
{
    m_slot = packet.GetUInt16();
    m_rank = packet.GetInt8();
    m_userHash = ReadOptionalUserHash(packet);
}

void ClanChannelRemoveMember::Encode(zun::Packet& packet, bool useUserHashes) const
{
    ClanUpdateWriter w(packet);
    w.Short(uint32_t(m_slot));
    w.Byte(uint8_t(m_rank));
    w.OptionalUserHash(m_userHash, useUserHashes);
}

void ClanChannelRemoveMember::Apply(ClanChannel& channel) const
{
    channel.RemoveMember(m_slot);
}

bool ClanChannelRemoveMember::CheckSlots(int32_t& memberCount) const
{
    if (m_slot >= memberCount) {
        return false;
    }
    --memberCount;
    return true;
}

void ClanChannelSetDetails::Decode(CheckedPacket& packet)
{
    packet.GetString(m_name);
    if (!m_name.empty()) {
        // This update sends byte A first; the whole channel sends B first.
        m_flag = packet.GetUInt8() == 1;
        m_byteA = packet.GetInt8();
        m_byteB = packet.GetInt8();
    }
}

void ClanChannelSetDetails::Encode(zun::Packet& packet, bool useUserHashes) const
{
    (void)useUserHashes;
    ClanUpdateWriter w(packet);
    w.Text(m_name);
    if (!m_name.empty()) {
        w.Byte(m_flag ? 1 : 0);
        w.Byte(uint8_t(m_byteA));
        w.Byte(uint8_t(m_byteB));
    }
}

void ClanChannelSetDetails::Apply(ClanChannel& channel) const
{
    channel.m_name = m_name;
    if (!m_name.empty()) {
        channel.m_channelFlag = m_flag;
        channel.m_channelByteA = m_byteA;
        channel.m_channelByteB = m_byteB;
    }
}

void ClanChannelSetMemberFull::Decode(CheckedPacket& packet)
{
    // A version byte, written as 1 and not looked at.
    packet.GetUInt8();
    m_slot = packet.GetUInt16();
    m_rank = packet.GetInt8();
    m_memberNumber = packet.GetUInt16();
    m_memberValue = packet.GetInt64();
    packet.GetString(m_displayName);
    m_flag = packet.GetUInt8() == 1;
}

void ClanChannelSetMemberFull::Encode(zun::Packet& packet, bool useUserHashes) const
{
    (void)useUserHashes;
    ClanUpdateWriter w(packet);
    w.Byte(1); // version
    w.Short(uint32_t(m_slot));
    w.Byte(uint8_t(m_rank));
    w.Short(uint32_t(m_memberNumber));
    w.Long(m_memberValue);
    w.Text(m_displayName);
    w.Byte(m_flag ? 1 : 0);
}

void ClanChannelSetMemberFull::Apply(ClanChannel& channel) const
{
    SetChannelMember(channel, m_slot, m_rank, m_memberNumber, m_memberValue, m_displayName).m_memberFlag = m_flag;
}

} // namespace zun::tidemark
