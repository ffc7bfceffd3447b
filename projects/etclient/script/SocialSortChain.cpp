#include "projects/etclient/script/SocialSortChain.h"

#include "libs/tidemark/quorl3/client/names/PlayerName.h"

namespace zun {

namespace social_sort {
namespace {

int32_t Sign(int32_t a, int32_t b)
{
    return a < b ? -1 : a > b ? 1 : 0;
}

// The one of a and b that has the property first: -1 when a alone has it,
// 1 when b alone has it, 0 otherwise.
int32_t ExactlyOneFirst(bool a, bool b)
{
    return a == b ? 0 : a ? -1 : 1;
}

bool IsOnline(const SocialSortKey& key)
{
    return key.m_world != 0;
}

} // namespace
} // namespace social_sort

bool SocialSortChain::IsChained(Rule rule)
{
    return rule != Rule::DEFAULT_FRIEND && rule != Rule::NAME && rule != Rule::ORDER;
}

bool SocialSortChain::Add(Rule rule, bool ascending)
{
    if (m_rules.size() >= MAX_RULES || (!m_rules.empty() && !IsChained(m_rules.back().m_rule))) {
        return false;
    }
    m_rules.push_back(Entry{rule, ascending});
    return true;
}

int32_t SocialSortChain::CompareNames(const SocialSortKey& a, const SocialSortKey& b)
{
    if (a.m_pName == nullptr || b.m_pName == nullptr) {
        return social_sort::ExactlyOneFirst(a.m_pName == nullptr, b.m_pName == nullptr);
    }
    const int compared = tidemark::PlayerName::Compare(*a.m_pName, *b.m_pName);
    return compared < 0 ? -1 : compared > 0 ? 1 : 0;
}

int32_t SocialSortChain::CompareDefaultFriend(const SocialSortKey& a, const SocialSortKey& b, int32_t currentWorld)
{
    using namespace social_sort;
    if (const int32_t r = ExactlyOneFirst(a.m_world == currentWorld, b.m_world == currentWorld)) {
        return r;
    }
    if (const int32_t r = ExactlyOneFirst(IsOnline(a), IsOnline(b))) {
        return r;
    }
    if (const int32_t r = ExactlyOneFirst(a.m_flag1, b.m_flag1)) {
        return r;
    }
    if (const int32_t r = ExactlyOneFirst(a.m_flag0, b.m_flag0)) {
        return r;
    }
    return IsOnline(a) ? Sign(a.m_order, b.m_order) : Sign(b.m_order, a.m_order);
}

int32_t SocialSortChain::Compare(const SocialSortKey& a, const SocialSortKey& b, int32_t currentWorld) const
{
    using namespace social_sort;
    for (const Entry& entry : m_rules) {
        // Descending rules compare the pair the other way round.
        const SocialSortKey& x = entry.m_ascending ? a : b;
        const SocialSortKey& y = entry.m_ascending ? b : a;
        int32_t result = 0;
        switch (entry.m_rule) {
        case Rule::DEFAULT_FRIEND: return CompareDefaultFriend(x, y, currentWorld);
        case Rule::NAME: return CompareNames(x, y);
        case Rule::ORDER: return Sign(x.m_order, y.m_order);
        case Rule::WORLD: result = Sign(x.m_world, y.m_world); break;
        case Rule::RANK: result = Sign(x.m_rank, y.m_rank); break;
        case Rule::ONLINE_FIRST: result = ExactlyOneFirst(IsOnline(x), IsOnline(y)); break;
        case Rule::CURRENT_WORLD_FIRST:
            result = ExactlyOneFirst(x.m_world == currentWorld, y.m_world == currentWorld);
            break;
        case Rule::ONLINE_BY_NAME:
        case Rule::ONLINE_BY_ORDER:
        case Rule::CURRENT_WORLD_BY_NAME:
        case Rule::CURRENT_WORLD_BY_ORDER: {
            const bool online = entry.m_rule == Rule::ONLINE_BY_NAME || entry.m_rule == Rule::ONLINE_BY_ORDER;
            const bool both = online ? IsOnline(x) && IsOnline(y)
                                     : x.m_world == currentWorld && y.m_world == currentWorld;
            if (both) {
                const bool byName = entry.m_rule == Rule::ONLINE_BY_NAME || entry.m_rule == Rule::CURRENT_WORLD_BY_NAME;
                result = byName ? CompareNames(x, y) : Sign(x.m_order, y.m_order);
            }
            break;
        }
        }
        if (result != 0) {
            return result;
        }
    }
    return 0;
}

} // namespace zun
