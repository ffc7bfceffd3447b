#pragma once
// The world-list reply: a 4-byte length (not used), a 2-byte entry count and
// the entries back to back (id u16, flags i32, host and activity as
// NUL-terminated Windows-1252 texts, location u8, players i16), big-endian
// (docs/world-list.md). Outside data: every read is checked against the
// body, the count is bounded by the bytes before anything is allocated, and
// a reply is taken whole or not at all.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "projects/etclient/titlescreen/WorldEntry.h"

#include <cstddef>
#include <cstdint>

namespace zun {

class WorldListParser {
public:
    using Entries = vmk::vector<vmk::unique_ptr<WorldEntry>>;
    static constexpr size_t HEADER_BYTES = 6;
    // The smallest entry: two empty texts.
    static constexpr size_t MIN_ENTRY_BYTES = 11;
    // A larger body is not a world list; the fetch refuses it while it
    // downloads.
    static constexpr size_t MAX_BODY_BYTES = 1u << 20;
    // Longest text kept; a longer host or activity makes the reply
    // malformed (no world list carries one).
    static constexpr size_t MAX_TEXT_BYTES = 1024;

    // Fills `out` with the reply's entries (listIndex from 0) and returns
    // true; on a malformed reply returns false and leaves `out` empty.
    static bool Parse(const uint8_t* pData, size_t size, Entries& out);
};

} // namespace zun
