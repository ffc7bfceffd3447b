#include "platform/coretext/fontmanager/FontManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Weverything"
#elif defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#endif
#include <stb/stb_truetype.h>
#if defined(__clang__)
#pragma clang diagnostic pop
#elif defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace zun::platform {

namespace {

struct RegisteredFont {
    size_t m_hash = 0;
    vmk::string m_postScriptName;
    vmk::vector<uint8_t> m_bytes;
    stbtt_fontinfo m_info{};
    bool m_usable = false;
};

std::mutex g_fontMutex;
// Fonts stay where they are once registered: their infos point into their
// bytes.
vmk::vector<std::unique_ptr<RegisteredFont>> g_registeredFonts;

constexpr double FALLBACK_EM_PER_CHARACTER = 0.6;

bool IsFontFile(const uint8_t* pData, size_t size)
{
    static const uint8_t OPEN_TYPE[4] = {'O', 'T', 'T', 'O'};
    static const uint8_t TRUE_TYPE[4] = {0, 1, 0, 0};
    // A table directory: the tag, a table count and three more 16-bit words.
    return size >= 12 && (memcmp(pData, OPEN_TYPE, 4) == 0 || memcmp(pData, TRUE_TYPE, 4) == 0);
}

uint32_t ReadBig(const uint8_t* p, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        value = value << 8 | p[i];
    }
    return value;
}

// The font reader trusts the table directory: every table record, and
// every table it names, must lie inside the file before the reader sees it.
bool HasSoundTableDirectory(const uint8_t* pData, size_t size)
{
    const uint64_t tables = ReadBig(pData + 4, 2);
    if (12 + tables * 16 > size) {
        return false;
    }
    for (uint64_t i = 0; i < tables; ++i) {
        const uint8_t* pRecord = pData + 12 + i * 16;
        if (uint64_t(ReadBig(pRecord + 8, 4)) + ReadBig(pRecord + 12, 4) > size) {
            return false;
        }
    }
    return tables > 0;
}

vmk::string ReadPostScriptName(const stbtt_fontinfo& info)
{
    static const int32_t POSTSCRIPT_NAME_ID = 6;
    // Macintosh Roman first, then Windows Unicode (UTF-16 big-endian, kept
    // as its ASCII characters: PostScript names are ASCII).
    int length = 0;
    const char* pName = stbtt_GetFontNameString(&info, &length, STBTT_PLATFORM_ID_MAC, STBTT_MAC_EID_ROMAN,
                                                STBTT_MAC_LANG_ENGLISH, POSTSCRIPT_NAME_ID);
    if (pName != nullptr && length > 0) {
        return vmk::string(pName, static_cast<size_t>(length));
    }
    pName = stbtt_GetFontNameString(&info, &length, STBTT_PLATFORM_ID_MICROSOFT, STBTT_MS_EID_UNICODE_BMP,
                                    STBTT_MS_LANG_ENGLISH, POSTSCRIPT_NAME_ID);
    vmk::string name;
    for (int i = 1; pName != nullptr && i < length; i += 2) {
        name.push_back(pName[i]);
    }
    return name;
}

// Under g_fontMutex.
const RegisteredFont* FindFont(std::string_view name)
{
    const RegisteredFont* pFirst = nullptr;
    for (const std::unique_ptr<RegisteredFont>& font : g_registeredFonts) {
        if (!font->m_usable) {
            continue;
        }
        if (font->m_postScriptName == name) {
            return font.get();
        }
        if (pFirst == nullptr) {
            pFirst = font.get();
        }
    }
    return pFirst;
}

// Next code point of UTF-8 text; a broken sequence reads as U+FFFD and
// moves one byte.
int32_t NextCodePoint(std::string_view text, size_t& index)
{
    const auto lead = static_cast<uint8_t>(text[index]);
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || index + length > text.size()) {
        ++index;
        return 0xFFFD;
    }
    int32_t codePoint = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<uint8_t>(text[index + i]);
        if ((next & 0xC0) != 0x80) {
            ++index;
            return 0xFFFD;
        }
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    index += length;
    return codePoint;
}

size_t CountCodePoints(std::string_view text)
{
    size_t count = 0;
    for (size_t index = 0; index < text.size(); ++count) {
        NextCodePoint(text, index);
    }
    return count;
}

} // namespace

bool FontManager::RegisterFontForProcess(const uint8_t* pData, size_t size, PlatformError& error)
{
    if (pData == nullptr || !IsFontFile(pData, size)) {
        error = PlatformError(ERROR_DOMAIN, ERROR_INVALID_FONT);
        error.SetUserInfo(PlatformError::LOCALIZED_DESCRIPTION_KEY, "The file is not a valid font file.");
        return false;
    }
    const size_t hash = std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(pData), size));
    std::lock_guard<std::mutex> lock(g_fontMutex);
    for (const std::unique_ptr<RegisteredFont>& registered : g_registeredFonts) {
        if (registered->m_hash == hash) {
            error = PlatformError(ERROR_DOMAIN, ERROR_ALREADY_REGISTERED);
            error.SetUserInfo(PlatformError::LOCALIZED_DESCRIPTION_KEY, "The font is already registered.");
            return false;
        }
    }
    auto font = std::make_unique<RegisteredFont>();
    font->m_hash = hash;
    font->m_bytes.assign(pData, pData + size);
    font->m_usable =
        HasSoundTableDirectory(pData, size) && stbtt_InitFont(&font->m_info, font->m_bytes.data(), 0) != 0;
    if (font->m_usable) {
        font->m_postScriptName = ReadPostScriptName(font->m_info);
    }
    g_registeredFonts.push_back(std::move(font));
    return true;
}

uint32_t FontManager::GetRegisteredFontCount()
{
    std::lock_guard<std::mutex> lock(g_fontMutex);
    return static_cast<uint32_t>(g_registeredFonts.size());
}

vmk::vector<vmk::string> FontManager::GetRegisteredFontNames()
{
    std::lock_guard<std::mutex> lock(g_fontMutex);
    vmk::vector<vmk::string> names;
    for (const std::unique_ptr<RegisteredFont>& font : g_registeredFonts) {
        names.push_back(font->m_postScriptName);
    }
    return names;
}

double FontManager::MeasureTextWidth(std::string_view fontName, double pointSize, std::string_view text)
{
    std::lock_guard<std::mutex> lock(g_fontMutex);
    const RegisteredFont* pFont = FindFont(fontName);
    if (pFont == nullptr) {
        return static_cast<double>(CountCodePoints(text)) * pointSize * FALLBACK_EM_PER_CHARACTER;
    }
    const double scale = stbtt_ScaleForMappingEmToPixels(&pFont->m_info, static_cast<float>(pointSize));
    int64_t units = 0;
    int32_t previous = 0;
    for (size_t index = 0; index < text.size();) {
        const int32_t codePoint = NextCodePoint(text, index);
        const int glyph = stbtt_FindGlyphIndex(&pFont->m_info, codePoint);
        int advance = 0;
        int leftBearing = 0;
        stbtt_GetGlyphHMetrics(&pFont->m_info, glyph, &advance, &leftBearing);
        if (previous != 0) {
            units += stbtt_GetGlyphKernAdvance(&pFont->m_info, previous, glyph);
        }
        units += advance;
        previous = glyph;
    }
    return static_cast<double>(units) * scale;
}

void FontManager::GetLineMetrics(std::string_view fontName, double pointSize, double& ascent, double& descent)
{
    std::lock_guard<std::mutex> lock(g_fontMutex);
    const RegisteredFont* pFont = FindFont(fontName);
    if (pFont == nullptr) {
        ascent = pointSize * 0.8;
        descent = pointSize * 0.2;
        return;
    }
    int fontAscent = 0;
    int fontDescent = 0;
    int lineGap = 0;
    stbtt_GetFontVMetrics(&pFont->m_info, &fontAscent, &fontDescent, &lineGap);
    const double scale = stbtt_ScaleForMappingEmToPixels(&pFont->m_info, static_cast<float>(pointSize));
    ascent = fontAscent * scale;
    descent = -fontDescent * scale;
}

bool FontManager::DrawText(std::string_view fontName, double pointSize, std::string_view text, double x,
                           double baselineY, uint8_t* pMask, int32_t width, int32_t height)
{
    std::lock_guard<std::mutex> lock(g_fontMutex);
    const RegisteredFont* pFont = FindFont(fontName);
    if (pFont == nullptr || pMask == nullptr || width <= 0 || height <= 0) {
        return false;
    }
    const float scale = stbtt_ScaleForMappingEmToPixels(&pFont->m_info, static_cast<float>(pointSize));
    double penX = x;
    int32_t previous = 0;
    vmk::vector<uint8_t> glyphMask;
    for (size_t index = 0; index < text.size();) {
        const int32_t codePoint = NextCodePoint(text, index);
        const int glyph = stbtt_FindGlyphIndex(&pFont->m_info, codePoint);
        if (previous != 0) {
            penX += stbtt_GetGlyphKernAdvance(&pFont->m_info, previous, glyph) * scale;
        }
        int x0 = 0;
        int y0 = 0;
        int x1 = 0;
        int y1 = 0;
        const auto originX = static_cast<int32_t>(std::floor(penX));
        const float shiftX = static_cast<float>(penX - originX);
        const auto originY = static_cast<int32_t>(std::floor(baselineY));
        stbtt_GetGlyphBitmapBoxSubpixel(&pFont->m_info, glyph, scale, scale, shiftX, 0.0f, &x0, &y0, &x1, &y1);
        const int32_t glyphWidth = x1 - x0;
        const int32_t glyphHeight = y1 - y0;
        if (glyphWidth > 0 && glyphHeight > 0) {
            glyphMask.assign(static_cast<size_t>(glyphWidth) * static_cast<size_t>(glyphHeight), 0);
            stbtt_MakeGlyphBitmapSubpixel(&pFont->m_info, glyphMask.data(), glyphWidth, glyphHeight, glyphWidth, scale,
                                          scale, shiftX, 0.0f, glyph);
            for (int32_t row = 0; row < glyphHeight; ++row) {
                const int32_t targetY = originY + y0 + row;
                if (targetY < 0 || targetY >= height) {
                    continue;
                }
                for (int32_t column = 0; column < glyphWidth; ++column) {
                    const int32_t targetX = originX + x0 + column;
                    if (targetX < 0 || targetX >= width) {
                        continue;
                    }
                    uint8_t& cell = pMask[static_cast<size_t>(targetY) * static_cast<size_t>(width) +
                                          static_cast<size_t>(targetX)];
                    cell = std::max(cell, glyphMask[static_cast<size_t>(row) * static_cast<size_t>(glyphWidth) +
                                                    static_cast<size_t>(column)]);
                }
            }
        }
        int advance = 0;
        int leftBearing = 0;
        stbtt_GetGlyphHMetrics(&pFont->m_info, glyph, &advance, &leftBearing);
        penX += advance * scale;
        previous = glyph;
    }
    return true;
}

void FontManager::Reset()
{
    std::lock_guard<std::mutex> lock(g_fontMutex);
    g_registeredFonts.clear();
}

} // namespace zun::platform
