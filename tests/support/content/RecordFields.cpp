#include "tests/support/content/RecordFields.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace zun::testcontent {

namespace {

// Windows-1252's characters at 0x80 to 0x9F; 0: no character.
constexpr uint32_t CP1252_HIGH[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

[[noreturn]] void OutOfRange(const char* what, int64_t value)
{
    throw std::out_of_range(std::string(what) + ": " + std::to_string(value));
}

uint8_t Cp1252ByteOf(uint32_t codePoint)
{
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
        return uint8_t(codePoint);
    }
    for (uint32_t i = 0; i < 32; ++i) {
        if (CP1252_HIGH[i] != 0 && CP1252_HIGH[i] == codePoint) {
            return uint8_t(0x80 + i);
        }
    }
    OutOfRange("no Windows-1252 byte for code point", codePoint);
}

} // namespace

void AppendBig24(Bytes& out, uint32_t value)
{
    if (value > 0xFFFFFF) {
        OutOfRange("24-bit value", value);
    }
    out.push_back(uint8_t(value >> 16));
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

void AppendSmart(Bytes& out, uint32_t value)
{
    if (value < 0x80) {
        out.push_back(uint8_t(value));
    } else if (value < 0x8000) {
        AppendBig16(out, value + 0x8000);
    } else {
        OutOfRange("smart", value);
    }
}

void AppendSignedSmart(Bytes& out, int32_t value)
{
    if (value >= -64 && value < 64) {
        out.push_back(uint8_t(value + 64));
    } else if (value >= -16384 && value < 16384) {
        AppendBig16(out, uint32_t(value + 0xC000));
    } else {
        OutOfRange("signed smart", value);
    }
}

void AppendBigSmart(Bytes& out, int32_t value)
{
    if (value == -1) {
        AppendBig16(out, 0x7FFF);
    } else if (value >= 0 && value < 0x7FFF) {
        AppendBig16(out, uint32_t(value));
    } else if (value >= 0x7FFF) {
        AppendBig32(out, uint32_t(value) | 0x80000000u);
    } else {
        OutOfRange("big smart", value);
    }
}

Bytes Cp1252Of(std::string_view utf8)
{
    Bytes out;
    for (size_t i = 0; i < utf8.size();) {
        const uint8_t lead = uint8_t(utf8[i]);
        uint32_t codePoint = 0;
        size_t length = 1;
        if (lead < 0x80) {
            codePoint = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            codePoint = lead & 0x1Fu;
            length = 2;
        } else if ((lead & 0xF0) == 0xE0) {
            codePoint = lead & 0x0Fu;
            length = 3;
        } else {
            OutOfRange("UTF-8 lead byte", lead);
        }
        if (i + length > utf8.size()) {
            OutOfRange("UTF-8 sequence cut at byte", int64_t(i));
        }
        for (size_t k = 1; k < length; ++k) {
            codePoint = (codePoint << 6) | (uint8_t(utf8[i + k]) & 0x3Fu);
        }
        if (codePoint == 0) {
            OutOfRange("NUL inside a record string at byte", int64_t(i));
        }
        out.push_back(Cp1252ByteOf(codePoint));
        i += length;
    }
    return out;
}

void AppendString(Bytes& out, std::string_view utf8, bool leadingZero)
{
    if (leadingZero) {
        out.push_back(0);
    }
    AppendBytes(out, Cp1252Of(utf8));
    out.push_back(0);
}

uint32_t PackCoord(int32_t level, int32_t x, int32_t z)
{
    if (level == -1) {
        return 0xFFFFFFFFu;
    }
    if (level < 0 || level > 3 || x < 0 || x > 0x3FFF || z < 0 || z > 0x3FFF) {
        OutOfRange("tile coordinate with level", level);
    }
    return (uint32_t(level) << 28) | (uint32_t(x) << 14) | uint32_t(z);
}

void AppendId16(Bytes& out, int32_t id)
{
    if (id == -1) {
        AppendBig16(out, 0xFFFF);
    } else if (id >= 0 && id < 0xFFFF) {
        AppendBig16(out, uint32_t(id));
    } else {
        OutOfRange("id16", id);
    }
}

std::vector<ParamEntry> DescendingParamEntries(int32_t count)
{
    std::vector<ParamEntry> entries(size_t(std::max(count, 0)));
    for (int32_t i = 0; i < count; ++i) {
        ParamEntry& entry = entries[size_t(i)];
        if (i % 5 == 4) {
            entry.kind = 1;
            entry.key = uint32_t(count - i + 3);
            entry.text = "t" + std::to_string(i);
        } else {
            entry.key = uint32_t(count - i);
            entry.intValue = i;
        }
    }
    return entries;
}

void AppendParamTable(Bytes& out, const std::vector<ParamEntry>& entries)
{
    if (entries.size() > 255) {
        throw std::out_of_range("parameter table of " + std::to_string(entries.size()));
    }
    out.push_back(uint8_t(entries.size()));
    for (const ParamEntry& entry : entries) {
        out.push_back(entry.kind);
        AppendBig24(out, entry.key);
        if (entry.kind == 1) {
            AppendString(out, entry.text, false);
        } else {
            AppendBig32(out, uint32_t(entry.intValue));
        }
    }
}

} // namespace zun::testcontent
