#include "libs/image/SpriteSheet.h"

#include "libs/image/ImageLog.h"

namespace zun {

namespace {

// Big-endian reads that never pass the end; a failed read latches.
class SheetByteReader {
public:
    explicit SheetByteReader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    uint32_t U8()
    {
        if (!Has(1)) {
            return 0;
        }
        return m_bytes[m_pos++];
    }
    uint32_t U16()
    {
        if (!Has(2)) {
            return 0;
        }
        const uint32_t value = (uint32_t(m_bytes[m_pos]) << 8) | m_bytes[m_pos + 1];
        m_pos += 2;
        return value;
    }
    uint32_t U24()
    {
        if (!Has(3)) {
            return 0;
        }
        const uint32_t value =
            (uint32_t(m_bytes[m_pos]) << 16) | (uint32_t(m_bytes[m_pos + 1]) << 8) | m_bytes[m_pos + 2];
        m_pos += 3;
        return value;
    }
    // The next `count` bytes, or an empty span when fewer remain.
    std::span<const uint8_t> Take(uint64_t count)
    {
        if (!Has(count)) {
            return {};
        }
        std::span<const uint8_t> run = m_bytes.subspan(m_pos, count);
        m_pos += count;
        return run;
    }
    bool Has(uint64_t count)
    {
        if (m_failed || count > m_bytes.size() - m_pos) {
            m_failed = true;
            return false;
        }
        return true;
    }
    bool Failed() const { return m_failed; }
    uint64_t Remaining() const { return m_bytes.size() - m_pos; }

private:
    std::span<const uint8_t> m_bytes;
    uint64_t m_pos = 0;
    bool m_failed = false;
};

} // namespace

void SpriteSheet::Clear()
{
    m_fullWidth = 0;
    m_fullHeight = 0;
    m_paletteCount = 0;
    for (uint32_t& entry : m_palette) {
        entry = 0;
    }
    m_frames.clear();
}

bool SpriteSheet::Decode(std::span<const uint8_t> bytes, const char* pName)
{
    Clear();
    const char* pLabel = pName != nullptr ? pName : "sprite sheet";
    auto refuse = [&](const char* pWhy) {
        g_imageWarnings.Warn("%s: %s", pLabel, pWhy);
        Clear();
        return false;
    };

    SheetByteReader reader(bytes);
    const uint32_t count = reader.U16();
    const uint32_t fullWidth = reader.U16();
    const uint32_t fullHeight = reader.U16();
    const uint32_t paletteCount = reader.U8();
    if (reader.Failed()) {
        return refuse("header cut short");
    }
    if (count == 0 || count > SPRITE_SHEET_MAX_COUNT) {
        return refuse("sprite count out of range");
    }
    if (fullWidth > SPRITE_MAX_SIDE || fullHeight > SPRITE_MAX_SIDE ||
        uint64_t(fullWidth) * fullHeight > SPRITE_MAX_FULL_PIXELS) {
        return refuse("full size out of range");
    }
    // Every sprite has a header of 9 bytes: a count the bytes cannot hold is
    // refused before the frame table is made.
    if (uint64_t(paletteCount) * 3 + uint64_t(count) * 9 > reader.Remaining()) {
        return refuse("cut short");
    }
    for (uint32_t i = 1; i <= paletteCount; ++i) {
        const uint32_t rgb = reader.U24();
        m_palette[i] = rgb != 0 ? rgb : 1;
    }
    m_paletteCount = paletteCount;
    m_fullWidth = static_cast<int32_t>(fullWidth);
    m_fullHeight = static_cast<int32_t>(fullHeight);
    m_frames.resize(count);

    for (uint32_t s = 0; s < count; ++s) {
        SpriteSheetFrame& frame = m_frames[s];
        const uint32_t x = reader.U16();
        const uint32_t y = reader.U16();
        const uint32_t width = reader.U16();
        const uint32_t height = reader.U16();
        const uint32_t flags = reader.U8();
        if (reader.Failed()) {
            return refuse("sprite header cut short");
        }
        if ((flags & ~uint32_t(FLAG_ALPHA)) != 0) {
            return refuse("unknown sprite flags");
        }
        if (uint64_t(x) + width > fullWidth || uint64_t(y) + height > fullHeight) {
            return refuse("sprite outside its full frame");
        }
        const uint64_t pixels = uint64_t(width) * height;
        const std::span<const uint8_t> indexes = reader.Take(pixels);
        if (reader.Failed()) {
            return refuse("pixels cut short");
        }
        for (uint8_t index : indexes) {
            if (index > paletteCount) {
                return refuse("palette index past the palette");
            }
        }
        frame.m_xOffset = static_cast<int32_t>(x);
        frame.m_yOffset = static_cast<int32_t>(y);
        frame.m_width = static_cast<int32_t>(width);
        frame.m_height = static_cast<int32_t>(height);
        frame.m_indexes.assign(indexes.begin(), indexes.end());
        if ((flags & FLAG_ALPHA) != 0) {
            const std::span<const uint8_t> alpha = reader.Take(pixels);
            if (reader.Failed()) {
                return refuse("alpha plane cut short");
            }
            frame.m_alpha.assign(alpha.begin(), alpha.end());
        }
    }
    if (reader.Remaining() != 0) {
        return refuse("bytes after the last sprite");
    }
    return true;
}

} // namespace zun
