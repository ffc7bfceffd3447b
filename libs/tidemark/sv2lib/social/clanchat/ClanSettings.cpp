#include "libs/tidemark/sv2lib/social/clanchat/ClanSettings.h"

#include "libs/tidemark/sv2lib/social/clanchat/ClanNames.h"

#include <numeric>

namespace zun::tidemark {

namespace {

constexpr uint8_t SETTINGS_FLAG_HASHES = 0x01;
constexpr uint8_t SETTINGS_FLAG_NAMES = 0x02;
// The versions that added fields.
constexpr int32_t VERSION_MEMBER_INFO = 2;
constexpr int32_t VERSION_EXTRA_SETTINGS = 3;
constexpr int32_t VERSION_NAME_INFO = 4;
constexpr int32_t VERSION_MEMBER_NUMBER = 5;
constexpr int32_t VERSION_MEMBER_FLAG = 6;

constexpr uint32_t SETTING_KEY_MASK = 0x3FFFFFFF;
constexpr int32_t SETTING_TYPE_SHIFT = 30;
constexpr int32_t SETTING_TYPE_SKIP = 3;
constexpr uint32_t SETTING_HEADER_SIZE = 4;

// Bits start to end of a 32-bit word.
uint32_t FieldMask(int32_t start, int32_t end)
{
    const uint32_t upTo = end == 31 ? 0xFFFFFFFFu : (1u << (end + 1)) - 1;
    return upTo & ~((1u << start) - 1);
}

template <class T>
void EraseSlot(vmk::vector<T>& values, int32_t slot)
{
    if (size_t(slot) < values.size()) {
        values.erase(values.begin() + slot);
    }
}

} // namespace

ClanSettings::ClanSettings(CheckedPacket& packet)
{
    const int32_t version = packet.GetUInt8();
    const uint8_t flags = packet.GetUInt8();
    m_useUserHashes = (flags & SETTINGS_FLAG_HASHES) != 0;
    m_useDisplayNames = (flags & SETTINGS_FLAG_NAMES) != 0;
    m_updateNum = packet.GetInt32();
    const uint32_t stamp = packet.GetUInt32();
    m_stamp = static_cast<int32_t>(version < VERSION_NAME_INFO && stamp != 0 ? stamp + OLD_STAMP_OFFSET : stamp);
    const uint32_t memberCount = packet.GetUInt16();
    const uint32_t bannedCount = packet.GetUInt8();
    packet.GetString(m_name);
    if (version >= VERSION_NAME_INFO) {
        m_nameInfo = packet.GetInt32();
    }
    m_settingsFlag = packet.GetUInt8() == 1;
    for (int8_t& value : m_settingsBytes) {
        value = packet.GetInt8();
    }
    if (packet.HasFailed()) {
        return;
    }

    // Counts are the server's word: memory follows the bytes present.
    const uint32_t memberSize = (m_useUserHashes ? 8 : 0) + (m_useDisplayNames ? 1 : 0) + 1 +
                                (version >= VERSION_MEMBER_INFO ? 4 : 0) + (version >= VERSION_MEMBER_NUMBER ? 2 : 0) +
                                (version >= VERSION_MEMBER_FLAG ? 1 : 0);
    if (memberCount > packet.GetRemaining() / memberSize) {
        FailClanPacket(packet);
        return;
    }
    m_memberCount = static_cast<int32_t>(memberCount);
    if (m_useUserHashes) {
        m_memberHashes.resize(memberCount);
    }
    if (m_useDisplayNames) {
        m_memberNames.resize(memberCount);
    }
    m_memberRanks.resize(memberCount);
    m_memberInfo.resize(memberCount);
    m_memberNumbers.resize(memberCount);
    m_memberFlags.resize(memberCount);
    for (uint32_t i = 0; i < memberCount && !packet.HasFailed(); ++i) {
        if (m_useUserHashes) {
            m_memberHashes[i] = packet.GetInt64();
        }
        if (m_useDisplayNames) {
            packet.GetString(m_memberNames[i]);
        }
        m_memberRanks[i] = packet.GetInt8();
        if (version >= VERSION_MEMBER_INFO) {
            m_memberInfo[i] = packet.GetInt32();
        }
        if (version >= VERSION_MEMBER_NUMBER) {
            m_memberNumbers[i] = packet.GetUInt16();
        }
        if (version >= VERSION_MEMBER_FLAG) {
            m_memberFlags[i] = packet.GetUInt8() == 1 ? 1 : 0;
        }
    }

    // At most 255 banned entries: an entry without hash or name is empty.
    m_bannedCount = static_cast<int32_t>(bannedCount);
    if (m_useUserHashes) {
        m_bannedHashes.resize(bannedCount);
    }
    if (m_useDisplayNames) {
        m_bannedNames.resize(bannedCount);
    }
    for (uint32_t i = 0; i < bannedCount && !packet.HasFailed(); ++i) {
        if (m_useUserHashes) {
            m_bannedHashes[i] = packet.GetInt64();
        }
        if (m_useDisplayNames) {
            packet.GetString(m_bannedNames[i]);
        }
    }
    if (m_memberCount > 0) {
        RecomputeOwner();
    }

    if (version < VERSION_EXTRA_SETTINGS) {
        return;
    }
    const uint32_t settingCount = packet.GetUInt16();
    if (packet.HasFailed()) {
        return;
    }
    if (settingCount > packet.GetRemaining() / SETTING_HEADER_SIZE) {
        FailClanPacket(packet);
        return;
    }
    for (uint32_t i = 0; i < settingCount && !packet.HasFailed(); ++i) {
        const uint32_t header = packet.GetUInt32();
        const int32_t key = static_cast<int32_t>(header & SETTING_KEY_MASK);
        const int32_t type = static_cast<int32_t>(header >> SETTING_TYPE_SHIFT);
        ClanSettingValue value;
        value.m_type = type;
        switch (type) {
        case ClanSettingValue::TYPE_INT:
            value.m_value = packet.GetInt32();
            break;
        case ClanSettingValue::TYPE_LONG:
            value.m_value = packet.GetInt64();
            break;
        case ClanSettingValue::TYPE_STRING:
            packet.GetString(value.m_text);
            break;
        default:
            static_assert(SETTING_TYPE_SKIP == 3);
            continue;
        }
        m_extraSettings[key] = std::move(value);
    }
}

int32_t ClanSettings::ReplaceBits(int32_t word, int32_t value, int32_t start, int32_t end)
{
    const uint32_t mask = FieldMask(start, end);
    const uint32_t field = (static_cast<uint32_t>(value) << start) & mask;
    return static_cast<int32_t>((static_cast<uint32_t>(word) & ~mask) | field);
}

void ClanSettings::AddMember(int64_t hash, const vmk::string& name, int32_t memberNumber)
{
    const int32_t slot = m_memberCount;
    if (m_useUserHashes) {
        m_memberHashes.resize(size_t(slot));
        m_memberHashes.push_back(hash);
    }
    if (m_useDisplayNames) {
        m_memberNames.resize(size_t(slot));
        m_memberNames.push_back(name);
    }
    int8_t rank = 0;
    if (m_ownerSlot == -1) {
        m_ownerSlot = slot;
        rank = OWNER_RANK;
    }
    m_memberRanks.push_back(rank);
    m_memberInfo.push_back(0);
    m_memberNumbers.push_back(memberNumber);
    m_memberFlags.push_back(0);
    ++m_memberCount;
    m_sortedMemberIndex.clear();
}

bool ClanSettings::RemoveMember(int32_t slot)
{
    if (slot < 0 || slot >= m_memberCount) {
        return false;
    }
    --m_memberCount;
    m_sortedMemberIndex.clear();
    if (m_memberCount == 0) {
        m_memberHashes.clear();
        m_memberNames.clear();
        m_memberRanks.clear();
        m_memberInfo.clear();
        m_memberNumbers.clear();
        m_memberFlags.clear();
        m_ownerSlot = -1;
        m_deputySlot = -1;
        return true;
    }
    EraseSlot(m_memberHashes, slot);
    EraseSlot(m_memberNames, slot);
    EraseSlot(m_memberRanks, slot);
    EraseSlot(m_memberInfo, slot);
    EraseSlot(m_memberNumbers, slot);
    EraseSlot(m_memberFlags, slot);
    RecomputeOwner();
    return true;
}

int32_t ClanSettings::SetMemberRank(int32_t slot, int8_t rank)
{
    if (slot < 0 || slot >= m_memberCount || rank == OWNER_RANK || rank == 127) {
        return -1;
    }
    if (slot == m_ownerSlot && (m_deputySlot == -1 || m_memberRanks[size_t(m_deputySlot)] < DEPUTY_RANK)) {
        return -1;
    }
    if (m_memberRanks[size_t(slot)] == rank) {
        return -1;
    }
    m_memberRanks[size_t(slot)] = rank;
    RecomputeOwner();
    return slot;
}

void ClanSettings::RecomputeOwner()
{
    m_ownerSlot = -1;
    m_deputySlot = -1;
    if (m_memberCount <= 0) {
        return;
    }
    if (m_memberCount == 1) {
        m_ownerSlot = 0;
    } else {
        int8_t highest = -128;
        for (int32_t slot = 0; slot < m_memberCount; ++slot) {
            if (m_ownerSlot == -1 || m_memberRanks[size_t(slot)] > highest) {
                m_ownerSlot = slot;
                highest = m_memberRanks[size_t(slot)];
            }
        }
        for (int32_t slot = 0; slot < m_memberCount; ++slot) {
            if (slot != m_ownerSlot && m_memberRanks[size_t(slot)] == DEPUTY_RANK) {
                m_deputySlot = slot;
                break;
            }
        }
    }
    m_memberRanks[size_t(m_ownerSlot)] = OWNER_RANK;
}

void ClanSettings::AddBanned(int64_t hash, const vmk::string& name)
{
    if (m_useUserHashes) {
        m_bannedHashes.resize(size_t(m_bannedCount));
        m_bannedHashes.push_back(hash);
    }
    if (m_useDisplayNames) {
        m_bannedNames.resize(size_t(m_bannedCount));
        m_bannedNames.push_back(name);
    }
    ++m_bannedCount;
}

bool ClanSettings::RemoveBanned(int32_t slot)
{
    if (slot < 0 || slot >= m_bannedCount) {
        return false;
    }
    --m_bannedCount;
    if (m_bannedCount == 0) {
        m_bannedHashes.clear();
        m_bannedNames.clear();
        return true;
    }
    EraseSlot(m_bannedHashes, slot);
    EraseSlot(m_bannedNames, slot);
    return true;
}

bool ClanSettings::StoreSetting(int32_t key, ClanSettingValue value)
{
    auto it = m_extraSettings.find(key);
    if (it != m_extraSettings.end()) {
        if (it->second == value) {
            return false;
        }
        it->second = std::move(value);
        return true;
    }
    m_extraSettings.emplace(key, std::move(value));
    return true;
}

bool ClanSettings::SetIntSetting(int32_t key, int32_t value)
{
    return StoreSetting(key, ClanSettingValue{ClanSettingValue::TYPE_INT, value, {}});
}

bool ClanSettings::SetIntSettingBits(int32_t key, int32_t value, int32_t start, int32_t end)
{
    if (!IsValidBitRange(start, end)) {
        return false;
    }
    const ClanSettingValue* pOld = GetSetting(key);
    const int32_t word = pOld != nullptr && pOld->m_type == ClanSettingValue::TYPE_INT
                             ? static_cast<int32_t>(pOld->m_value)
                             : 0;
    return SetIntSetting(key, ReplaceBits(word, value, start, end));
}

bool ClanSettings::SetLongSetting(int32_t key, int64_t value)
{
    return StoreSetting(key, ClanSettingValue{ClanSettingValue::TYPE_LONG, value, {}});
}

bool ClanSettings::SetStringSetting(int32_t key, vmk::string& text)
{
    CutUtf8(text, SETTING_TEXT_LIMIT);
    return StoreSetting(key, ClanSettingValue{ClanSettingValue::TYPE_STRING, 0, text});
}

std::optional<int32_t> ClanSettings::GetIntSetting(int32_t key) const
{
    const ClanSettingValue* pValue = GetSetting(key);
    if (pValue == nullptr || pValue->m_type != ClanSettingValue::TYPE_INT) {
        return std::nullopt;
    }
    return static_cast<int32_t>(pValue->m_value);
}

const ClanSettingValue* ClanSettings::GetSetting(int32_t key) const
{
    auto it = m_extraSettings.find(key);
    return it != m_extraSettings.end() ? &it->second : nullptr;
}

int32_t ClanSettings::FindMemberByName(std::string_view name) const
{
    if (name.empty() || !m_useDisplayNames) {
        return -1;
    }
    for (int32_t slot = 0; slot < m_memberCount && size_t(slot) < m_memberNames.size(); ++slot) {
        if (m_memberNames[size_t(slot)] == name) {
            return slot;
        }
    }
    return -1;
}

int32_t ClanSettings::GetMemberInfoBits(int32_t slot, int32_t start, int32_t end) const
{
    if (slot < 0 || slot >= m_memberCount || !IsValidBitRange(start, end)) {
        return 0;
    }
    const uint32_t masked = static_cast<uint32_t>(m_memberInfo[size_t(slot)]) & FieldMask(0, end);
    return static_cast<int32_t>(masked) >> start;
}

vmk::vector<int32_t> ClanSettings::GetSortedMemberIndex()
{
    if (m_sortedMemberIndex.empty() && m_memberCount > 0) {
        if (!m_useDisplayNames) {
            m_sortedMemberIndex.resize(size_t(m_memberCount));
            std::iota(m_sortedMemberIndex.begin(), m_sortedMemberIndex.end(), 0);
        } else {
            vmk::vector<vmk::string> keys(m_memberNames.begin(), m_memberNames.begin() + m_memberCount);
            for (vmk::string& key : keys) {
                LowerAscii(key);
            }
            m_sortedMemberIndex = SortedSlots(keys);
        }
    }
    return m_sortedMemberIndex;
}

bool ClanSettings::SetOwner(int32_t slot)
{
    if (slot < 0 || slot >= m_memberCount) {
        return false;
    }
    if (slot == m_ownerSlot || m_memberRanks[size_t(slot)] == OWNER_RANK) {
        return true;
    }
    if (m_ownerSlot >= 0) {
        m_memberRanks[size_t(m_ownerSlot)] = DEPUTY_RANK;
    }
    m_deputySlot = m_ownerSlot;
    m_memberRanks[size_t(slot)] = OWNER_RANK;
    m_ownerSlot = slot;
    return true;
}

} // namespace zun::tidemark
