#pragma once
// Reads the markup of the bitmap fonts' texts: UTF-8 characters (mapped to
// the font's Windows-1252 glyphs, '?' for characters the code page lacks and
// for bytes that are not UTF-8) and the tags
//   <col=RRGGBB> </col>    text colour, back to the caller's colour
//   <shad=RRGGBB> </shad>  shadow colour, back to the caller's shadow
//   <u=RRGGBB> </u>        underline in that colour, and off
//   <br>                   line break
//   <lt> <gt>              the glyphs '<' and '>'
//   <img=N>                icon N of the fonts' icon sprites
// Colours are 1 to 6 hexadecimal digits, icon numbers 1 to 6 decimal ones.
// Texts come from content, servers and players: a tag that is unknown or
// malformed, and a '<' without a closing '>' (with the rest of the text),
// is skipped (a '<' followed by another '<' before any '>' is dropped
// alone); nothing in a text can make reading fail.

#include <cstdint>
#include <string_view>

namespace zun::tidemark {

class TextMarkup {
public:
    enum class Kind : uint8_t {
        END,
        GLYPH,
        COLOUR,
        COLOUR_END,
        SHADOW,
        SHADOW_END,
        UNDERLINE,
        UNDERLINE_END,
        BREAK,
        ICON,
    };

    struct Item {
        Kind m_kind = Kind::END;
        // GLYPH: the Windows-1252 code; COLOUR, SHADOW, UNDERLINE: 0xRRGGBB;
        // ICON: the icon number.
        uint32_t m_value = 0;
        // Bytes of the text from `m_begin` to `m_end` make the item.
        uint32_t m_begin = 0;
        uint32_t m_end = 0;
    };

    // Texts longer than this are read only up to it.
    static constexpr uint32_t MAX_TEXT = 1u << 24;

    explicit TextMarkup(std::string_view text, uint32_t position = 0);

    // The next item, or END. A plain character (ASCII, not '<'), the bulk
    // of every text, is read here; the rest out of line.
    Item Next()
    {
        if (m_position < m_length) {
            const auto byte = static_cast<uint8_t>(m_pText[m_position]);
            if (byte < 0x80 && byte != '<') {
                Item item;
                item.m_kind = Kind::GLYPH;
                item.m_value = byte;
                item.m_begin = m_position;
                item.m_end = ++m_position;
                return item;
            }
        }
        return NextMarked();
    }
    uint32_t GetPosition() const { return m_position; }
    void SetPosition(uint32_t position) { m_position = position; }
    uint32_t GetLength() const { return m_length; }

    // The Windows-1252 byte of the UTF-8 character at `position`, advancing
    // past it; '?' (one byte consumed) for a byte that starts no valid
    // sequence.
    static uint8_t DecodeCharacter(const char* pText, uint32_t length, uint32_t& position);

private:
    Item NextMarked();
    bool ReadTag(uint32_t bodyBegin, uint32_t bodyEnd, Item& item) const;

    const char* m_pText;
    uint32_t m_length;
    uint32_t m_position;
};

} // namespace zun::tidemark
