#pragma once
// The parser's cursor over the lines of one configuration document. Lines
// are the maximal runs of bytes without CR or LF; empty runs are dropped.
// Bytes are taken as they are (no code-page conversion).

#include "libs/tidemark/quorl3/javapal/ConfigEntry.h"
#include "libs/vmk/Array.h"
#include "libs/vmk/Containers.h"

#include <cstdint>
#include <string_view>

namespace zun::tidemark {

class ConfigLineReader {
public:
    explicit ConfigLineReader(std::string_view text);

    // The next key=value line of the current section, skipping blank lines
    // and comments ('#' or '/' first); the empty entry at a section header or
    // at the end. Text before the first '=' is the key, after it the value,
    // both trimmed; a line without '=' is a key with an empty value.
    ConfigEntry NextEntry();
    // The next section header ("[name]", trimmed, brackets kept) with the
    // cursor after it; empty, with the cursor at the end, when none is left.
    vmk::string NextSection();

    uint64_t GetLineCount() const { return m_lines.size(); }
    int64_t GetCursor() const { return m_cursor; }

private:
    vmk::Array<vmk::string> m_lines;
    int64_t m_cursor = 0;
};

} // namespace zun::tidemark
