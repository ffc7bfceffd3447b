#include "libs/tidemark/sv2lib/social/clanchat/ClanSettingsUpdate.h"

#include "libs/tidemark/sv2lib/social/clanchat/ClanChannelUpdate.h"
#include "libs/tidemark/sv2lib/social/clanchat/ClanSettings.h"
#include "libs/tidemark/sv2lib/social/clanchat/ClanUpdateWriter.h"

#include <string_view>

namespace zun::tidemark {

vmk::unique_ptr<ClanSettingsUpdate> ClanSettingsUpdate::Create(int32_t kind)
{
    switch (kind) {
    case ClanSettingsAddMember::KIND:
        return vmk::make_unique<ClanSettingsAddMember>();
    case ClanSettingsSetRank::KIND:
        return vmk::make_unique<ClanSettingsSetRank>();
    case ClanSettingsAddBanned::KIND:
        return vmk::make_unique<ClanSettingsAddBanned>();
    case ClanSettingsSetDetails::KIND:
        return vmk::make_unique<ClanSettingsSetDetails>();
    case ClanSettingsRemoveMember::KIND:
        return vmk::make_unique<ClanSettingsRemoveMember>();
    case ClanSettingsRemoveBanned::KIND:
        return vmk::make_unique<ClanSettingsRemoveBanned>();
    case ClanSettingsSetMemberInfoBits::KIND:
        return vmk::make_unique<ClanSettingsSetMemberInfoBits>();
    case ClanSettingsSetIntSetting::KIND:
        return vmk::make_unique<ClanSettingsSetIntSetting>();
    case ClanSettingsSetLongSetting::KIND:
        return vmk::make_unique<ClanSettingsSetLongSetting>();
    case ClanSettingsSetStringSetting::KIND:
        return vmk::make_unique<ClanSettingsSetStringSetting>();
    case ClanSettingsSetIntSettingBits::KIND:
        return vmk::make_unique<ClanSettingsSetIntSettingBits>();
    case ClanSettingsSetName::KIND:
        return vmk::make_unique<ClanSettingsSetName>();
    case ClanSettingsAddMemberFull::KIND:
        return vmk::make_unique<ClanSettingsAddMemberFull>();
    case ClanSettingsSetMemberFlag::KIND:
        return vmk::make_unique<ClanSettingsSetMemberFlag>();
    case ClanSettingsSetOwner::KIND:
        return vmk::make_unique<ClanSettingsSetOwner>();
    default:
        return nullptr;
    }
}

void ClanSettingsAddMember::Decode(CheckedPacket& packet)
{
    m_userHash = ReadOptionalUserHash(packet);
    packet.GetString(m_name);
}

void ClanSettingsAddMember::Encode(zun::Packet& packet, bool useUserHashes, bool useDisplayNames) const
{
    ClanUpdateWriter w(packet);
    w.OptionalUserHash(m_userHash, useUserHashes);
    w.Text(useDisplayNames ? std::string_view(m_name) : std::string_view());
}

void ClanSettingsAddMember::Apply(ClanSettings& settings) const
{
    settings.AddMember(m_userHash, m_name, 0);
}

bool ClanSettingsAddMember::CheckSlots(Counts& counts) const
{
    ++counts.m_members;
    return true;
}

void ClanSettingsSetRank::Decode(CheckedPacket& packet)
{
    m_slot = packet.GetUInt16();
    m_rank = packet.GetInt8();
}

void ClanSettingsSetRank::Encode(zun::Packet& packet, bool useUserHashes, bool useDisplayNames) const
{
    (void)useUserHashes;
    (void)useDisplayNames;
    ClanUpdateWriter w(packet);
    w.Short(uint32_t(m_slot));
    w.Byte(uint8_t(m_rank));
}

void ClanSettingsSetRank::Apply(ClanSettings& settings) const
{
    // A refused rank (126, 127, or an owner without a deputy) is no error.
    settings.SetMemberRank(m_slot, m_rank);
}

void ClanSettingsAddBanned::Decode(CheckedPacket& packet)
{
    m_userHash = ReadOptionalUserHash(packet);
    packet.GetString(m_name);
}

void ClanSettingsAddBanned::Encode(zun::Packet& packet, bool useUserHashes, bool useDisplayNames) const
{
    ClanUpdateWriter w(packet);
    w.OptionalUserHash(m_userHash, useUserHashes);
    w.Text(useDisplayNames ? std::string_view(m_name) : std::string_view());
}

void ClanSettingsAddBanned::Apply(ClanSettings& settings) const
{
    settings.AddBanned(m_userHash, m_name);
}

bool ClanSettingsAddBanned::CheckSlots(Counts& counts) const
{
    ++counts.m_banned;
    return true;
}

void ClanSettingsSetDetails::Decode(CheckedPacket& packet)
{
    m_flag = packet.GetUInt8() == 1;
    for (int8_t& value : m_bytes) {
        value = packet.GetInt8();
    }
}

void ClanSettingsSetDetails::Encode(zun::Packet& packet, bool useUserHashes, bool useDisplayNames) const
{
    (void)useUserHashes;
    (void)useDisplayNames;
    ClanUpdateWriter w(packet);
    w.Byte(m_flag ? 1 : 0);
    for (const int8_t value : m_bytes) {
        w.Byte(uint8_t(value));
    }
}

void ClanSettingsSetDetails::Apply(ClanSettings& settings) const
{
    settings.m_settingsFlag = m_flag;
    for (size_t i = 0; i < 4; ++i) {
        settings.m_settingsBytes[i] = m_bytes[i];
    }
}

void ClanSettingsRemoveMember::Decode(CheckedPacket& packet)
{
    m_slot = packet.GetUInt16();
}

void ClanSettingsRemoveMember::Encode(zun::Packet& packet, bool useUserHashes, bool useDisplayNames) const
{
    (void)useUserHashes;
    (void)useDisplayNames;
    ClanUpdateWriter w(packet);
    w.Short(uint32_t(m_slot));
}

void ClanSettingsRemoveMember::Apply(ClanSettings& settings) const
{
    settings.RemoveMember(m_slot);
}

bool ClanSettingsRemoveMember::CheckSlots(Counts& counts) const
{
    if (m_slot >= counts.m_members) {
        return false;
    }
    --counts.m_members;
    return true;
}

void ClanSettingsRemoveBanned::Decode(CheckedPacket& packet)
{
    m_slot = packet.GetUInt16();
}

void ClanSettingsRemoveBanned::Encode(zun::Packet& packet, bool useUserHashes, bool useDisplayNames) const
{
    (void)useUserHashes;
    (void)useDisplayNames;
    ClanUpdateWriter w(packet);
    w.Short(uint32_t(m_slot));
}

void ClanSettingsRemoveBanned::Apply(ClanSettings& settings) const
{
    settings.RemoveBanned(m_slot);
}

bool ClanSettingsRemoveBanned::CheckSlots(Counts& counts) const
{
    if (m_slot >= counts.m_banned) {
        return false;
    }
    --counts.m_banned;
    return true;
}

void ClanSettingsSetMemberInfoBits::Decode(CheckedPacket& packet)
{
    m_slot = packet.GetUInt16();
    m_value = packet.GetInt32();
    m_startBit = packet.GetUInt8();
    m_endBit = packet.GetUInt8();
}

void ClanSettingsSetMemberInfoBits::Encode(zun::Packet& packet, bool useUserHashes, bool useDisplayNames) const
{
    (void)useUserHashes;
    (void)useDisplayNames;
    ClanUpdateWriter w(packet);
    w.Short(uint32_t(m_slot));
    w.Int(m_value);
    w.Byte(uint32_t(m_startBit));
    w.Byte(uint32_t(m_endBit));
}

void ClanSettingsSetMemberInfoBits::Apply(ClanSettings& settings) const
{
    int32_t& word = settings.m_memberInfo[size_t(m_slot)];
    word = ClanSettings::ReplaceBits(word, m_value, m_startBit, m_endBit);
}

bool ClanSettingsSetMemberInfoBits::CheckSlots(Counts& counts) const
{
    return m_slot < counts.m_members && ClanSettings::IsValidBitRange(m_startBit, m_endBit);
}

void ClanSettingsSetIntSetting::Decode(CheckedPacket& packet)
{
    m_key = packet.GetInt32();
    m_value = packet.GetInt32();
}

void ClanSettingsSetIntSetting::Encode(zun::Packet& packet, bool useUserHashes, bool useDisplayNames) const
{
    (void)useUserHashes;
    (void)useDisplayNames;
    ClanUpdateWriter w(packet);
    w.Int(m_key);
    w.Int(m_value);
}

void ClanSettingsSetIntSetting::Apply(ClanSettings& settings) const
{
    settings.SetIntSetting(m_key, m_value);
}

void ClanSettingsSetLongSetting::Decode(CheckedPacket& packet)
{
    m_key = packet.GetInt32();
    m_value = packet.GetInt64();
}

void ClanSettingsSetLongSetting::Encode(zun::Packet& packet, bool useUserHashes, bool useDisplayNames) const
{
    (void)useUserHashes;
    (void)useDisplayNames;
    ClanUpdateWriter w(packet);
    w.Int(m_key);
    w.Long(m_value);
}

void ClanSettingsSetLongSetting::Apply(ClanSettings& settings) const
{
    settings.SetLongSetting(m_key, m_value);
}

void ClanSettingsSetStringSetting::Decode(CheckedPacket& packet)
{
    m_key = packet.GetInt32();
    packet.GetString(m_text);
}

void ClanSettingsSetStringSetting::Encode(zun::Packet& packet, bool useUserHashes, bool useDisplayNames) const
{
    (void)useUserHashes;
    (void)useDisplayNames;
    ClanUpdateWriter w(packet);
    w.Int(m_key);
    w.Text(m_text);
}

void ClanSettingsSetStringSetting::Apply(ClanSettings& settings) const
{
    vmk::string text = m_text;
    settings.SetStringSetting(m_key, text);
}

void ClanSettingsSetIntSettingBits::Decode(CheckedPacket& packet)
{
    m_key = packet.GetInt32();
    m_value = packet.GetInt32();
    m_startBit = packet.GetUInt8();
    m_endBit = packet.GetUInt8();
}

void ClanSettingsSetIntSettingBits::Encode(zun::Packet& packet, bool useUserHashes, bool useDisplayNames) const
{
    (void)useUserHashes;
    (void)useDisplayNames;
    ClanUpdateWriter w(packet);
    w.Int(m_key);
    w.Int(m_value);
    w.Byte(uint32_t(m_startBit));
    w.Byte(uint32_t(m_endBit));
}

void ClanSettingsSetIntSettingBits::Apply(ClanSettings& settings) const
{
    settings.SetIntSettingBits(m_key, m_value, m_startBit, m_endBit);
}

bool ClanSettingsSetIntSettingBits::CheckSlots(Counts& counts) const
{
    (void)counts;
    return ClanSettings::IsValidBitRange(m_startBit, m_endBit);
}

void ClanSettingsSetName::Decode(CheckedPacket& packet)
{
    packet.GetString(m_name);
    m_nameInfo = packet.GetInt32();
}

void ClanSettingsSetName::Encode(zun::Packet& packet, bool useUserHashes, bool useDisplayNames) const
{
    (void)useUserHashes;
    (void)useDisplayNames;
    ClanUpdateWriter w(packet);
    w.Text(m_name);
    w.Int(m_nameInfo);
}

void ClanSettingsSetName::Apply(ClanSettings& settings) const
{
    settings.m_name = m_name;
    settings.m_nameInfo = m_nameInfo;
}

void ClanSettingsAddMemberFull::Decode(CheckedPacket& packet)
{
    m_userHash = ReadOptionalUserHash(packet);
    packet.GetString(m_name);
    m_memberNumber = packet.GetUInt16();
}

void ClanSettingsAddMemberFull::Encode(zun::Packet& packet, bool useUserHashes, bool useDisplayNames) const
{
    ClanUpdateWriter w(packet);
    w.OptionalUserHash(m_userHash, useUserHashes);
    w.Text(useDisplayNames ? std::string_view(m_name) : std::string_view());
    w.Short(uint32_t(m_memberNumber));
}

void ClanSettingsAddMemberFull::Apply(ClanSettings& settings) const
{
    settings.AddMember(m_userHash, m_name, m_memberNumber);
}

bool ClanSettingsAddMemberFull::CheckSlots(Counts& counts) const
{
    ++counts.m_members;
    return true;
}

void ClanSettingsSetMemberFlag::Decode(CheckedPacket& packet)
{
    m_slot = packet.GetUInt16();
    m_flag = packet.GetUInt8() == 1;
}

void ClanSettingsSetMemberFlag::Encode(zun::Packet& packet, bool useUserHashes, bool useDisplayNames) const
{
    (void)useUserHashes;
    (void)useDisplayNames;
    ClanUpdateWriter w(packet);
    w.Short(uint32_t(m_slot));
    w.Byte(m_flag ? 1 : 0);
}

void ClanSettingsSetMemberFlag::Apply(ClanSettings& settings) const
{
    settings.m_memberFlags[size_t(m_slot)] = m_flag ? 1 : 0;
}

void ClanSettingsSetOwner::Decode(CheckedPacket& packet)
{
    m_slot = packet.GetUInt16();
}

void ClanSettingsSetOwner::Encode(zun::Packet& packet, bool useUserHashes, bool useDisplayNames) const
{
    (void)useUserHashes;
    (void)useDisplayNames;
    ClanUpdateWriter w(packet);
    w.Short(uint32_t(m_slot));
}

void ClanSettingsSetOwner::Apply(ClanSettings& settings) const
{
    settings.SetOwner(m_slot);
}

} // namespace zun::tidemark
