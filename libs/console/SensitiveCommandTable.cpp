#include "libs/console/SensitiveCommandTable.h"

#include "libs/vmk/Assert.h"

#include <algorithm>

namespace zun {

namespace {

bool IsSeparator(char c)
{
    return c == ' ' || c == '\t';
}

bool IsUtf8Continuation(char c)
{
    return (static_cast<uint8_t>(c) & 0xC0) == 0x80;
}

} // namespace

void SensitiveCommandTable::Add(std::string_view name, int32_t visibleArguments)
{
    ZUN_ASSERT(visibleArguments >= 0);
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), name,
                               [](const Entry& entry, std::string_view key) { return entry.m_name < key; });
    if (it != m_entries.end() && it->m_name == name) {
        it->m_visibleArguments = visibleArguments;
        return;
    }
    m_entries.insert(it, Entry{vmk::string(name), visibleArguments});
}

int32_t SensitiveCommandTable::Find(std::string_view name) const
{
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), name,
                               [](const Entry& entry, std::string_view key) { return entry.m_name < key; });
    if (it != m_entries.end() && it->m_name == name) {
        return it->m_visibleArguments;
    }
    return -1;
}

bool SensitiveCommandTable::MaskSensitiveArguments(vmk::string& out, std::string_view line) const
{
    return MaskFrom(out, line, FindHiddenStart(line));
}

size_t SensitiveCommandTable::FindHiddenStart(std::string_view line) const
{
    const size_t nameEnd = line.find_first_of(SEPARATORS);
    if (nameEnd == std::string_view::npos) {
        return std::string_view::npos;
    }
    const int32_t visible = Find(line.substr(0, nameEnd));
    if (visible < 0) {
        return std::string_view::npos;
    }
    // The separator after the last visible argument.
    size_t position = nameEnd;
    for (int32_t i = 0; i < visible && position != std::string_view::npos; ++i) {
        position = line.find_first_of(SEPARATORS, position + 1);
    }
    return position;
}

bool SensitiveCommandTable::MaskFrom(vmk::string& out, std::string_view line, size_t position)
{
    if (position >= line.size()) {
        out.assign(line);
        return false;
    }
    // The hidden part never enters `out`: one '*' per character. The
    // continuation bytes of a UTF-8 sequence add none; a stray one counts
    // as a character of its own.
    out.assign(line.substr(0, position));
    bool masked = false;
    bool inSequence = false;
    for (size_t i = position; i < line.size(); ++i) {
        const char c = line[i];
        if (IsSeparator(c)) {
            out.push_back(c);
            inSequence = false;
        } else if (!(inSequence && IsUtf8Continuation(c))) {
            out.push_back('*');
            masked = true;
            inSequence = static_cast<uint8_t>(c) >= 0xC0;
        }
    }
    return masked;
}

} // namespace zun
