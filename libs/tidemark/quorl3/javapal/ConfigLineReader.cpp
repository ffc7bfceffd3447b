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

ConfigLineReader::ConfigLineReader(std::string_view text)
{
    vmk::vector<std::string_view> lines;
    size_t position = 0;
    while (position < text.size()) {
        while (position < text.size() && IsLineBreak(text[position])) {
            ++position;
        }
        const size_t start = position;
        while (position < text.size() && !IsLineBreak(text[position])) {
            ++position;
        }
        if (position > start) {
            lines.push_back(text.substr(start, position - start));
        }
    }
    m_lines.Resize(lines.size(), 0);
    for (size_t i = 0; i < lines.size(); ++i) {
        m_lines[i] = vmk::string(lines[i]);
    }
}

ConfigEntry ConfigLineReader::NextEntry()
{
    const int64_t count = static_cast<int64_t>(m_lines.size());
    while (m_cursor < count) {
        const int64_t index = m_cursor++;
        const std::string_view line = TrimString(std::string_view(m_lines[index]));
        if (line.empty() || line.front() == '#' || line.front() == '/') {
            continue;
        }
        if (IsSectionHeader(line)) {
            m_cursor = index;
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
        entry.m_lineIndex = index;
        entry.m_line = line;
        return entry;
    }
    return {};
}

vmk::string ConfigLineReader::NextSection()
{
    const int64_t count = static_cast<int64_t>(m_lines.size());
    for (int64_t index = m_cursor; index < count; ++index) {
        const std::string_view line = TrimString(std::string_view(m_lines[index]));
        if (IsSectionHeader(line)) {
            m_cursor = index + 1;
            return vmk::string(line);
        }
    }
    m_cursor = count;
    return {};
}

} // namespace zun::tidemark
