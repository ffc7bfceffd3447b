#include "projects/etclient/interfaces/ComponentEvents.h"

#include <algorithm>
#include <iterator>

namespace zun {

void ComponentEvents::Set(int32_t component, int32_t first, int32_t last, int32_t mask)
{
    if (last < first) {
        return;
    }
    Ranges& ranges = m_components[static_cast<uint32_t>(component)];
    // Cut the ranges that overlap [first, last]; keep their parts outside it.
    auto it = ranges.lower_bound(first);
    if (it != ranges.begin()) {
        const auto before = std::prev(it);
        if (before->second.m_last >= first) {
            const Range old = before->second;
            before->second.m_last = first - 1;
            if (old.m_last > last) {
                ranges.emplace(last + 1, Range{old.m_last, old.m_mask});
            }
        }
    }
    it = ranges.lower_bound(first);
    while (it != ranges.end() && it->first <= last) {
        const Range old = it->second;
        it = ranges.erase(it);
        if (old.m_last > last) {
            ranges.emplace(last + 1, old);
            break;
        }
    }
    ranges.emplace(first, Range{last, mask});
}

void ComponentEvents::Add(int32_t component, int32_t first, int32_t last, int32_t mask)
{
    if (last < first) {
        return;
    }
    Ranges& ranges = m_components[static_cast<uint32_t>(component)];
    // Fill only the gaps between the ranges already held.
    int32_t next = first;
    auto it = ranges.lower_bound(first);
    if (it != ranges.begin() && std::prev(it)->second.m_last >= first) {
        --it;
    }
    while (next <= last) {
        if (it == ranges.end() || it->first > last) {
            ranges.emplace(next, Range{last, mask});
            return;
        }
        if (it->first > next) {
            ranges.emplace(next, Range{it->first - 1, mask});
        }
        if (it->second.m_last >= last) {
            return;
        }
        next = std::max(next, it->second.m_last + 1);
        ++it;
    }
}

std::optional<int32_t> ComponentEvents::Find(int32_t component, int32_t subId) const
{
    const auto found = m_components.find(static_cast<uint32_t>(component));
    if (found == m_components.end()) {
        return std::nullopt;
    }
    const Ranges& ranges = found->second;
    auto it = ranges.upper_bound(subId);
    if (it == ranges.begin()) {
        return std::nullopt;
    }
    --it;
    if (it->second.m_last < subId) {
        return std::nullopt;
    }
    return it->second.m_mask;
}

void ComponentEvents::RemoveInterface(int32_t interfaceId)
{
    const uint32_t first = static_cast<uint32_t>(interfaceId) << 16;
    const uint32_t last = first | 0xFFFFu;
    m_components.erase(m_components.lower_bound(first), m_components.upper_bound(last));
}

size_t ComponentEvents::GetRangeCount() const
{
    size_t count = 0;
    for (const auto& [component, ranges] : m_components) {
        count += ranges.size();
    }
    return count;
}

} // namespace zun
