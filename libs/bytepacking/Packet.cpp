// The less frequent Packet operations: strings, XTEA and the debug text.

#include "libs/bytepacking/Packet.h"

#include "libs/vmk/SmallString.h"
#include "libs/vmk/StringRoutines.h"

#include <cstdio>

namespace zun {

namespace {

constexpr uint32_t XTEA_DELTA = 0x9E3779B9;
constexpr uint32_t XTEA_CYCLES = 32;

void AppendUtf8(vmk::string& text, uint32_t codePoint)
{
    if (codePoint < 0x80) {
        text.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        text.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        text.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        text.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        text.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

bool IsLetterOrSlash(uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '\\' || c == '/';
}

// The characters that ToString shows as text inside a run.
bool IsPrintable(uint8_t c)
{
    return (c >= '!' && c <= 'Z') || c == '\\' || (c >= 'a' && c <= 'z');
}

} // namespace

// ---------------------------------------------------------------------------
// Strings.

// A byte other than 0 where a string's leading 0 belongs: the fatal form
// skips the string (it reads as empty); a checked packet has failed, as for
// any other read that does not fit its data.
template <PacketReads READS>
bool PacketT<READS>::TakeLeadingZero()
{
    const uint8_t* pFlag = TakeBytes(1);
    if (CHECKED && pFlag == nullptr) {
        return false;
    }
    if (*pFlag != 0) {
        MarkFailed();
        return false;
    }
    return true;
}

template <PacketReads READS>
void PacketT<READS>::PutString(const char* text, uint32_t length, bool leadingZero)
{
    if (leadingZero) {
        m_data[m_pos] = 0;
        ++m_pos;
    }
    // The room asked for is the UTF-8 length, which is never less than what
    // the code-page form needs.
    ZUN_PACKET_WRITE_CHECK(uint64_t(length) + 1 <= m_data.size() - m_pos, "m_pos + len + 1 <= m_data.size()");
    uint8_t* pOut = m_data.data() + m_pos;
    uint32_t position = 0;
    while (position < length) {
        const uint32_t codePoint = Utf8DecodeNextBounded(text, position, length);
        *pOut++ = UnicodeToCp1252(codePoint & 0xFFFF);
    }
    *pOut++ = 0;
    m_pos = static_cast<uint64_t>(pOut - m_data.data());
}

template <PacketReads READS>
void PacketT<READS>::PutCString(const char* bytes, uint32_t length, bool leadingZero)
{
    if (leadingZero) {
        m_data[m_pos] = 0;
        ++m_pos;
    }
    ZUN_PACKET_WRITE_CHECK(uint64_t(length) + 1 <= m_data.size() - m_pos, "m_pos + len + 1 <= m_data.size()");
    if (length > 0) {
        memcpy(m_data.data() + m_pos, bytes, length);
    }
    m_data.data()[m_pos + length] = 0;
    m_pos += uint64_t(length) + 1;
}

template <PacketReads READS>
uint32_t PacketT<READS>::GetString(vmk::string& destination, bool leadingZero)
{
    if (leadingZero && !TakeLeadingZero()) {
        destination.clear();
        return 0;
    }
    const uint64_t remaining = m_data.size() - m_pos;
    const uint8_t* pStart = m_data.data() + m_pos;
    const void* pEnd = remaining > 0 ? memchr(pStart, 0, remaining) : nullptr;
    const uint64_t len = pEnd != nullptr ? uint64_t(static_cast<const uint8_t*>(pEnd) - pStart) : remaining;
    if (len + 1 > remaining) [[unlikely]] {
        // No terminator within the data.
        destination.clear();
        FailCheck("m_pos + len + 1 <= m_data.size()", __LINE__);
        return 0;
    }
    destination.clear();
    uint64_t i = 0;
    while (i < len) {
        // A run of ASCII is the same in UTF-8: appended whole, it costs one
        // size check instead of one per character (names and chat are
        // mostly ASCII).
        uint64_t runEnd = i;
        while (runEnd < len && pStart[runEnd] < 0x80) {
            ++runEnd;
        }
        destination.append(reinterpret_cast<const char*>(pStart + i), runEnd - i);
        if (runEnd == len) {
            break;
        }
        const uint8_t c = pStart[runEnd];
        if (c <= 0x9F) {
            const uint32_t codePoint = Cp1252ToUnicode(c);
            // The bytes that Windows-1252 leaves undefined give nothing.
            if (codePoint != 0xFFFD) {
                AppendUtf8(destination, codePoint);
            }
        } else {
            AppendUtf8(destination, c);
        }
        i = runEnd + 1;
    }
    m_pos += len + 1;
    return static_cast<uint32_t>(len);
}

template <PacketReads READS>
uint32_t PacketT<READS>::GetCString(vmk::string& destination, bool leadingZero)
{
    if (leadingZero && !TakeLeadingZero()) {
        destination.clear();
        return 0;
    }
    const uint64_t remaining = m_data.size() - m_pos;
    const uint8_t* pStart = m_data.data() + m_pos;
    const void* pEnd = remaining > 0 ? memchr(pStart, 0, remaining) : nullptr;
    if (pEnd == nullptr) [[unlikely]] {
        destination.clear();
        FailCheck("m_pos + len + 1 <= m_data.size()", __LINE__);
        return 0;
    }
    const uint64_t len = uint64_t(static_cast<const uint8_t*>(pEnd) - pStart);
    destination.assign(reinterpret_cast<const char*>(pStart), len);
    m_pos += len + 1;
    return static_cast<uint32_t>(len);
}

// ---------------------------------------------------------------------------
// XTEA.

template <PacketReads READS>
void PacketT<READS>::Xtea(const uint32_t (&key)[4], int32_t start, int32_t end, bool encrypt)
{
    const int64_t blocks = (int64_t(end) - int64_t(start)) / 8;
    if (blocks <= 0) {
        return;
    }
    if constexpr (CHECKED) {
        // A range from outside data changes nothing unless it fits whole.
        if (start < 0 || uint64_t(start) + uint64_t(blocks) * 8 > m_data.size()) {
            MarkFailed();
            return;
        }
    } else {
        ZUN_PACKET_WRITE_CHECK(start >= 0, "start >= 0");
    }
    const uint64_t saved = m_pos;
    for (int64_t k = 0; k < blocks; ++k) {
        m_pos = uint64_t(start) + uint64_t(k) * 8;
        uint32_t v0 = Get<uint32_t>();
        uint32_t v1 = Get<uint32_t>();
        if (encrypt) {
            uint32_t sum = 0;
            for (uint32_t cycle = 0; cycle < XTEA_CYCLES; ++cycle) {
                v0 += (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key[sum & 3]);
                sum += XTEA_DELTA;
                v1 += (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key[(sum >> 11) & 3]);
            }
        } else {
            uint32_t sum = XTEA_DELTA * XTEA_CYCLES;
            for (uint32_t cycle = 0; cycle < XTEA_CYCLES; ++cycle) {
                v1 -= (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key[(sum >> 11) & 3]);
                sum -= XTEA_DELTA;
                v0 -= (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key[sum & 3]);
            }
        }
        m_pos -= 8;
        Put<uint32_t>(v0);
        Put<uint32_t>(v1);
    }
    m_pos = saved;
}

// ---------------------------------------------------------------------------
// Debug text.

template <PacketReads READS>
vmk::string PacketT<READS>::ToString(uint64_t first, uint64_t end) const
{
    const uint64_t size = m_data.size();
    if (size == 0) {
        return "{ Packet : empty }";
    }
    if (end > size) {
        end = size;
    }
    const uint8_t* pData = m_data.data();
    vmk::SmallString<64> header;
    header.AppendFormat("{ Packet: pos=%llu/%llu:", static_cast<unsigned long long>(m_pos),
                        static_cast<unsigned long long>(size));
    vmk::string text(header.view());
    uint64_t i = first;
    while (i < end) {
        text.push_back(i == m_pos ? '^' : ' ');
        const uint8_t c = pData[i];
        if (IsLetterOrSlash(c) && i + 2 < end && IsPrintable(pData[i + 1]) && IsPrintable(pData[i + 2])) {
            text.push_back(static_cast<char>(c));
            ++i;
            while (i < end && IsPrintable(pData[i])) {
                if (i == m_pos) {
                    text.push_back('^');
                }
                text.push_back(static_cast<char>(pData[i]));
                ++i;
            }
        } else {
            char hex[3];
            snprintf(hex, sizeof(hex), "%02X", c);
            text.append(hex, 2);
            ++i;
        }
    }
    text.push_back(end == m_pos ? '^' : ' ');
    text.push_back('}');
    return text;
}

template class PacketT<PacketReads::Fatal>;
template class PacketT<PacketReads::Checked>;

} // namespace zun
