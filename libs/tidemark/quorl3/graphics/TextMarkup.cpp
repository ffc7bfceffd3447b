#include "libs/tidemark/quorl3/graphics/TextMarkup.h"

#include "libs/vmk/StringRoutines.h"

#include <algorithm>

namespace zun::tidemark {

namespace {

bool MarkupParseNumber(std::string_view digits, uint32_t base, uint32_t maxDigits, uint32_t& value)
{
    if (digits.empty() || digits.size() > maxDigits) {
        return false;
    }
    value = 0;
    for (char c : digits) {
        uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = uint32_t(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = uint32_t(c - 'a' + 10);
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = uint32_t(c - 'A' + 10);
        } else {
            return false;
        }
        value = value * base + digit;
    }
    return true;
}

} // namespace

TextMarkup::TextMarkup(std::string_view text, uint32_t position)
    : m_pText(text.data())
    , m_length(static_cast<uint32_t>(std::min<size_t>(text.size(), MAX_TEXT)))
    , m_position(std::min(position, m_length))
{
}

uint8_t TextMarkup::DecodeCharacter(const char* pText, uint32_t length, uint32_t& position)
{
    const auto* pBytes = reinterpret_cast<const uint8_t*>(pText);
    const uint8_t lead = pBytes[position];
    if (lead < 0x80) {
        ++position;
        return lead;
    }
    uint32_t count = 0;
    uint32_t codePoint = 0;
    if ((lead & 0xE0) == 0xC0) {
        count = 1;
        codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        count = 2;
        codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        count = 3;
        codePoint = lead & 0x07;
    } else {
        ++position;
        return '?';
    }
    if (count > length - position - 1) {
        ++position;
        return '?';
    }
    for (uint32_t i = 1; i <= count; ++i) {
        const uint8_t next = pBytes[position + i];
        if ((next & 0xC0) != 0x80) {
            ++position;
            return '?';
        }
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    position += count + 1;
    // Overlong forms and surrogates are not characters.
    static constexpr uint32_t MINIMUM[4] = {0, 0x80, 0x800, 0x10000};
    if (codePoint < MINIMUM[count] || (codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF) {
        return '?';
    }
    return UnicodeToCp1252(codePoint);
}

bool TextMarkup::ReadTag(uint32_t bodyBegin, uint32_t bodyEnd, Item& item) const
{
    const std::string_view body(m_pText + bodyBegin, bodyEnd - bodyBegin);
    struct Plain {
        std::string_view name;
        Kind kind;
        uint32_t value;
    };
    static constexpr Plain PLAIN[] = {
        {"/col", Kind::COLOUR_END, 0},  {"/shad", Kind::SHADOW_END, 0}, {"/u", Kind::UNDERLINE_END, 0},
        {"br", Kind::BREAK, 0},         {"lt", Kind::GLYPH, '<'},        {"gt", Kind::GLYPH, '>'},
    };
    for (const Plain& plain : PLAIN) {
        if (body == plain.name) {
            item.m_kind = plain.kind;
            item.m_value = plain.value;
            return true;
        }
    }
    struct Valued {
        std::string_view prefix;
        Kind kind;
        uint32_t base;
        uint32_t digits;
    };
    static constexpr Valued VALUED[] = {
        {"col=", Kind::COLOUR, 16, 6},
        {"shad=", Kind::SHADOW, 16, 6},
        {"u=", Kind::UNDERLINE, 16, 6},
        {"img=", Kind::ICON, 10, 6},
    };
    for (const Valued& valued : VALUED) {
        if (body.starts_with(valued.prefix)) {
            uint32_t value = 0;
            if (!MarkupParseNumber(body.substr(valued.prefix.size()), valued.base, valued.digits, value)) {
                return false;
            }
            item.m_kind = valued.kind;
            item.m_value = value;
            return true;
        }
    }
    return false;
}

TextMarkup::Item TextMarkup::NextMarked()
{
    Item item;
    while (m_position < m_length) {
        item.m_begin = m_position;
        if (m_pText[m_position] != '<') {
            item.m_kind = Kind::GLYPH;
            item.m_value = DecodeCharacter(m_pText, m_length, m_position);
            item.m_end = m_position;
            return item;
        }
        // Every search stops at the next '<', so a text is read in one pass
        // whatever its brackets.
        uint32_t close = m_position + 1;
        while (close < m_length && m_pText[close] != '>' && m_pText[close] != '<') {
            ++close;
        }
        if (close >= m_length) {
            // Never closed: the rest of the text is the broken tag.
            m_position = m_length;
            break;
        }
        if (m_pText[close] == '<') {
            // Another '<' first: this one alone is dropped.
            ++m_position;
            continue;
        }
        const uint32_t bodyBegin = m_position + 1;
        m_position = close + 1;
        if (ReadTag(bodyBegin, close, item)) {
            item.m_end = m_position;
            return item;
        }
    }
    item.m_kind = Kind::END;
    item.m_begin = m_length;
    item.m_end = m_length;
    return item;
}

} // namespace zun::tidemark
