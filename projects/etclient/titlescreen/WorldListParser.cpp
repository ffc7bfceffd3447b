#include "projects/etclient/titlescreen/WorldListParser.h"

#include "libs/vmk/StringRoutines.h"

#include <algorithm>

#include <cstring>

namespace zun {

namespace {

class WorldListReader {
public:
    WorldListReader(const uint8_t* pData, size_t size) : m_pData(pData), m_size(size) {}

    bool Fits(size_t bytes) const { return bytes <= m_size - m_at; }
    size_t Remaining() const { return m_size - m_at; }
    void Skip(size_t bytes) { m_at += bytes; }
    uint32_t Unsigned(size_t bytes)
    {
        uint32_t value = 0;
        for (size_t i = 0; i < bytes; ++i) {
            value = (value << 8) | m_pData[m_at + i];
        }
        m_at += bytes;
        return value;
    }
    // A NUL-terminated Windows-1252 text as UTF-8; false when the NUL is not
    // inside the body or the text is longer than the cap.
    bool Text(vmk::string& out)
    {
        const uint8_t* pStart = m_pData + m_at;
        const size_t window = std::min(Remaining(), WorldListParser::MAX_TEXT_BYTES + 1);
        const void* pEnd = window > 0 ? std::memchr(pStart, 0, window) : nullptr;
        if (pEnd == nullptr) {
            return false;
        }
        const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(pEnd) - pStart);
        out.clear();
        out.reserve(length);
        for (size_t i = 0; i < length; ++i) {
            AppendUtf8(out, Cp1252ToUnicode(pStart[i]));
        }
        m_at += length + 1;
        return true;
    }

private:
    static void AppendUtf8(vmk::string& out, uint32_t c)
    {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }

    const uint8_t* m_pData;
    size_t m_size;
    size_t m_at = 0;
};

} // namespace

bool WorldListParser::Parse(const uint8_t* pData, size_t size, Entries& out)
{
    out.clear();
    if (pData == nullptr || size < HEADER_BYTES || size > MAX_BODY_BYTES) {
        return false;
    }
    WorldListReader reader(pData, size);
    reader.Skip(4);
    const size_t count = reader.Unsigned(2);
    // Every entry takes at least MIN_ENTRY_BYTES: a count the body cannot
    // hold is refused before anything is allocated.
    if (count > reader.Remaining() / MIN_ENTRY_BYTES) {
        return false;
    }
    Entries entries;
    entries.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        auto pEntry = vmk::make_unique<WorldEntry>();
        if (!reader.Fits(6)) {
            return false;
        }
        pEntry->id = static_cast<int32_t>(reader.Unsigned(2));
        pEntry->flags = static_cast<int32_t>(reader.Unsigned(4));
        if (!reader.Text(pEntry->host) || !reader.Text(pEntry->activity) || !reader.Fits(3)) {
            return false;
        }
        pEntry->location = static_cast<int32_t>(reader.Unsigned(1));
        pEntry->players = static_cast<int16_t>(static_cast<uint16_t>(reader.Unsigned(2)));
        pEntry->listIndex = static_cast<int32_t>(i);
        entries.push_back(std::move(pEntry));
    }
    out = std::move(entries);
    return true;
}

} // namespace zun
