#include "libs/tidemark/quorl3/graphics/PixFont.h"

#include "libs/bytepacking/Packet.h"
#include "libs/image/SpriteSheet.h"
#include "libs/tidemark/quorl3/graphics/GraphicsLog.h"
#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/tidemark/quorl3/graphics/SpriteSheetLoader.h"
#include "libs/tidemark/quorl3/graphics/TextMarkup.h"
#include "libs/tidemark/quorl3/graphics/Trig.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"

#include <algorithm>
#include <bit>
#include <cstdio>

namespace zun::tidemark {

namespace {

vmk::vector<vmk::shared_ptr<Sprite32>> g_fontIconSprites;

using MarkupKind = TextMarkup::Kind;

const Sprite32* FontIcon(uint32_t number)
{
    if (number >= g_fontIconSprites.size()) {
        return nullptr;
    }
    return g_fontIconSprites[number].get();
}

int32_t FontClampToInt(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Pix2D::DrawBitRows for a mask that the clip leaves whole, here so that a
// run of glyphs pays no call and no clip work per glyph; the pixels end the
// same.
[[gnu::always_inline]] inline void FontPutBitRows(uint32_t* pLine, uint64_t stride, const uint32_t* pRows,
                                                  int32_t height, uint32_t text, uint32_t under, bool shadowed)
{
    const auto put = [](uint32_t* pRow, uint64_t bits, uint32_t value) {
        for (; bits != 0; bits &= bits - 1) {
            pRow[uint32_t(std::countr_zero(bits))] = value;
        }
    };
    if (!shadowed) {
        for (int32_t r = 0; r < height; ++r, pLine += stride) {
            put(pLine, pRows[r], text);
        }
        return;
    }
    uint64_t above = 0;
    for (int32_t r = 0; r < height; ++r, pLine += stride) {
        const uint64_t textBits = pRows[r];
        put(pLine, above & ~textBits, under);
        put(pLine, textBits, text);
        above = textBits << 1;
    }
    put(pLine, above, under);
}

} // namespace

void PixFont::SetIconSprites(vmk::vector<vmk::shared_ptr<Sprite32>> icons)
{
    g_fontIconSprites = std::move(icons);
}

const vmk::vector<vmk::shared_ptr<Sprite32>>& PixFont::GetIconSprites()
{
    return g_fontIconSprites;
}

bool PixFont::DecodeMetrics(std::span<const uint8_t> bytes, const char* pName)
{
    const char* pLabel = pName != nullptr ? pName : "font metrics";
    if (bytes.size() != METRICS_SIZE) {
        g_graphicsWarnings.Warn("%s: %zu bytes, not %u", pLabel, bytes.size(), METRICS_SIZE);
        return false;
    }
    if (bytes[0] != METRICS_VERSION) {
        g_graphicsWarnings.Warn("%s: version %u unknown", pLabel, bytes[0]);
        return false;
    }
    if (bytes[1] == 0 && bytes[2] == 0) {
        g_graphicsWarnings.Warn("%s: no line height", pLabel);
        return false;
    }
    m_ascent = bytes[1];
    m_descent = bytes[2];
    m_xHeight = bytes[3];
    for (uint32_t i = 0; i < GLYPH_COUNT; ++i) {
        m_advance[i] = bytes[4 + i];
    }
    return true;
}

bool PixFont::SetGlyphs(const SpriteSheet& sheet, const char* pName)
{
    if (sheet.GetCount() != GLYPH_COUNT) {
        g_graphicsWarnings.Warn("%s: %u glyphs, not %u", pName != nullptr ? pName : "font glyphs", sheet.GetCount(),
                                GLYPH_COUNT);
        return false;
    }
    uint64_t total = 0;
    for (uint32_t i = 0; i < GLYPH_COUNT; ++i) {
        total += uint64_t(sheet.GetFrame(i).m_width) * uint64_t(sheet.GetFrame(i).m_height);
    }
    m_coverage.clear();
    m_coverage.reserve(total);
    m_bitRows.clear();
    for (uint32_t i = 0; i < GLYPH_COUNT; ++i) {
        const SpriteSheetFrame& frame = sheet.GetFrame(i);
        Glyph& glyph = m_glyphs[i];
        glyph.m_xOffset = frame.m_xOffset;
        glyph.m_yOffset = frame.m_yOffset;
        glyph.m_width = frame.m_width;
        glyph.m_height = frame.m_height;
        glyph.m_coverage = static_cast<uint32_t>(m_coverage.size());
        const uint64_t count = uint64_t(frame.m_width) * uint64_t(frame.m_height);
        bool solid = frame.m_width <= Pix2D::BIT_ROW_WIDTH;
        for (uint64_t p = 0; p < count; ++p) {
            const uint8_t index = frame.m_indexes[p];
            const uint8_t coverage = index == 0 ? 0 : (frame.m_alpha.empty() ? 255 : frame.m_alpha[p]);
            solid = solid && (coverage == 0 || coverage == 255);
            m_coverage.push_back(coverage);
        }
        glyph.m_bitRows = -1;
        glyph.m_bitTop = 0;
        glyph.m_bitHeight = 0;
        if (solid && count > 0) {
            glyph.m_bitRows = static_cast<int32_t>(m_bitRows.size());
            const uint8_t* pCoverage = m_coverage.data() + glyph.m_coverage;
            for (int32_t row = 0; row < glyph.m_height; ++row) {
                uint32_t bits = 0;
                for (int32_t column = 0; column < glyph.m_width; ++column) {
                    bits |= pCoverage[row * glyph.m_width + column] != 0 ? 1u << column : 0u;
                }
                m_bitRows.push_back(bits);
            }
            const uint32_t* pRows = m_bitRows.data() + glyph.m_bitRows;
            int32_t first = 0;
            int32_t end = glyph.m_height;
            while (first < end && pRows[first] == 0) {
                ++first;
            }
            while (end > first && pRows[end - 1] == 0) {
                --end;
            }
            glyph.m_bitTop = first;
            glyph.m_bitHeight = end - first;
        }
    }
    m_hasGlyphs = true;
    return true;
}

vmk::shared_ptr<PixFont> PixFont::FromMetrics(std::span<const uint8_t> metrics)
{
    auto font = vmk::make_shared<PixFont>();
    if (!font->DecodeMetrics(metrics)) {
        return {};
    }
    return font;
}

vmk::shared_ptr<PixFont> PixFont::Load(Xr4& sprites, Xr4& metrics, int32_t groupId, int32_t fileId)
{
    vmk::shared_ptr<CheckedPacket> metricsFile;
    if (metrics.GetFile(metricsFile, groupId, fileId) != DataStatus::READY || !metricsFile) {
        return {};
    }
    SpriteSheet sheet;
    if (SpriteSheetLoader::Load(sprites, groupId, fileId, sheet) != DataStatus::READY) {
        return {};
    }
    char name[64];
    snprintf(name, sizeof(name), "font %d/%d", groupId, fileId);
    auto font = vmk::make_shared<PixFont>();
    if (!font->DecodeMetrics(std::span<const uint8_t>(metricsFile->GetData(), metricsFile->GetSize()), name) ||
        !font->SetGlyphs(sheet, name)) {
        return {};
    }
    return font;
}

vmk::shared_ptr<PixFont> PixFont::LoadNamed(Xr4& sprites, Xr4& metrics, std::string_view groupName,
                                            std::string_view fileName)
{
    int32_t spriteGroup = -1;
    int32_t spriteFile = -1;
    int32_t metricsGroup = -1;
    int32_t metricsFile = -1;
    if (SpriteSheetLoader::FindNamed(sprites, groupName, fileName, spriteGroup, spriteFile) != DataStatus::READY ||
        SpriteSheetLoader::FindNamed(metrics, groupName, fileName, metricsGroup, metricsFile) != DataStatus::READY) {
        return {};
    }
    vmk::shared_ptr<CheckedPacket> metricsBytes;
    if (metrics.GetFile(metricsBytes, metricsGroup, metricsFile) != DataStatus::READY || !metricsBytes) {
        return {};
    }
    SpriteSheet sheet;
    if (SpriteSheetLoader::Load(sprites, spriteGroup, spriteFile, sheet) != DataStatus::READY) {
        return {};
    }
    auto font = vmk::make_shared<PixFont>();
    if (!font->DecodeMetrics(std::span<const uint8_t>(metricsBytes->GetData(), metricsBytes->GetSize()), "font") ||
        !font->SetGlyphs(sheet, "font")) {
        return {};
    }
    return font;
}

int32_t PixFont::ItemWidth(uint32_t kind, uint32_t value) const
{
    if (kind == uint32_t(MarkupKind::GLYPH)) {
        return m_advance[value & 0xFF];
    }
    if (kind == uint32_t(MarkupKind::ICON)) {
        const Sprite32* pIcon = FontIcon(value);
        return pIcon != nullptr ? std::max(pIcon->GetFullWidth(), 0) : 0;
    }
    return 0;
}

int32_t PixFont::StringWidth(std::string_view text) const
{
    // Plain characters (ASCII, no tag) are one glyph a byte: their advances
    // add up straight from the table, up to the first byte that is not.
    const size_t length = std::min<size_t>(text.size(), TextMarkup::MAX_TEXT);
    int64_t width = 0;
    size_t plain = 0;
    for (; plain < length; ++plain) {
        const auto byte = static_cast<uint8_t>(text[plain]);
        if (byte >= 0x80 || byte == '<') {
            break;
        }
        width += m_advance[byte];
    }
    if (plain == length) {
        return FontClampToInt(width);
    }
    TextMarkup markup(text, static_cast<uint32_t>(plain));
    for (TextMarkup::Item item = markup.Next(); item.m_kind != MarkupKind::END; item = markup.Next()) {
        width += ItemWidth(uint32_t(item.m_kind), item.m_value);
    }
    return FontClampToInt(width);
}

int64_t PixFont::DrawRun(std::string_view text, uint32_t begin, uint32_t end, int64_t x, int32_t baseline,
                         Style& style, int32_t spaceExtra, int32_t spaceRemainder, Pix2D& target) const
{
    // Nothing in a run changes the target's clip.
    const int32_t clipLeft = target.GetClipLeft();
    const int32_t clipTop = target.GetClipTop();
    const int64_t clipRight = target.GetClipRight();
    const int64_t clipBottom = target.GetClipBottom();
    const auto stride = uint64_t(std::max(target.GetWidth(), 0));
    const auto drawGlyph = [&](uint32_t code, int64_t penX, int64_t dy) __attribute__((always_inline)) {
        const Glyph& glyph = m_glyphs[code & 0xFF];
        const int32_t left = FontClampToInt(penX + glyph.m_xOffset);
        const int32_t top = FontClampToInt(int64_t(baseline) - m_ascent + glyph.m_yOffset + dy);
        if (glyph.m_bitRows >= 0 && style.m_alpha >= 255) {
            // Full and empty pixels only: drawn a row word at a time, the
            // shadow one pixel down and right, under the glyph. Only the
            // rows from the first covered to the last: a blank glyph draws
            // nothing.
            const int32_t bitTop = FontClampToInt(int64_t(top) + glyph.m_bitTop);
            const uint32_t* pRows = m_bitRows.data() + glyph.m_bitRows + glyph.m_bitTop;
            const int32_t extra = style.m_shadow >= 0 ? 1 : 0;
            if (glyph.m_bitHeight <= 0) {
                // A blank glyph.
            } else if (left >= clipLeft && bitTop >= clipTop && int64_t(left) + glyph.m_width + extra <= clipRight &&
                       int64_t(bitTop) + glyph.m_bitHeight + extra <= clipBottom) {
                // The glyph's rows alone count as written.
                uint32_t* const pPixels = target.GetPixelsForRows(bitTop, bitTop + glyph.m_bitHeight + extra);
                FontPutBitRows(pPixels + uint64_t(bitTop) * stride + uint64_t(left), stride, pRows,
                               glyph.m_bitHeight, style.m_colour | 0xFF000000u,
                               uint32_t(style.m_shadow) | 0xFF000000u, extra != 0);
            } else {
                target.DrawBitRows(pRows, glyph.m_width, glyph.m_bitHeight, left, bitTop, style.m_colour,
                                   style.m_shadow);
            }
        } else if (glyph.m_width > 0 && glyph.m_height > 0) {
            const uint8_t* pCoverage = m_coverage.data() + glyph.m_coverage;
            if (style.m_shadow >= 0 && style.m_alpha >= 255) {
                // The shadow one pixel down and right, under the glyph.
                target.DrawCoverageShadowed(pCoverage, glyph.m_width, glyph.m_height, left, top, style.m_colour,
                                            uint32_t(style.m_shadow));
            } else {
                target.DrawCoverage(pCoverage, glyph.m_width, glyph.m_height, left, top, style.m_colour,
                                    style.m_alpha);
            }
        }
        int64_t advance = m_advance[code & 0xFF];
        if (code == ' ') {
            advance += spaceExtra;
            if (spaceRemainder > 0) {
                ++advance;
                --spaceRemainder;
            }
        }
        return advance;
    };
    TextMarkup markup(text.substr(0, end), begin);
    // Plain characters (ASCII, not '<') of a still, opaque text without an
    // underline are read here, a byte a glyph, past the markup reader and
    // the effects; anything else goes through the reader.
    const bool still = style.m_effect == Effect::NONE && style.m_alpha >= 255;
    const char* pText = text.data();
    const uint32_t length = markup.GetLength();
    const int32_t* pSin = style.m_effect != Effect::NONE ? Trig::GetSinTable() : nullptr;
    int32_t index = 0;
    for (;;) {
        if (still && style.m_underline < 0) {
            uint32_t position = markup.GetPosition();
            for (; position < length; ++position) {
                const auto byte = static_cast<uint8_t>(pText[position]);
                if (byte >= 0x80 || byte == '<') {
                    break;
                }
                x += drawGlyph(byte, x, 0);
            }
            markup.SetPosition(position);
        }
        const TextMarkup::Item item = markup.Next();
        if (item.m_kind == MarkupKind::END) {
            break;
        }
        switch (item.m_kind) {
        case MarkupKind::COLOUR:
            style.m_colour = item.m_value;
            continue;
        case MarkupKind::COLOUR_END:
            style.m_colour = style.m_baseColour;
            continue;
        case MarkupKind::SHADOW:
            style.m_shadow = item.m_value;
            continue;
        case MarkupKind::SHADOW_END:
            style.m_shadow = style.m_baseShadow;
            continue;
        case MarkupKind::UNDERLINE:
            style.m_underline = item.m_value;
            continue;
        case MarkupKind::UNDERLINE_END:
            style.m_underline = -1;
            continue;
        case MarkupKind::GLYPH:
        case MarkupKind::ICON:
            break;
        default:
            continue;
        }
        int64_t dx = 0;
        int64_t dy = 0;
        switch (style.m_effect) {
        case Effect::WAVE:
            dy = (int64_t(pSin[(style.m_cycle * 64 + index * 256) & Trig::MASK]) * 2) >> 16;
            break;
        case Effect::WAVE2:
            dx = (int64_t(pSin[(style.m_cycle * 64 + index * 160) & Trig::MASK]) * 3) >> 16;
            dy = (int64_t(pSin[(style.m_cycle * 64 + index * 320 + 512) & Trig::MASK]) * 3) >> 16;
            break;
        case Effect::SHAKE:
            dy = (int64_t(pSin[(style.m_cycle * 256 + index * 400) & Trig::MASK]) * style.m_amount) >> 16;
            break;
        case Effect::NONE:
            break;
        }
        ++index;
        int64_t advance = 0;
        if (item.m_kind == MarkupKind::ICON) {
            advance = ItemWidth(uint32_t(item.m_kind), item.m_value);
            const Sprite32* pIcon = FontIcon(item.m_value);
            if (pIcon != nullptr) {
                const int64_t top = int64_t(baseline) + m_descent - pIcon->GetFullHeight() + dy;
                target.DrawSprite(*pIcon, FontClampToInt(x + dx), FontClampToInt(top));
            }
        } else {
            advance = drawGlyph(item.m_value, x + dx, dy);
        }
        if (style.m_underline >= 0 && advance > 0) {
            target.FillRectAlpha(FontClampToInt(x), FontClampToInt(int64_t(baseline) + 1), FontClampToInt(advance), 1,
                                 uint32_t(style.m_underline), style.m_alpha);
        }
        x += advance;
    }
    return x;
}

void PixFont::DrawLineOfText(std::string_view text, int64_t x, int32_t y, uint32_t colour, int32_t shadow,
                             int32_t alpha, Effect effect, int32_t cycle, int32_t amount, Pix2D& target) const
{
    if (!m_hasGlyphs || text.empty()) {
        return;
    }
    Style style;
    style.m_colour = colour & 0xFFFFFF;
    style.m_baseColour = style.m_colour;
    style.m_shadow = shadow < 0 ? NO_SHADOW : int64_t(uint32_t(shadow) & 0xFFFFFF);
    style.m_baseShadow = style.m_shadow;
    style.m_alpha = alpha;
    style.m_effect = effect;
    style.m_cycle = cycle;
    style.m_amount = std::clamp(amount, 0, 64);
    const uint32_t length = static_cast<uint32_t>(std::min<size_t>(text.size(), TextMarkup::MAX_TEXT));
    // A "<br>" in a one-line text ends nothing: the markup reader skips it.
    DrawRun(text, 0, length, x, y, style, 0, 0, target);
}

void PixFont::DrawString(std::string_view text, int32_t x, int32_t y, uint32_t colour, int32_t shadow,
                         Pix2D& target) const
{
    DrawLineOfText(text, x, y, colour, shadow, 255, Effect::NONE, 0, 0, target);
}

void PixFont::DrawStringCentre(std::string_view text, int32_t x, int32_t y, uint32_t colour, int32_t shadow,
                               Pix2D& target) const
{
    DrawLineOfText(text, int64_t(x) - StringWidth(text) / 2, y, colour, shadow, 255, Effect::NONE, 0, 0, target);
}

void PixFont::DrawStringRight(std::string_view text, int32_t x, int32_t y, uint32_t colour, int32_t shadow,
                              Pix2D& target) const
{
    DrawLineOfText(text, int64_t(x) - StringWidth(text), y, colour, shadow, 255, Effect::NONE, 0, 0, target);
}

void PixFont::DrawStringAlpha(std::string_view text, int32_t x, int32_t y, uint32_t colour, int32_t alpha,
                              Pix2D& target) const
{
    DrawLineOfText(text, x, y, colour, NO_SHADOW, std::clamp(alpha, 0, 255), Effect::NONE, 0, 0, target);
}

void PixFont::DrawStringWave(std::string_view text, int32_t x, int32_t y, uint32_t colour, int32_t shadow,
                             int32_t cycle, Pix2D& target) const
{
    DrawLineOfText(text, x, y, colour, shadow, 255, Effect::WAVE, cycle, 0, target);
}

void PixFont::DrawStringWave2(std::string_view text, int32_t x, int32_t y, uint32_t colour, int32_t shadow,
                              int32_t cycle, Pix2D& target) const
{
    DrawLineOfText(text, x, y, colour, shadow, 255, Effect::WAVE2, cycle, 0, target);
}

void PixFont::DrawStringShake(std::string_view text, int32_t x, int32_t y, uint32_t colour, int32_t shadow,
                              int32_t cycle, int32_t amount, Pix2D& target) const
{
    DrawLineOfText(text, x, y, colour, shadow, 255, Effect::SHAKE, cycle, amount, target);
}

int32_t PixFont::SplitLines(std::string_view text, std::span<const int32_t> widths, vmk::vector<Line>& lines) const
{
    lines.clear();
    if (text.empty()) {
        return 0;
    }
    TextMarkup markup(text);
    Line line;
    int64_t width = 0;
    bool hasBreak = false;
    uint32_t breakBegin = 0;
    uint32_t breakEnd = 0;
    int64_t widthAtBreak = 0;
    auto wrapWidth = [&]() -> int64_t {
        if (widths.empty()) {
            return 0;
        }
        return widths[std::min<uint64_t>(lines.size(), widths.size() - 1)];
    };
    for (;;) {
        const TextMarkup::Item item = markup.Next();
        if (item.m_kind == MarkupKind::END || item.m_kind == MarkupKind::BREAK) {
            line.m_end = item.m_begin;
            line.m_width = FontClampToInt(width);
            line.m_paragraphEnd = true;
            lines.push_back(line);
            if (item.m_kind == MarkupKind::END) {
                break;
            }
            line = Line();
            line.m_begin = item.m_end;
            width = 0;
            hasBreak = false;
            continue;
        }
        const int64_t advance = ItemWidth(uint32_t(item.m_kind), item.m_value);
        if (advance == 0 && item.m_kind != MarkupKind::GLYPH) {
            continue;
        }
        if (item.m_kind == MarkupKind::GLYPH && item.m_value == ' ') {
            hasBreak = true;
            breakBegin = item.m_begin;
            breakEnd = item.m_end;
            widthAtBreak = width;
            width += advance;
            continue;
        }
        const int64_t limit = wrapWidth();
        if (limit > 0 && width + advance > limit && hasBreak) {
            line.m_end = breakBegin;
            line.m_width = FontClampToInt(widthAtBreak);
            line.m_paragraphEnd = false;
            lines.push_back(line);
            line = Line();
            line.m_begin = breakEnd;
            width -= widthAtBreak + m_advance[static_cast<uint8_t>(' ')];
            hasBreak = false;
        }
        width += advance;
    }
    return static_cast<int32_t>(std::min<uint64_t>(lines.size(), INT32_MAX));
}

int32_t PixFont::GetLineCount(std::string_view text, int32_t wrapWidth) const
{
    vmk::vector<Line> lines;
    return SplitLines(text, std::span<const int32_t>(&wrapWidth, 1), lines);
}

int32_t PixFont::GetMaxLineWidth(std::string_view text, int32_t wrapWidth) const
{
    vmk::vector<Line> lines;
    SplitLines(text, std::span<const int32_t>(&wrapWidth, 1), lines);
    int32_t widest = 0;
    for (const Line& line : lines) {
        widest = std::max(widest, line.m_width);
    }
    return widest;
}

int32_t PixFont::DrawStringWrapped(std::string_view text, int32_t x, int32_t y, int32_t width, int32_t height,
                                   uint32_t colour, int32_t shadow, int32_t horizontalAlignment,
                                   int32_t verticalAlignment, int32_t lineHeight, Pix2D& target) const
{
    // Interfaces draw their texts every frame: the lines' list is kept (per
    // thread, the call does not nest) so that a warm draw allocates nothing.
    static thread_local vmk::vector<Line> s_lines;
    vmk::vector<Line>& lines = s_lines;
    lines.clear();
    const int32_t count = SplitLines(text, std::span<const int32_t>(&width, 1), lines);
    if (count == 0) {
        return 0;
    }
    const int64_t step = lineHeight != 0 ? lineHeight : GetLineHeight();
    int64_t top = y;
    if (verticalAlignment == ALIGN_MIDDLE) {
        top = y + (int64_t(height) - step * count) / 2;
    } else if (verticalAlignment == ALIGN_BOTTOM) {
        top = int64_t(y) + height - step * count;
    }
    if (!m_hasGlyphs) {
        return count;
    }
    Style style;
    style.m_colour = colour & 0xFFFFFF;
    style.m_baseColour = style.m_colour;
    style.m_shadow = shadow < 0 ? NO_SHADOW : int64_t(uint32_t(shadow) & 0xFFFFFF);
    style.m_baseShadow = style.m_shadow;
    for (int32_t i = 0; i < count; ++i) {
        const Line& line = lines[i];
        const int64_t baseline = top + step * i + m_ascent;
        int64_t left = x;
        int32_t spaceExtra = 0;
        int32_t spaceRemainder = 0;
        if (horizontalAlignment == ALIGN_CENTRE) {
            left = x + (int64_t(width) - line.m_width) / 2;
        } else if (horizontalAlignment == ALIGN_RIGHT) {
            left = int64_t(x) + width - line.m_width;
        } else if (horizontalAlignment != ALIGN_LEFT && !line.m_paragraphEnd && width > line.m_width) {
            int32_t spaces = 0;
            TextMarkup markup(text.substr(0, line.m_end), line.m_begin);
            for (TextMarkup::Item item = markup.Next(); item.m_kind != MarkupKind::END; item = markup.Next()) {
                spaces += (item.m_kind == MarkupKind::GLYPH && item.m_value == ' ') ? 1 : 0;
            }
            if (spaces > 0) {
                spaceExtra = (width - line.m_width) / spaces;
                spaceRemainder = (width - line.m_width) % spaces;
            }
        }
        // Tags between lines (after a break's space) still apply: each line
        // starts where the previous one's break ended.
        if (baseline < INT32_MIN || baseline > INT32_MAX) {
            continue;
        }
        DrawRun(text, line.m_begin, line.m_end, left, int32_t(baseline), style, spaceExtra, spaceRemainder, target);
    }
    return count;
}

PixFont::Rect PixFont::GetSpanRect(int32_t first, int32_t count, std::string_view text, int32_t centreX,
                                   int32_t baselineY) const
{
    Rect rect;
    if (text.empty()) {
        return rect;
    }
    TextMarkup markup(text);
    int64_t total = 0;
    int64_t before = 0;
    int64_t inside = 0;
    int64_t characters = 0;
    const int64_t firstCharacter = std::max(first, 0);
    const int64_t endCharacter = firstCharacter + std::max(count, 0);
    for (TextMarkup::Item item = markup.Next(); item.m_kind != MarkupKind::END; item = markup.Next()) {
        if (item.m_kind != MarkupKind::GLYPH && item.m_kind != MarkupKind::ICON) {
            continue;
        }
        const int64_t advance = ItemWidth(uint32_t(item.m_kind), item.m_value);
        if (characters < firstCharacter) {
            before += advance;
        } else if (characters < endCharacter) {
            inside += advance;
        }
        total += advance;
        ++characters;
    }
    rect.m_x = FontClampToInt(int64_t(centreX) - total / 2 + before);
    rect.m_y = FontClampToInt(int64_t(baselineY) - m_ascent);
    rect.m_width = FontClampToInt(inside);
    rect.m_height = GetLineHeight();
    return rect;
}

vmk::string PixFont::EscapeTags(std::string_view text)
{
    vmk::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        if (c == '<') {
            escaped += "<lt>";
        } else if (c == '>') {
            escaped += "<gt>";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

} // namespace zun::tidemark
