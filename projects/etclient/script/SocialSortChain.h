#pragma once
// The sort rules a client script chains for one social list (friends,
// ignores, friends-chat members): each rule compares two entries and either
// decides or, for a chained rule, hands the tie to the rule after it. A
// single rule decides alone and takes no follower: a rule added after one
// is dropped. Chains hold at most MAX_RULES rules (a script adding rules
// in a loop gains nothing past that, docs/client-script-limits.md), and
// both adding and comparing walk them in a loop, never by recursion.
// Comparisons never subtract, so keys near the ends of the int range keep
// a consistent order. Logic thread only.

#include "libs/vmk/Containers.h"

#include <cstdint>

namespace zun {

namespace tidemark {
class PlayerName;
}

// What the rules read of an entry.
struct SocialSortKey {
    const tidemark::PlayerName* m_pName = nullptr;
    // 0 offline.
    int32_t m_world = 0;
    // Change order (friends), join order (members) or insertion order.
    int32_t m_order = 0;
    int32_t m_rank = 0;
    // The friend-list message's flag bits 1 and 0.
    bool m_flag1 = false;
    bool m_flag0 = false;
};

class SocialSortChain {
public:
    static constexpr size_t MAX_RULES = 32;

    enum class Rule : uint8_t {
        DEFAULT_FRIEND, // single
        NAME,           // single
        WORLD,          // chained
        ORDER,          // single
        ONLINE_FIRST,   // chained
        ONLINE_BY_NAME,
        ONLINE_BY_ORDER,
        CURRENT_WORLD_FIRST,
        CURRENT_WORLD_BY_NAME,
        CURRENT_WORLD_BY_ORDER,
        RANK, // chained
    };

    // Appends the rule; false when it was dropped (after a single rule, or
    // past MAX_RULES).
    bool Add(Rule rule, bool ascending);
    void Clear() { m_rules.clear(); }
    bool IsEmpty() const { return m_rules.empty(); }
    size_t GetRuleCount() const { return m_rules.size(); }
    // Negative: a before b; positive: after; 0: a tie.
    int32_t Compare(const SocialSortKey& a, const SocialSortKey& b, int32_t currentWorld) const;

    // The friend list's own order: current world first, then online, then
    // flag bit 1, then flag bit 0, then online friends by earlier change and
    // offline ones by later change.
    static int32_t CompareDefaultFriend(const SocialSortKey& a, const SocialSortKey& b, int32_t currentWorld);
    // PlayerName::Compare of the names (a missing name first).
    static int32_t CompareNames(const SocialSortKey& a, const SocialSortKey& b);

private:
    struct Entry {
        Rule m_rule;
        bool m_ascending;
    };
    static bool IsChained(Rule rule);

    vmk::vector<Entry> m_rules;
};

} // namespace zun
