#include "libs/console/ConsoleHistory.h"

#include "libs/hal/file/File.h"
#include "libs/hal/file/FileSystem.h"

#include <algorithm>
#include <cctype>
#include <fcntl.h>

namespace zun {

void ConsoleHistory::Add(std::string_view text)
{
    const auto it = std::find(m_entries.begin(), m_entries.end(), text);
    if (it != m_entries.end()) {
        m_entries.erase(it);
    }
    m_entries.emplace_back(text);
    m_index = -1;
}

bool ConsoleHistory::MatchesPrefix(const vmk::string& entry) const
{
    if (entry.size() < m_prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < m_prefix.size(); ++i) {
        // As unsigned: tolower of a negative char other than EOF is undefined.
        if (tolower(static_cast<unsigned char>(entry[i])) != tolower(static_cast<unsigned char>(m_prefix[i]))) {
            return false;
        }
    }
    return true;
}

void ConsoleHistory::Show(ConsoleInputLine& line, int32_t back) const
{
    line.SetText(m_entries[static_cast<size_t>(Count() - 1 - back)]);
    line.m_cursor = line.GetLength();
    line.m_anchor = -1;
    line.m_selecting = false;
}

void ConsoleHistory::Previous(ConsoleInputLine& line)
{
    if (m_index == -1) {
        m_prefix.assign(line.GetText());
        line.Exchange(m_savedLine);
    }
    if (m_prefix.empty()) {
        if (m_index < Count() - 1) {
            ++m_index;
            Show(line, m_index);
        }
        return;
    }
    for (int32_t i = m_index + 1; i < Count(); ++i) {
        if (MatchesPrefix(m_entries[static_cast<size_t>(Count() - 1 - i)])) {
            m_index = i;
            Show(line, i);
            return;
        }
    }
    if (m_index == -1) {
        // Nothing matched: the typed line comes back.
        line.Exchange(m_savedLine);
    }
}

void ConsoleHistory::Next(ConsoleInputLine& line)
{
    if (m_index == 0) {
        m_index = -1;
        line.Exchange(m_savedLine);
        return;
    }
    if (m_index == -1) {
        return;
    }
    if (m_prefix.empty()) {
        --m_index;
        Show(line, m_index);
        return;
    }
    for (int32_t i = m_index; i >= 1; --i) {
        if (MatchesPrefix(m_entries[static_cast<size_t>(Count() - i)])) {
            m_index = i - 1;
            Show(line, m_index);
            return;
        }
    }
    m_index = -1;
    line.Exchange(m_savedLine);
}

void ConsoleHistory::StopBrowsing(ConsoleInputLine& line)
{
    if (m_index != -1) {
        line.Exchange(m_savedLine);
    }
    m_prefix.clear();
    m_index = -1;
    line.Clear();
}

void ConsoleHistory::Save(int32_t count, const FilePath& folder, const FilePath& fileName) const
{
    if (folder.empty() || count < 1 || fileName.empty()) {
        return;
    }
    if (!folder.Exists() && !CreateDirectories(folder)) {
        return;
    }
    File file(folder.Join(fileName.view()), O_RDWR | O_CREAT | O_TRUNC);
    if (!file.IsOpen()) {
        return;
    }
    const size_t first = m_entries.size() > static_cast<size_t>(count) ? m_entries.size() - static_cast<size_t>(count) : 0;
    vmk::string text;
    for (size_t i = first; i < m_entries.size(); ++i) {
        text.append(m_entries[i]);
        text.push_back('\n');
    }
    file.Write(text.data(), static_cast<uint32_t>(text.size()));
}

void ConsoleHistory::Load(const FilePath& folder, const FilePath& fileName)
{
    if (folder.empty() || fileName.empty()) {
        return;
    }
    File file(folder.Join(fileName.view()), O_RDWR);
    if (!file.IsOpen()) {
        return;
    }
    const int64_t end = std::min(file.GetLength(), MAX_LOAD_BYTES);
    int64_t position = 0;
    while (position >= 0 && position < end) {
        m_entries.push_back(file.ReadLine());
        const int64_t next = file.Tell();
        // A read error or a file cut short under us leaves the position
        // where it was; stop instead of adding empty lines for ever.
        if (next <= position) {
            m_entries.pop_back();
            break;
        }
        position = next;
    }
    m_index = -1;
}

} // namespace zun
