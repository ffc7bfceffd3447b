#include "libs/tidemark/quorl3/javapal/ConfigLineReader.h"

#include "libs/tidemark/quorl3/core/StringTools.h"

namespace zun::tidemark {

namespace {

bool IsLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

bool IsSectionHeader(std::string_view line)
{
    return !line.empty() && line.front() == '[' && line.back() == ']';
}

} // namespace

bool ConfigLineReader::ReadLine(size_t& position, std::string_view& line) const
{
    while (position < m_text.size() && IsLineBreak(m_text[position])) {
        ++position;
    }
    if (position == m_text.size()) {
        return false;
    }
    const size_t start = position;
    while (position < m_text.size() && !IsLineBreak(m_text[position])) {
        ++position;
    }
    line = m_text.substr(start, position - start);
    return true;
}

uint64_t ConfigLineReader::GetLineCount() const
{
    uint64_t count = 0;
    size_t position = 0;
    std::string_view line;
    while (ReadLine(position, line)) {
        ++count;
    }
    return count;
}

ConfigEntry ConfigLineReader::NextEntry()
{
    size_t position = m_position;
    std::string_view raw;
    while (ReadLine(position, raw)) {
        const std::string_view line = TrimString(raw);
        if (line.empty() || line.front() == '#' || line.front() == '/') {
            m_position = position;
            ++m_cursor;
            continue;
        }
        if (IsSectionHeader(line)) {
            // The header stays next.
            return {};
        }
        ConfigEntry entry;
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            entry.m_key = line;
        } else {
            entry.m_key = TrimString(line.substr(0, equals));
            entry.m_value = TrimString(line.substr(equals + 1));
        }
        entry.m_lineIndex = m_cursor;
        entry.m_line = line;
        m_position = position;
        ++m_cursor;
        return entry;
    }
    m_position = position;
    return {};
}

vmk::string ConfigLineReader::NextSection()
{
    std::string_view raw;
    while (ReadLine(m_position, raw)) {
        ++m_cursor;
        const std::string_view line = TrimString(raw);
        if (IsSectionHeader(line)) {
            return vmk::string(line);
        }
    }
    return {};
}

} // namespace zun::tidemark
