#include "libs/tidemark/quorl3/client/names/PlayerName.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace zun::tidemark {

namespace {

constexpr bool IsSeparator(uint32_t c)
{
    return c == 0x20 || c == 0x2D || c == 0x5F || c == 0xA0;
}

// The key byte of an allowed code point, '_' for a separator, or 0 for a
// refused one.
constexpr char NormaliseCharacter(uint32_t c)
{
    if (IsSeparator(c)) {
        return '_';
    }
    if (c == '#' || c == '[' || c == ']' || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
        return static_cast<char>(c);
    }
    if (c >= 'A' && c <= 'Z') {
        return static_cast<char>(c - 'A' + 'a');
    }
    if ((c >= 0xC0 && c <= 0xC4) || (c >= 0xE0 && c <= 0xE4)) {
        return 'a';
    }
    if (c == 0xC7 || c == 0xE7) {
        return 'c';
    }
    if ((c >= 0xC8 && c <= 0xCB) || (c >= 0xE8 && c <= 0xEB)) {
        return 'e';
    }
    // The grave forms U+00CC and U+00EC are not name characters.
    if ((c >= 0xCD && c <= 0xCF) || (c >= 0xED && c <= 0xEF)) {
        return 'i';
    }
    if (c == 0xD1 || c == 0xF1) {
        return 'n';
    }
    if ((c >= 0xD2 && c <= 0xD6) || (c >= 0xF2 && c <= 0xF6)) {
        return 'o';
    }
    if ((c >= 0xD9 && c <= 0xDC) || (c >= 0xF9 && c <= 0xFC)) {
        return 'u';
    }
    if (c == 0xDF) {
        return 'b';
    }
    if (c == 0xFF || c == 0x178) {
        return 'y';
    }
    return 0;
}

// What a byte of the text is to the key, read per byte: a key byte (a
// letter, digit, '#', '[' or ']' of ASCII, every one of them above
// LAST_SPECIAL_BYTE), or a separator, a refused character, or a byte to decode
// (NUL, and the first byte of a sequence or a stray continuation byte).
constexpr char REFUSED_BYTE = 0;
constexpr char DECODED_BYTE = 1;
constexpr char SEPARATOR_BYTE = 2;
constexpr char LAST_SPECIAL_BYTE = SEPARATOR_BYTE;

struct ByteKeyTable {
    char m_key[256];
};

constexpr char ByteKey(uint32_t c)
{
    const char mapped = NormaliseCharacter(c);
    return mapped == '_' ? SEPARATOR_BYTE : mapped;
}

constexpr ByteKeyTable MakeByteKeyTable()
{
    ByteKeyTable table{};
    table.m_key[0] = DECODED_BYTE;
    for (uint32_t c = 1; c < 0x80; ++c) {
        table.m_key[c] = ByteKey(c);
    }
    for (uint32_t c = 0x80; c < 0x100; ++c) {
        table.m_key[c] = DECODED_BYTE;
    }
    return table;
}

constexpr ByteKeyTable BYTE_KEYS = MakeByteKeyTable();

static_assert(BYTE_KEYS.m_key[uint8_t('#')] > LAST_SPECIAL_BYTE && BYTE_KEYS.m_key[uint8_t('0')] > LAST_SPECIAL_BYTE);

} // namespace

PlayerName::PlayerName(const vmk::string& displayName, int32_t nameMode) : m_displayName(displayName)
{
    SetKey(nameMode);
}

PlayerName::PlayerName(vmk::string&& displayName, int32_t nameMode) : m_displayName(std::move(displayName))
{
    displayName.clear();
    SetKey(nameMode);
}

PlayerName::PlayerName(std::string_view displayName, int32_t nameMode) : m_displayName(displayName)
{
    SetKey(nameMode);
}

void PlayerName::SetKey(int32_t nameMode)
{
    m_keySize = static_cast<uint8_t>(NormaliseInto(m_displayName, nameMode, m_key));
}

vmk::string PlayerName::Normalise(std::string_view text, int32_t nameMode)
{
    char key[LONG_KEY_LIMIT + 1];
    const size_t size = NormaliseInto(text, nameMode, key);
    return vmk::string(key, size);
}

size_t PlayerName::NormaliseInto(std::string_view text, int32_t nameMode, char* key)
{
    if (text.size() > UINT32_MAX) {
        return 0;
    }
    const size_t limit = nameMode == LONG_NAME_MODE ? LONG_KEY_LIMIT : KEY_LIMIT;
    // One pass over the code points, as Utf8DecodeNextBounded reads them: up
    // to three bytes a sequence, continuation bytes not validated. The text
    // ends at a NUL byte (only the text before an embedded NUL counts), at a
    // sequence cut by that end, or at a code point of 0. Separators before
    // the first other code point and after the last are dropped; those
    // between are kept, each one '_', once another code point follows.
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const size_t length = text.size();
    // Separators are written as they come once the key has begun, and
    // `keySize` ends after the last code point that is no separator, so those
    // at the end fall away. Writing stops one byte past the limit: a key that
    // reaches it is refused.
    size_t written = 0;
    size_t keySize = 0;
    // Whether a refused character came: separators after it are inside the
    // key even when no key byte came before them.
    bool refusedSeen = false;
    size_t position = 0;
    while (position < length) {
        // The common case first: a run of ASCII key bytes, copied through the
        // table until another byte or one byte past the limit.
        const size_t runStart = position;
        const size_t runEnd = std::min(length, position + (limit + 1 - written));
        const size_t offset = written - runStart; // unsigned: wraps back on adding
        while (position < runEnd) {
            const char mapped = BYTE_KEYS.m_key[bytes[position]];
            if (mapped <= LAST_SPECIAL_BYTE) {
                break;
            }
            key[position + offset] = mapped;
            ++position;
        }
        if (position != runStart) {
            written += position - runStart;
            keySize = written;
            if (position == length) {
                break;
            }
        }
        // Then one code point of another kind, or a key byte past the limit.
        const uint8_t lead = bytes[position];
        char mapped = BYTE_KEYS.m_key[lead];
        if (mapped == DECODED_BYTE) {
            uint32_t c;
            if (lead >= 0xE0) {
                if (length - position < 3 || bytes[position + 1] == 0 || bytes[position + 2] == 0) {
                    break;
                }
                c = (lead & 0x0Fu) << 12 | (bytes[position + 1] & 0x3Fu) << 6 | (bytes[position + 2] & 0x3Fu);
                position += 3;
            } else if (lead >= 0xC0) {
                if (length - position < 2 || bytes[position + 1] == 0) {
                    break;
                }
                c = (lead & 0x1Fu) << 6 | (bytes[position + 1] & 0x3Fu);
                position += 2;
            } else {
                // NUL, or a stray continuation byte read as its low seven bits.
                c = lead & 0x7Fu;
                position += 1;
            }
            if (c == 0) {
                break;
            }
            mapped = ByteKey(c);
        } else {
            position += 1;
        }
        if (mapped == SEPARATOR_BYTE) {
            if ((written != 0 || refusedSeen) && written <= limit) {
                key[written++] = '_';
            }
            continue;
        }
        if (mapped == REFUSED_BYTE) {
            refusedSeen = true;
        } else {
            if (written > limit) {
                return 0;
            }
            key[written++] = mapped;
        }
        keySize = written;
    }
    return keySize > limit ? 0 : keySize;
}

int PlayerName::Compare(const PlayerName& a, const PlayerName& b)
{
    const bool aEmpty = !a.IsValid();
    const bool bEmpty = !b.IsValid();
    if (aEmpty || bEmpty) {
        return aEmpty == bEmpty ? 0 : (aEmpty ? 1 : -1);
    }
    // The view compares its chars as unsigned through char_traits.
    return a.GetNormalisedName().compare(b.GetNormalisedName());
}

vmk::string DisplayableName(std::string_view text)
{
    if (text.empty() || text.front() == '#') {
        return {};
    }
    return vmk::string(text);
}

} // namespace zun::tidemark
