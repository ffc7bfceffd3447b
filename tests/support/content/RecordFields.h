#pragma once
// The field encodings of configuration record streams, for the record
// writers of tests, benchmarks and fuzz seeds. Written from the format's
// definition, apart from the client's packet reader. Multi-byte values are
// big-endian. A value an encoding cannot carry is a mistake of the test
// that asks: std::out_of_range (raw bytes write malformed fields).

#include "tests/support/content/ContentBytes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zun::testcontent {

void AppendBig24(Bytes& out, uint32_t value);
// 0 to 127 in one byte; 128 to 32767 in two, plus 0x8000.
void AppendSmart(Bytes& out, uint32_t value);
// -64 to 63 in one byte, plus 64; -16384 to 16383 in two, plus 0xC000.
void AppendSignedSmart(Bytes& out, int32_t value);
// -1 as 0x7FFF; 0 to 32766 in two bytes; 32767 to 2^31 - 1 in four with the
// top bit set (32767 cannot take two bytes: that pattern reads as -1).
void AppendBigSmart(Bytes& out, int32_t value);
// The text in the single-byte code page (Windows-1252), from UTF-8, then
// its NUL; with `leadingZero` a 0 byte comes first. Characters the code
// page lacks, and a NUL inside the text, are out of range.
void AppendString(Bytes& out, std::string_view utf8, bool leadingZero);
Bytes Cp1252Of(std::string_view utf8);
// A tile coordinate's packed form: level in bits 28-29, x in bits 14-27,
// z in bits 0-13; level -1 (no coordinate) packs as 0xFFFFFFFF.
uint32_t PackCoord(int32_t level, int32_t x, int32_t z);
// An id16: an unsigned 16-bit value in which -1 is 0xFFFF.
void AppendId16(Bytes& out, int32_t id);

// One entry of a parameter table: kind 1 carries a text, any other kind an
// int32.
struct ParamEntry {
    uint8_t kind = 0;
    uint32_t key = 0;           // 24-bit
    int32_t intValue = 0;       // kinds other than 1
    std::string text;           // kind 1: UTF-8
};
// A parameter table without its opcode: the count byte (at most 255
// entries), then each entry's kind, 24-bit id and value.
void AppendParamTable(Bytes& out, const std::vector<ParamEntry>& entries);
// `count` entries whose keys come in descending order, the worst order for
// a table kept sorted as it is filled: the integer i under key count - i,
// except that every fifth (i % 5 == 4) is the text "t<i>" under the key of
// the entry three before it (an earlier key met again, as the other kind).
std::vector<ParamEntry> DescendingParamEntries(int32_t count);

} // namespace zun::testcontent
