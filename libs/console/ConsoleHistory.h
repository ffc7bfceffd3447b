#pragma once
// The console's command history: the submitted lines, oldest first, the
// browsing through them with the up and down keys (optionally only through
// lines that start with what was typed), and the history file that keeps
// the newest lines between runs. The console adds only the masked form of a
// line that carries a secret, so neither memory nor the file holds one.

#include "libs/console/ConsoleInputLine.h"
#include "libs/hal/file/FilePath.h"
#include "libs/vmk/Containers.h"

#include <cstdint>
#include <string_view>

namespace zun {

class ConsoleHistory {
public:
    // A history file larger than this is read only up to it: the file is
    // ours and holds a few short lines, so anything bigger is damage.
    static constexpr int64_t MAX_LOAD_BYTES = 1048576;

    // Appends the text as the newest entry, removing an equal older one;
    // ends browsing.
    void Add(std::string_view text);
    // The up key: the next older entry (that starts with the typed prefix,
    // ignoring case) replaces the line, which is set aside while browsing.
    void Previous(ConsoleInputLine& line);
    // The down key: the next newer matching entry, or the typed line back.
    void Next(ConsoleInputLine& line);
    // Called after a submission cleared `line`: ends browsing and drops the
    // line that was set aside.
    void StopBrowsing(ConsoleInputLine& line);

    // Writes the newest `count` entries, oldest first, one per line,
    // creating the folder when missing. Silent on every failure.
    void Save(int32_t count, const FilePath& folder, const FilePath& fileName) const;
    // Appends the file's lines as they are (CR, LF or CR LF end a line).
    // A missing or unreadable file adds nothing.
    void Load(const FilePath& folder, const FilePath& fileName);

    const vmk::vector<vmk::string>& GetEntries() const { return m_entries; }
    int32_t GetIndex() const { return m_index; }

private:
    bool MatchesPrefix(const vmk::string& entry) const;
    // Shows entry number `back` (0 = newest) on the line.
    void Show(ConsoleInputLine& line, int32_t back) const;
    int32_t Count() const { return static_cast<int32_t>(m_entries.size()); }

    ConsoleInputLine m_savedLine;
    vmk::string m_prefix;
    vmk::vector<vmk::string> m_entries;
    // -1 when not browsing; else the entry shown, counted back from the
    // newest.
    int32_t m_index = -1;
};

} // namespace zun
