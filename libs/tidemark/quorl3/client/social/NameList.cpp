#include "libs/tidemark/quorl3/client/social/NameList.h"

#include "libs/vmk/Assert.h"

#include <algorithm>

namespace zun::tidemark {

NameList::NameList(int32_t capacity) : m_capacity(capacity)
{
    ZUN_ASSERT(capacity > 0);
    m_holders.resize(static_cast<size_t>(capacity));
    m_currentIndex.reserve(static_cast<size_t>(capacity));
    m_previousIndex.reserve(static_cast<size_t>(capacity));
}

NameList::~NameList() = default;

NameListEntry& NameList::GetEntryAt(int32_t index) const
{
    ZUN_ASSERT(index >= 0 && index < m_count);
    return *m_holders[static_cast<size_t>(index)];
}

NameListEntry* NameList::FindByName(const PlayerName& name) const
{
    if (!name.IsValid()) {
        return nullptr;
    }
    const auto found = m_currentIndex.find(name.GetNormalisedName());
    return found != m_currentIndex.end() ? found->second : nullptr;
}

NameListEntry* NameList::FindByPreviousName(const PlayerName& name) const
{
    if (!name.IsValid()) {
        return nullptr;
    }
    const auto found = m_previousIndex.find(name.GetNormalisedName());
    return found != m_previousIndex.end() ? found->second : nullptr;
}

bool NameList::Contains(const NameList& list, const PlayerName& name)
{
    return list.FindByName(name) != nullptr || list.FindByPreviousName(name) != nullptr;
}

void NameList::IndexNames(NameListEntry& entry)
{
    // Invalid names are never indexed: they would all share the empty key.
    if (entry.m_name.IsValid()) {
        m_currentIndex[vmk::string(entry.m_name.GetNormalisedName())] = &entry;
    }
    if (entry.m_previousName.IsValid()) {
        m_previousIndex[vmk::string(entry.m_previousName.GetNormalisedName())] = &entry;
    }
}

void NameList::UnindexNames(NameListEntry& entry)
{
    // An index slot is dropped only while it still points at this entry:
    // another entry may have taken the name since.
    const auto current = m_currentIndex.find(entry.m_name.GetNormalisedName());
    if (current != m_currentIndex.end() && current->second == &entry) {
        m_currentIndex.erase(current);
    }
    const auto previous = m_previousIndex.find(entry.m_previousName.GetNormalisedName());
    if (previous != m_previousIndex.end() && previous->second == &entry) {
        m_previousIndex.erase(previous);
    }
}

NameListEntry* NameList::AddEntry(const PlayerName& name, const PlayerName& previousName)
{
    if (FindByName(name) != nullptr) {
        return nullptr;
    }
    ZUN_ASSERT(m_count < m_capacity);
    auto& holder = m_holders[static_cast<size_t>(m_count)];
    holder = CreateEntry();
    holder->m_name = name;
    holder->m_previousName = previousName;
    IndexNames(*holder);
    ++m_count;
    return holder.get();
}

int32_t NameList::IndexOf(const NameListEntry& entry) const
{
    for (int32_t i = 0; i < m_count; ++i) {
        if (m_holders[static_cast<size_t>(i)].get() == &entry) {
            return i;
        }
    }
    return -1;
}

void NameList::RemoveEntry(NameListEntry& entry)
{
    const int32_t index = IndexOf(entry);
    ZUN_ASSERT(index >= 0);
    UnindexNames(entry);
    const auto first = m_holders.begin() + index;
    std::rotate(first, first + 1, m_holders.begin() + m_count);
    --m_count;
    m_holders[static_cast<size_t>(m_count)].reset();
}

void NameList::UpdateNames(NameListEntry& entry, const PlayerName& name, const PlayerName& previousName)
{
    UnindexNames(entry);
    entry.m_name = name;
    entry.m_previousName = previousName;
    IndexNames(entry);
}

void NameList::Clear()
{
    for (auto& holder : m_holders) {
        holder.reset();
    }
    m_count = 0;
    m_currentIndex.clear();
    m_previousIndex.clear();
}

void NameList::Sort(const Order& less)
{
    // Bottom-up merge sort over the holders: every loop is bounded by the
    // run ends, so an order that contradicts itself cannot take a read or a
    // write outside the list, as it can inside std::sort.
    const size_t count = static_cast<size_t>(m_count);
    if (count < 2) {
        return;
    }
    vmk::vector<std::unique_ptr<NameListEntry>> scratch(count);
    auto* pFrom = m_holders.data();
    auto* pTo = scratch.data();
    for (size_t width = 1; width < count; width *= 2) {
        for (size_t left = 0; left < count; left += 2 * width) {
            const size_t middle = std::min(left + width, count);
            const size_t right = std::min(left + 2 * width, count);
            size_t a = left;
            size_t b = middle;
            size_t out = left;
            while (a < middle && b < right) {
                // Stable: the right run's entry goes first only when it is
                // strictly less.
                if (less(*pFrom[b], *pFrom[a])) {
                    pTo[out++] = std::move(pFrom[b++]);
                } else {
                    pTo[out++] = std::move(pFrom[a++]);
                }
            }
            while (a < middle) {
                pTo[out++] = std::move(pFrom[a++]);
            }
            while (b < right) {
                pTo[out++] = std::move(pFrom[b++]);
            }
        }
        std::swap(pFrom, pTo);
    }
    if (pFrom != m_holders.data()) {
        std::move(pFrom, pFrom + count, m_holders.data());
    }
}

} // namespace zun::tidemark
