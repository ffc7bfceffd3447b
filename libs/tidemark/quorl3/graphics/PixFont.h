#pragma once
// A bitmap font of the ported client: 256 glyphs, one per Windows-1252 code,
// from a sprite sheet in the sprites archive, and the font's metrics file
// (ascent, descent, x-height and every glyph's advance) in the font-metrics
// archive; both formats are in docs/bitmap-font.md. A font made from its
// metrics alone measures text but draws nothing.
//
// Texts are UTF-8 with the markup of TextMarkup. Text is drawn on a
// baseline: a glyph's cell (the sheet's full frame) starts `ascent` rows
// above it. The line height is ascent + descent; GetHeight is the ascent,
// the height of the text above its baseline.
//
// Shadow colours: -1 draws no shadow; any other value (0 is black) draws the
// glyph in that colour one pixel down and to the right first. Text drawn
// with an opacity (DrawStringAlpha) has no shadow.
//
// Fonts belong to the logic thread, as do the fonts' icon sprites.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace zun {
class SpriteSheet;
}

namespace zun::tidemark {

class Pix2D;
class Sprite32;
class Xr4;

class PixFont {
public:
    static constexpr uint32_t GLYPH_COUNT = 256;
    static constexpr uint8_t METRICS_VERSION = 1;
    // Version, ascent, descent, x-height and 256 advances.
    static constexpr uint32_t METRICS_SIZE = 4 + GLYPH_COUNT;

    // Horizontal alignments of DrawStringWrapped; any other value justifies.
    static constexpr int32_t ALIGN_LEFT = 0;
    static constexpr int32_t ALIGN_CENTRE = 1;
    static constexpr int32_t ALIGN_RIGHT = 2;
    static constexpr int32_t ALIGN_JUSTIFY = 3;
    // Vertical alignments; any other value is the top.
    static constexpr int32_t ALIGN_TOP = 0;
    static constexpr int32_t ALIGN_MIDDLE = 1;
    static constexpr int32_t ALIGN_BOTTOM = 2;

    static constexpr int32_t NO_SHADOW = -1;

    // One line of a split text: the bytes [m_begin, m_end) of the text, its
    // width in pixels, and whether a break or the end of the text ends it
    // (such lines are not justified).
    struct Line {
        uint32_t m_begin = 0;
        uint32_t m_end = 0;
        int32_t m_width = 0;
        bool m_paragraphEnd = true;
    };

    struct Rect {
        int32_t m_x = 0;
        int32_t m_y = 0;
        int32_t m_width = 0;
        int32_t m_height = 0;
    };

    PixFont() = default;

    // The font whose glyph sheet is file (group, file) of the sprites archive
    // and whose metrics are the same file of the metrics archive; empty
    // unless both are there and valid.
    static vmk::shared_ptr<PixFont> Load(Xr4& sprites, Xr4& metrics, int32_t groupId, int32_t fileId);
    static vmk::shared_ptr<PixFont> LoadNamed(Xr4& sprites, Xr4& metrics, std::string_view groupName,
                                              std::string_view fileName);
    // A font that only measures; empty when the bytes are not a metrics file.
    static vmk::shared_ptr<PixFont> FromMetrics(std::span<const uint8_t> metrics);

    // False, with the font unchanged, when the bytes are not a metrics file.
    bool DecodeMetrics(std::span<const uint8_t> bytes, const char* pName = nullptr);
    // Takes the glyphs of a sheet of exactly 256 sprites; false otherwise.
    bool SetGlyphs(const SpriteSheet& sheet, const char* pName = nullptr);

    bool CanDraw() const { return m_hasGlyphs; }
    int32_t GetHeight() const { return m_ascent; }
    int32_t GetLineHeight() const { return m_ascent + m_descent; }
    int32_t GetAscent() const { return m_ascent; }
    int32_t GetDescent() const { return m_descent; }
    int32_t GetXHeight() const { return m_xHeight; }
    int32_t GetAdvance(uint8_t code) const { return m_advance[code]; }

    // Pixels from the first glyph's pen position to past the last one;
    // markup takes no room ("<lt>" is one glyph, an icon its width).
    int32_t StringWidth(std::string_view text) const;

    void DrawString(std::string_view text, int32_t x, int32_t y, uint32_t colour, int32_t shadow,
                    Pix2D& target) const;
    // Centred on x; right-aligned to end at x.
    void DrawStringCentre(std::string_view text, int32_t x, int32_t y, uint32_t colour, int32_t shadow,
                          Pix2D& target) const;
    void DrawStringRight(std::string_view text, int32_t x, int32_t y, uint32_t colour, int32_t shadow,
                         Pix2D& target) const;
    void DrawStringAlpha(std::string_view text, int32_t x, int32_t y, uint32_t colour, int32_t alpha,
                         Pix2D& target) const;
    // Animated texts; `cycle` is the client's frame counter. Wave moves each
    // glyph up and down, Wave2 also sideways, Shake up and down by `amount`
    // (0 to 64) pixels at most.
    void DrawStringWave(std::string_view text, int32_t x, int32_t y, uint32_t colour, int32_t shadow,
                        int32_t cycle, Pix2D& target) const;
    void DrawStringWave2(std::string_view text, int32_t x, int32_t y, uint32_t colour, int32_t shadow,
                         int32_t cycle, Pix2D& target) const;
    void DrawStringShake(std::string_view text, int32_t x, int32_t y, uint32_t colour, int32_t shadow,
                         int32_t cycle, int32_t amount, Pix2D& target) const;
    // Wraps the text into the box (wrap width = box width) and draws it with
    // the alignments; `lineHeight` 0 takes the font's. Returns the number of
    // lines; an empty text draws nothing and gives 0.
    int32_t DrawStringWrapped(std::string_view text, int32_t x, int32_t y, int32_t width, int32_t height,
                              uint32_t colour, int32_t shadow, int32_t horizontalAlignment,
                              int32_t verticalAlignment, int32_t lineHeight, Pix2D& target) const;

    // Splits at "<br>" and, where wrap widths are given (line i takes
    // widths[i], the last one for the rest; a width <= 0 does not wrap), at
    // the last space that keeps the line within its width. A word wider than
    // the width stays whole on a line of its own. Returns the line count; an
    // empty text has none.
    int32_t SplitLines(std::string_view text, std::span<const int32_t> widths, vmk::vector<Line>& lines) const;
    int32_t GetLineCount(std::string_view text, int32_t wrapWidth) const;
    int32_t GetMaxLineWidth(std::string_view text, int32_t wrapWidth) const;
    // The rectangle of `count` characters from character `first` of a line
    // drawn centred on centreX with its baseline at baselineY; characters are
    // glyphs and icons, markup is not counted. The span is clamped to the
    // text; an empty text gives an empty rectangle.
    Rect GetSpanRect(int32_t first, int32_t count, std::string_view text, int32_t centreX, int32_t baselineY) const;

    // A copy in which every "<" is "<lt>" and every ">" is "<gt>": player
    // text that must show as written.
    static vmk::string EscapeTags(std::string_view text);

    // The icons of "<img=N>", shared by every font.
    static void SetIconSprites(vmk::vector<vmk::shared_ptr<Sprite32>> icons);
    static const vmk::vector<vmk::shared_ptr<Sprite32>>& GetIconSprites();

private:
    struct Glyph {
        int32_t m_xOffset = 0;
        int32_t m_yOffset = 0;
        int32_t m_width = 0;
        int32_t m_height = 0;
        uint32_t m_coverage = 0; // first byte in m_coverage
        // A mask of full and empty pixels only, at most 32 wide, also as
        // one word a row (bit c: column c covered), from this word of
        // m_bitRows; -1 for any other.
        int32_t m_bitRows = -1;
        // The rows of that mask from its first to its last covered one
        // (none for a blank glyph): the rows above and below draw nothing,
        // neither text nor shadow.
        int32_t m_bitTop = 0;
        int32_t m_bitHeight = 0;
    };

    enum class Effect : uint8_t { NONE, WAVE, WAVE2, SHAKE };

    struct Style {
        uint32_t m_colour = 0;
        int64_t m_shadow = NO_SHADOW;
        int64_t m_underline = -1;
        uint32_t m_baseColour = 0;
        int64_t m_baseShadow = NO_SHADOW;
        int32_t m_alpha = 255;
        Effect m_effect = Effect::NONE;
        int32_t m_cycle = 0;
        int32_t m_amount = 0;
    };

    int32_t ItemWidth(uint32_t kind, uint32_t value) const;
    // Draws the bytes [begin, end) of the text from pen position x; each
    // space widens by `spaceExtra` and the first `spaceRemainder` spaces by
    // one more. Returns the pen position after it.
    int64_t DrawRun(std::string_view text, uint32_t begin, uint32_t end, int64_t x, int32_t baseline, Style& style,
                    int32_t spaceExtra, int32_t spaceRemainder, Pix2D& target) const;
    void DrawLineOfText(std::string_view text, int64_t x, int32_t y, uint32_t colour, int32_t shadow, int32_t alpha,
                        Effect effect, int32_t cycle, int32_t amount, Pix2D& target) const;

    int32_t m_ascent = 0;
    int32_t m_descent = 0;
    int32_t m_xHeight = 0;
    int32_t m_advance[GLYPH_COUNT] = {};
    bool m_hasGlyphs = false;
    Glyph m_glyphs[GLYPH_COUNT] = {};
    vmk::vector<uint8_t> m_coverage;
    vmk::vector<uint32_t> m_bitRows;
};

} // namespace zun::tidemark
