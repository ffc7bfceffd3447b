#pragma once
// The engine's achievement record: texts, numbers, and two sets of
// conditions in seven categories each. Prerequisites are kept per group;
// requirements in flat lists whose entries carry their group. For each set
// the record holds how many conditions of each group must be met and how
// many groups must be completed; PostDecode fills what the data leaves out.
//
// Opcodes (big-endian operands; counts are smarts unless said otherwise):
//   1, 7            string: m_text1, m_text7
//   2               count byte, then (key byte, string): m_textsByKey, the
//                   first text of a key kept
//   3, 6, 16, 26    uint16: m_value3, m_value6, m_value16, m_value26
//   4               big smart: m_value4
//   5, 18           byte: m_value5, m_value18
//   17, 27          m_flag17, m_flag27 = true
//   19              m_flag19 = false
//   8-15, 20-25     conditions (table below)
//   28, 30          count, then smarts: m_prereqsToCompletePerGroup,
//                   m_reqsToCompletePerGroup (replaced)
//   29, 31          byte: m_numPrereqGroupsToComplete, m_numReqGroupsToComplete
//   32              three bytes: m_values32
//   others          no operands
// Condition opcodes (prerequisite, requirement) by category: 1 (8, 12)
// list form, 2 (9, 13) and 3 (10, 14) wide list form, 4 (22, 23) and 5
// (24, 25) value-text form, 6 (11, 15) and 7 (20, 21) value form. Forms:
//   list       group byte, param byte, string, smart count, uint16 values
//   wide list  group byte, param smart (2 or 4 bytes), string, smart count,
//              uint16 values
//   value-text group byte, uint16 value, param byte, string, extra byte
//   value      group byte, uint16 value
// A prerequisite goes to its group (the group list grows to hold it;
// opcode 9 first sets category 2's group count to its entry count); a
// requirement opcode replaces its category's list. A record comes from a
// pool of 256 (the heap beyond). Configuration type 19 (ours).

#include "libs/game/kestrel5/config/ConfigType.h"
#include "libs/game/kestrel5/config/ConfigTypeDescriptor.h"
#include "libs/vmk/Array.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <array>
#include <cstdint>

namespace zun::game {

struct AchievementRequirement {
    int32_t m_group = 0;
    vmk::vector<int32_t> m_values;
    int32_t m_param = -1;
    vmk::string m_text;
    int32_t m_extra = -1;
};

class AchievementType final : public ConfigType<AchievementType> {
public:
    static constexpr int32_t CONFIG_TYPE_NUMBER = configtype::ACHIEVEMENT;
    static constexpr ConfigTypeDescriptor DESCRIPTOR{CONFIG_TYPE_NUMBER, 0};
    static constexpr int POOL_CAPACITY = 256;
    static constexpr int CATEGORY_COUNT = 7;

    using Group = vmk::vector<AchievementRequirement>;

    AchievementType(ConfigTypeList* pList, int32_t id) : ConfigType(pList, id) {}
    ~AchievementType() override = default;

    static vmk::shared_ptr<AchievementType> Create(ConfigTypeList* pList, int32_t id);

    const DataStatus* DecodeOpcode(CheckedPacket& packet, uint8_t opcode) override;
    void PostDecode() override;

    vmk::string m_text1;
    vmk::map<int32_t, vmk::string> m_textsByKey;
    bool m_flag17 = false;
    int32_t m_value3 = 0;
    int32_t m_value16 = 0;
    int32_t m_value4 = -1;
    int32_t m_value5 = 0;
    int32_t m_value18 = 0;
    bool m_flag19 = true;
    std::array<int32_t, 3> m_values32{};
    int32_t m_value26 = 0;
    bool m_flag27 = false;
    int32_t m_value6 = 0;
    vmk::string m_text7;
    // Per category (index 0 is category 1): group g at index g.
    std::array<vmk::vector<Group>, CATEGORY_COUNT> m_prereqGroups;
    vmk::vector<int32_t> m_prereqsToCompletePerGroup;
    int32_t m_numPrereqGroupsToComplete = -1;
    std::array<vmk::vector<AchievementRequirement>, CATEGORY_COUNT> m_reqs;
    vmk::vector<int32_t> m_reqsToCompletePerGroup;
    int32_t m_numReqGroupsToComplete = -1;
    vmk::vector<int32_t> m_numReqsPerGroup;

private:
    const DataStatus* DecodeConditions(CheckedPacket& packet, uint8_t opcode);
    const DataStatus* DecodeCounts(CheckedPacket& packet, vmk::vector<int32_t>& list);
};

extern template class ConfigType<AchievementType>;

} // namespace zun::game
