#pragma once
// The console's table of commands whose arguments must not be shown: each
// entry keeps its first few arguments visible and hides the rest. The
// console masks every submitted line with it; the masked copy is what it
// echoes and what it may keep in the command history and its file.

#include "libs/vmk/Containers.h"

#include <cstdint>
#include <string_view>

namespace zun {

class SensitiveCommandTable {
public:
    static constexpr const char* SEPARATORS = " \t";

    // Adds the entry of `name`, or replaces its count. Names compare byte
    // for byte (case-sensitive).
    void Add(std::string_view name, int32_t visibleArguments);
    // The visible-argument count of `name`, or -1 when it is not in the table.
    int32_t Find(std::string_view name) const;
    bool IsEmpty() const { return m_entries.empty(); }

    // Copies `line` into `out` and, when the line's command (the text before
    // its first space or tab) is in the table, replaces every character
    // other than space and tab after its visible arguments by one '*'. Each
    // space or tab ends a word, so two in a row make an empty argument. A
    // line is masked whatever its length.
    //
    // Returns true when anything was masked: the typed line then holds a
    // secret, and the caller echoes, stores in the history and writes to the
    // history file only `out` (or nothing), never `line`.
    bool MaskSensitiveArguments(vmk::string& out, std::string_view line) const;

    // The separator after the visible arguments of a line whose command is
    // in the table, as MaskSensitiveArguments finds it; npos when nothing
    // follows them or the command is not in the table.
    size_t FindHiddenStart(std::string_view line) const;
    // Copies `line` into `out` with every character from `position` on,
    // other than space and tab, replaced by one '*' (the bytes of one UTF-8
    // sequence by one star). True when anything was replaced.
    static bool MaskFrom(vmk::string& out, std::string_view line, size_t position);

private:
    struct Entry {
        vmk::string m_name;
        int32_t m_visibleArguments;
    };

    // Sorted by name, byte-wise, shorter first on a common prefix.
    vmk::vector<Entry> m_entries;
};

} // namespace zun
