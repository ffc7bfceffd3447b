#include "libs/tidemark/sv2lib/social/clanchat/ClanSettingsUpdate.h"

#include "libs/tidemark/sv2lib/social/clanchat/ClanChannelUpdate.h"
#include "libs/tidemark/sv2lib/social/clanchat/ClanSettings.h"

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

void ClanSettingsSetIntSetting::Apply(ClanSettings& settings) const
{
    settings.SetIntSetting(m_key, m_value);
}

void ClanSettingsSetLongSetting::Decode(CheckedPacket& packet)
{
    m_key = packet.GetInt32();
    m_value = packet.GetInt64();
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

void ClanSettingsSetMemberFlag::Apply(ClanSettings& settings) const
{
    settings.m_memberFlags[size_t(m_slot)] = m_flag ? 1 : 0;
}

void ClanSettingsSetOwner::Decode(CheckedPacket& packet)
{
    m_slot = packet.GetUInt16();
}

void ClanSettingsSetOwner::Apply(ClanSettings& settings) const
{
    settings.SetOwner(m_slot);
}

} // namespace zun::tidemark
