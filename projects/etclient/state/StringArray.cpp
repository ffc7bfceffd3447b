#include "projects/etclient/state/StringArray.h"

#include "libs/tidemark/quorl3/core/StringTools.h"

#include <algorithm>
#include <utility>

namespace zun {

void StringArray::Add(vmk::string s)
{
    if (Size() >= MAX_SIZE) {
        return;
    }
    m_elements.push_back(std::move(s));
    m_changed = true;
}

void StringArray::AddUnique(vmk::string s)
{
    if (std::find(m_elements.begin(), m_elements.end(), s) != m_elements.end()) {
        return;
    }
    Add(std::move(s));
}

void StringArray::Insert(int32_t index, vmk::string s)
{
    if (!IsIndex(index) || Size() >= MAX_SIZE) {
        return;
    }
    m_elements.insert(m_elements.begin() + index, std::move(s));
    m_changed = true;
}

void StringArray::Set(int32_t index, vmk::string s)
{
    if (!IsIndex(index) || m_elements[size_t(index)] == s) {
        return;
    }
    m_elements[size_t(index)] = std::move(s);
    m_changed = true;
}

vmk::string StringArray::Get(int32_t index) const
{
    return IsIndex(index) ? m_elements[size_t(index)] : vmk::string();
}

void StringArray::Remove(std::string_view s)
{
    const auto end = std::remove_if(m_elements.begin(), m_elements.end(),
                                    [s](const vmk::string& element) { return std::string_view(element) == s; });
    if (end != m_elements.end()) {
        m_elements.erase(end, m_elements.end());
        m_changed = true;
    }
}

void StringArray::RemoveAt(int32_t index)
{
    if (!IsIndex(index)) {
        return;
    }
    m_elements.erase(m_elements.begin() + index);
    m_changed = true;
}

void StringArray::Clear()
{
    if (m_elements.empty()) {
        return;
    }
    m_elements.clear();
    m_changed = true;
}

bool StringArray::Contains(std::string_view s, bool usePatterns) const
{
    for (const vmk::string& element : m_elements) {
        if (usePatterns ? tidemark::WildcardMatch(element, s) : std::string_view(element) == s) {
            return true;
        }
    }
    return false;
}

} // namespace zun
