#pragma once
// The parser's cursor over the lines of one configuration document. Lines
// are the maximal runs of bytes without CR or LF; empty runs are dropped.
// Bytes are taken as they are (no code-page conversion).
//
// The reader walks the document where it lies: no line is copied until an
// entry is made of it, so a document of many short lines costs no more
// memory than what the caller keeps of it. The text must outlive the
// reader.

#include "libs/tidemark/quorl3/javapal/ConfigEntry.h"
#include "libs/vmk/Containers.h"

#include <cstdint>
#include <string_view>

namespace zun::tidemark {

class ConfigLineReader {
public:
    explicit ConfigLineReader(std::string_view text) : m_text(text) {}

    // The next key=value line of the current section, skipping blank lines
    // and comments ('#' or '/' first); the empty entry at a section header or
    // at the end. Text before the first '=' is the key, after it the value,
    // both trimmed; a line without '=' is a key with an empty value.
    ConfigEntry NextEntry();
    // The same walk as NextEntry with the key and value as views into the
    // text, copying nothing; false where NextEntry gives the empty entry.
    bool NextKeyValue(std::string_view& key, std::string_view& value);
    // The next section header ("[name]", trimmed, brackets kept) with the
    // cursor after it; empty, with the cursor at the end, when none is left.
    vmk::string NextSection();

    // Counts the document's lines (a walk over the whole text).
    uint64_t GetLineCount() const;
    // The index of the next line.
    int64_t GetCursor() const { return m_cursor; }

private:
    // The line that starts at or after `position` (line breaks skipped), with
    // `position` moved past it; false at the end of the text.
    bool ReadLine(size_t& position, std::string_view& line) const;
    // The next entry's trimmed line, key and value; false at a section
    // header or the end.
    bool NextFields(std::string_view& line, std::string_view& key, std::string_view& value);

    std::string_view m_text;
    // Where the next line starts (before any line breaks), and its index.
    size_t m_position = 0;
    int64_t m_cursor = 0;
};

} // namespace zun::tidemark
