#include "libs/game/kestrel5/config/AchievementType.h"

#include "libs/vmk/pool/MakeSharedPool.h"

#include <utility>

namespace zun::game {

template class ConfigType<AchievementType>;

vmk::shared_ptr<AchievementType> AchievementType::Create(ConfigTypeList* pList, int32_t id)
{
    return MakeSharedPool<AchievementType, POOL_CAPACITY>::Create(pList, id);
}

namespace {

enum class ConditionForm { LIST, WIDE_LIST, VALUE_TEXT, VALUE };

struct ConditionOpcode {
    int category;  // 0 to 6
    bool prerequisite;
    ConditionForm form;
};

// The condition opcodes; category -1 for any other opcode.
ConditionOpcode ConditionOf(uint8_t opcode)
{
    switch (opcode) {
    case 8: return {0, true, ConditionForm::LIST};
    case 12: return {0, false, ConditionForm::LIST};
    case 9: return {1, true, ConditionForm::WIDE_LIST};
    case 13: return {1, false, ConditionForm::WIDE_LIST};
    case 10: return {2, true, ConditionForm::WIDE_LIST};
    case 14: return {2, false, ConditionForm::WIDE_LIST};
    case 22: return {3, true, ConditionForm::VALUE_TEXT};
    case 23: return {3, false, ConditionForm::VALUE_TEXT};
    case 24: return {4, true, ConditionForm::VALUE_TEXT};
    case 25: return {4, false, ConditionForm::VALUE_TEXT};
    case 11: return {5, true, ConditionForm::VALUE};
    case 15: return {5, false, ConditionForm::VALUE};
    case 20: return {6, true, ConditionForm::VALUE};
    case 21: return {6, false, ConditionForm::VALUE};
    default: return {-1, false, ConditionForm::VALUE};
    }
}

// The fewest bytes an entry of the form takes.
uint64_t LeastEntryBytes(ConditionForm form)
{
    switch (form) {
    case ConditionForm::LIST: return 4;
    case ConditionForm::WIDE_LIST: return 5;
    case ConditionForm::VALUE_TEXT: return 6;
    case ConditionForm::VALUE: return 3;
    }
    return 3;
}

// Null, or the reason to refuse the opcode.
const char* ReadCondition(CheckedPacket& packet, ConditionForm form, AchievementRequirement& entry)
{
    entry.m_group = packet.GetUInt8();
    switch (form) {
    case ConditionForm::LIST:
    case ConditionForm::WIDE_LIST: {
        entry.m_param = form == ConditionForm::LIST ? int32_t(packet.GetUInt8()) : packet.GetSmart2Or4();
        packet.GetString(entry.m_text);
        const uint32_t count = packet.GetSmart();
        if (packet.HasFailed()) {
            return nullptr;
        }
        if (uint64_t(count) * 2 > packet.GetRemaining()) {
            return "condition values longer than the bytes left";
        }
        entry.m_values.resize(count);
        for (int32_t& value : entry.m_values) {
            value = packet.GetUInt16();
        }
        break;
    }
    case ConditionForm::VALUE_TEXT:
        entry.m_values.assign(1, packet.GetUInt16());
        entry.m_param = packet.GetUInt8();
        packet.GetString(entry.m_text);
        entry.m_extra = packet.GetUInt8();
        break;
    case ConditionForm::VALUE:
        entry.m_values.assign(1, packet.GetUInt16());
        break;
    }
    return nullptr;
}

} // namespace

const DataStatus* AchievementType::DecodeOpcode(CheckedPacket& packet, uint8_t opcode)
{
    switch (opcode) {
    case 1:
    case 7: {
        vmk::string text;
        packet.GetString(text);
        if (!packet.HasFailed()) {
            (opcode == 1 ? m_text1 : m_text7) = std::move(text);
        }
        break;
    }
    case 2: {
        const uint32_t count = packet.GetUInt8();
        vmk::vector<std::pair<int32_t, vmk::string>> texts(count);
        for (auto& [key, text] : texts) {
            key = packet.GetUInt8();
            packet.GetString(text);
        }
        if (!packet.HasFailed()) {
            for (auto& [key, text] : texts) {
                m_textsByKey.emplace(key, std::move(text));
            }
        }
        break;
    }
    case 3:
    case 6:
    case 16:
    case 26: {
        const int32_t value = packet.GetUInt16();
        if (!packet.HasFailed()) {
            (opcode == 3 ? m_value3 : opcode == 6 ? m_value6 : opcode == 16 ? m_value16 : m_value26) = value;
        }
        break;
    }
    case 4: {
        const int32_t value = packet.GetBigSmart();
        if (!packet.HasFailed()) {
            m_value4 = value;
        }
        break;
    }
    case 5:
    case 18: {
        const int32_t value = packet.GetUInt8();
        if (!packet.HasFailed()) {
            (opcode == 5 ? m_value5 : m_value18) = value;
        }
        break;
    }
    case 17:
        m_flag17 = true;
        break;
    case 19:
        m_flag19 = false;
        break;
    case 27:
        m_flag27 = true;
        break;
    case 28:
        return DecodeCounts(packet, m_prereqsToCompletePerGroup);
    case 30:
        return DecodeCounts(packet, m_reqsToCompletePerGroup);
    case 29:
    case 31: {
        const int32_t value = packet.GetUInt8();
        if (!packet.HasFailed()) {
            (opcode == 29 ? m_numPrereqGroupsToComplete : m_numReqGroupsToComplete) = value;
        }
        break;
    }
    case 32: {
        const int32_t a = packet.GetUInt8();
        const int32_t b = packet.GetUInt8();
        const int32_t c = packet.GetUInt8();
        if (!packet.HasFailed()) {
            m_values32 = {a, b, c};
        }
        break;
    }
    default:
        if (ConditionOf(opcode).category >= 0) {
            return DecodeConditions(packet, opcode);
        }
        break;
    }
    return DataStatus::READY;
}

const DataStatus* AchievementType::DecodeConditions(CheckedPacket& packet, uint8_t opcode)
{
    const ConditionOpcode kind = ConditionOf(opcode);
    const uint32_t count = packet.GetSmart();
    if (packet.HasFailed()) {
        return DataStatus::READY;
    }
    if (!ListFits(packet, count, LeastEntryBytes(kind.form))) {
        return Refuse("condition list longer than the bytes left");
    }
    vmk::vector<AchievementRequirement> entries(count);
    for (AchievementRequirement& entry : entries) {
        if (const char* reason = ReadCondition(packet, kind.form, entry)) {
            return Refuse(reason);
        }
        if (packet.HasFailed()) {
            return DataStatus::READY;
        }
    }
    if (!kind.prerequisite) {
        m_reqs[size_t(kind.category)] = std::move(entries);
        return DataStatus::READY;
    }
    vmk::vector<Group>& groups = m_prereqGroups[size_t(kind.category)];
    if (opcode == 9) {
        groups.resize(count);
    }
    for (AchievementRequirement& entry : entries) {
        const size_t group = size_t(entry.m_group);
        if (groups.size() <= group) {
            groups.resize(group + 1);
        }
        groups[group].push_back(std::move(entry));
    }
    return DataStatus::READY;
}

const DataStatus* AchievementType::DecodeCounts(CheckedPacket& packet, vmk::vector<int32_t>& list)
{
    const uint32_t count = packet.GetSmart();
    if (packet.HasFailed()) {
        return DataStatus::READY;
    }
    if (!ListFits(packet, count, 1)) {
        return Refuse("count list longer than the bytes left");
    }
    vmk::vector<int32_t> read(count);
    for (int32_t& value : read) {
        value = int32_t(packet.GetSmart());
    }
    if (!packet.HasFailed()) {
        list = std::move(read);
    }
    return DataStatus::READY;
}

void AchievementType::PostDecode()
{
    int64_t prereqs = 0;
    for (const vmk::vector<Group>& groups : m_prereqGroups) {
        for (const Group& group : groups) {
            prereqs += int64_t(group.size());
        }
    }
    int64_t reqs = 0;
    for (const auto& list : m_reqs) {
        reqs += int64_t(list.size());
    }
    if (m_prereqsToCompletePerGroup.empty() && prereqs != 0) {
        m_prereqsToCompletePerGroup.assign(1, int32_t(prereqs));
    }
    if (m_numPrereqGroupsToComplete == -1) {
        m_numPrereqGroupsToComplete = int32_t(m_prereqsToCompletePerGroup.size());
    }
    if (m_reqsToCompletePerGroup.empty()) {
        m_reqsToCompletePerGroup.assign(1, int32_t(reqs));
    }
    const size_t groups = m_reqsToCompletePerGroup.size();
    if (m_numReqGroupsToComplete == -1) {
        m_numReqGroupsToComplete = int32_t(groups);
    }
    if (groups == 1) {
        m_numReqsPerGroup.assign(1, int32_t(reqs));
        return;
    }
    m_numReqsPerGroup.assign(groups, 0);
    for (const auto& list : m_reqs) {
        for (const AchievementRequirement& entry : list) {
            if (size_t(entry.m_group) < groups) {
                ++m_numReqsPerGroup[size_t(entry.m_group)];
            }
        }
    }
    for (size_t g = 0; g < groups; ++g) {
        if (m_reqsToCompletePerGroup[g] == 0) {
            m_reqsToCompletePerGroup[g] = m_numReqsPerGroup[g];
        }
    }
}

} // namespace zun::game
