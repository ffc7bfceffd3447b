#include "libs/tidemark/quorl3/javapal/ConfigLineReader.h"

#include "libs/tidemark/quorl3/core/StringTools.h"

#include <cstring>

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
    const char* const pText = m_text.data();
    const size_t size = m_text.size();
    while (position < size && IsLineBreak(pText[position])) {
        ++position;
    }
    if (position == size) {
        return false;
    }
    // The line runs to the first '\r' or '\n': the newline is found first,
    // then a carriage return before it (two scans of a library search beat
    // one byte loop on lines of tens of bytes).
    const char* const pStart = pText + position;
    const size_t left = size - position;
    const auto* pNewline = static_cast<const char*>(memchr(pStart, '\n', left));
    size_t length = pNewline != nullptr ? static_cast<size_t>(pNewline - pStart) : left;
    if (const auto* pReturn = static_cast<const char*>(memchr(pStart, '\r', length))) {
        length = static_cast<size_t>(pReturn - pStart);
    }
    position += length;
    line = std::string_view(pStart, length);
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

bool ConfigLineReader::NextFields(std::string_view& line, std::string_view& key, std::string_view& value)
{
    size_t position = m_position;
    std::string_view raw;
    while (ReadLine(position, raw)) {
        line = TrimString(raw);
        if (line.empty() || line.front() == '#' || line.front() == '/') {
            m_position = position;
            ++m_cursor;
            continue;
        }
        if (IsSectionHeader(line)) {
            // The header stays next.
            return false;
        }
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            key = line;
            value = {};
        } else {
            key = TrimString(line.substr(0, equals));
            value = TrimString(line.substr(equals + 1));
        }
        m_position = position;
        ++m_cursor;
        return true;
    }
    m_position = position;
    return false;
}

bool ConfigLineReader::NextKeyValue(std::string_view& key, std::string_view& value)
{
    std::string_view line;
    return NextFields(line, key, value);
}

ConfigEntry ConfigLineReader::NextEntry()
{
    std::string_view line;
    std::string_view key;
    std::string_view value;
    ConfigEntry entry;
    if (NextFields(line, key, value)) {
        entry.m_key = key;
        entry.m_value = value;
        entry.m_lineIndex = m_cursor - 1;
        entry.m_line = line;
    }
    return entry;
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
