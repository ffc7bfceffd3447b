#include "libs/tidemark/quorl3/graphics/Sprite32.h"

#include "libs/image/SpriteSheet.h"
#include "libs/tidemark/quorl3/graphics/GraphicsLog.h"
#include "libs/tidemark/quorl3/graphics/IndexedSprite.h"
#include "libs/tidemark/quorl3/graphics/SpriteSheetLoader.h"

#include <algorithm>
#include <cstring>

namespace zun::tidemark {

namespace {

bool SpriteSizeAllowed(int64_t width, int64_t height)
{
    if (width > Sprite32::MAX_SIDE || height > Sprite32::MAX_SIDE ||
        uint64_t(width) * uint64_t(height) > Sprite32::MAX_PIXELS) {
        g_graphicsWarnings.Warn("sprite of %lld x %lld refused", static_cast<long long>(width),
                                static_cast<long long>(height));
        return false;
    }
    return true;
}

// One palette sprite's pixels as ARGB into `pOut` (width x height).
void ExpandIndexes(uint32_t* pOut, const uint8_t* pIndexes, const uint8_t* pAlpha, const uint32_t* pPalette,
                   uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t index = pIndexes[i];
        if (index == 0) {
            pOut[i] = 0;
        } else if (pAlpha == nullptr) {
            pOut[i] = pPalette[index];
        } else {
            pOut[i] = pAlpha[i] == 0 ? 0 : (uint32_t(pAlpha[i]) << 24) | pPalette[index];
        }
    }
}

} // namespace

Sprite32::Sprite32(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0 || !SpriteSizeAllowed(width, height)) {
        return;
    }
    m_width = width;
    m_height = height;
    m_fullWidth = width;
    m_fullHeight = height;
    m_pixels = MakeSharedPixels(GetPixelCount());
}

Sprite32::Sprite32(const Sprite32& other)
    : m_width(other.m_width)
    , m_height(other.m_height)
    , m_xOffset(other.m_xOffset)
    , m_yOffset(other.m_yOffset)
    , m_fullWidth(other.m_fullWidth)
    , m_fullHeight(other.m_fullHeight)
{
    if (other.m_pixels) {
        m_pixels = vmk::make_shared<PixelArray>(*other.m_pixels);
    }
}

Sprite32& Sprite32::operator=(const Sprite32& other)
{
    if (this != &other) {
        Sprite32 copy(other);
        *this = std::move(copy);
    }
    return *this;
}

vmk::shared_ptr<Sprite32> Sprite32::Copy() const
{
    return vmk::make_shared<Sprite32>(*this);
}

vmk::shared_ptr<Sprite32> Sprite32::FromSheet(const SpriteSheet& sheet, uint32_t index)
{
    if (index >= sheet.GetCount()) {
        return {};
    }
    const SpriteSheetFrame& frame = sheet.GetFrame(index);
    auto sprite = vmk::make_shared<Sprite32>(frame.m_width, frame.m_height);
    sprite->m_xOffset = frame.m_xOffset;
    sprite->m_yOffset = frame.m_yOffset;
    sprite->m_fullWidth = sheet.GetFullWidth();
    sprite->m_fullHeight = sheet.GetFullHeight();
    if (sprite->GetPixels() != nullptr) {
        ExpandIndexes(sprite->GetPixels(), frame.m_indexes.data(), frame.m_alpha.empty() ? nullptr : frame.m_alpha.data(),
                      sheet.GetPalette(), sprite->GetPixelCount());
    }
    return sprite;
}

vmk::shared_ptr<Sprite32> Sprite32::FromIndexed(const IndexedSprite& source)
{
    auto sprite = vmk::make_shared<Sprite32>(source.GetWidth(), source.GetHeight());
    sprite->m_xOffset = source.GetXOffset();
    sprite->m_yOffset = source.GetYOffset();
    sprite->m_fullWidth = source.GetFullWidth();
    sprite->m_fullHeight = source.GetFullHeight();
    if (sprite->GetPixels() != nullptr) {
        ExpandIndexes(sprite->GetPixels(), source.GetIndexes(), source.GetAlpha(), source.GetPalette(),
                      sprite->GetPixelCount());
    }
    return sprite;
}

vmk::shared_ptr<Sprite32> Sprite32::Load(Xr4& archive, int32_t groupId, int32_t fileId)
{
    SpriteSheet sheet;
    if (SpriteSheetLoader::Load(archive, groupId, fileId, sheet) != DataStatus::READY) {
        return {};
    }
    return FromSheet(sheet, 0);
}

vmk::vector<vmk::shared_ptr<Sprite32>> Sprite32::LoadSet(Xr4& archive, int32_t groupId, int32_t fileId)
{
    vmk::vector<vmk::shared_ptr<Sprite32>> sprites;
    SpriteSheet sheet;
    if (SpriteSheetLoader::Load(archive, groupId, fileId, sheet) != DataStatus::READY) {
        return sprites;
    }
    sprites.reserve(sheet.GetCount());
    for (uint32_t i = 0; i < sheet.GetCount(); ++i) {
        sprites.push_back(FromSheet(sheet, i));
    }
    return sprites;
}

vmk::shared_ptr<Sprite32> Sprite32::LoadByName(Xr4& archive, std::string_view fileName, std::string_view groupName)
{
    int32_t groupId = -1;
    int32_t fileId = -1;
    if (SpriteSheetLoader::FindNamed(archive, groupName, fileName, groupId, fileId) != DataStatus::READY) {
        return {};
    }
    return Load(archive, groupId, fileId);
}

vmk::vector<vmk::shared_ptr<Sprite32>> Sprite32::LoadSetByName(Xr4& archive, std::string_view fileName,
                                                               std::string_view groupName)
{
    int32_t groupId = -1;
    int32_t fileId = -1;
    if (SpriteSheetLoader::FindNamed(archive, groupName, fileName, groupId, fileId) != DataStatus::READY) {
        return {};
    }
    return LoadSet(archive, groupId, fileId);
}

void Sprite32::FlipHorizontal()
{
    uint32_t* pPixels = GetPixels();
    if (pPixels != nullptr) {
        for (int32_t row = 0; row < m_height; ++row) {
            uint32_t* pRow = pPixels + uint64_t(row) * m_width;
            std::reverse(pRow, pRow + m_width);
        }
    }
    m_xOffset = m_fullWidth - m_width - m_xOffset;
}

void Sprite32::FlipVertical()
{
    uint32_t* pPixels = GetPixels();
    if (pPixels != nullptr) {
        for (int32_t top = 0, bottom = m_height - 1; top < bottom; ++top, --bottom) {
            std::swap_ranges(pPixels + uint64_t(top) * m_width, pPixels + uint64_t(top + 1) * m_width,
                             pPixels + uint64_t(bottom) * m_width);
        }
    }
    m_yOffset = m_fullHeight - m_height - m_yOffset;
}

void Sprite32::Expand(int32_t n)
{
    if (n <= 0) {
        return;
    }
    const int64_t width = int64_t(m_width) + 2 * int64_t(n);
    const int64_t height = int64_t(m_height) + 2 * int64_t(n);
    if (!SpriteSizeAllowed(width, height)) {
        return;
    }
    SharedPixels pixels = MakeSharedPixels(uint64_t(width) * uint64_t(height));
    const uint32_t* pOld = GetPixels();
    if (pOld != nullptr) {
        for (int32_t row = 0; row < m_height; ++row) {
            memcpy(pixels->data() + uint64_t(row + n) * width + n, pOld + uint64_t(row) * m_width,
                   uint64_t(m_width) * 4);
        }
    }
    m_pixels = std::move(pixels);
    m_width = static_cast<int32_t>(width);
    m_height = static_cast<int32_t>(height);
    m_fullWidth = static_cast<int32_t>(std::min<int64_t>(int64_t(m_fullWidth) + 2 * int64_t(n), INT32_MAX));
    m_fullHeight = static_cast<int32_t>(std::min<int64_t>(int64_t(m_fullHeight) + 2 * int64_t(n), INT32_MAX));
}

void Sprite32::AddOutline(uint32_t colour)
{
    if (GetPixels() == nullptr) {
        return;
    }
    const Sprite32 before(*this);
    const uint32_t* pOld = before.GetPixels();
    uint32_t* pNew = GetPixels();
    for (int32_t row = 0; row < m_height; ++row) {
        for (int32_t column = 0; column < m_width; ++column) {
            const uint64_t i = uint64_t(row) * m_width + column;
            if (pOld[i] != 0) {
                continue;
            }
            if ((column > 0 && pOld[i - 1] != 0) || (column + 1 < m_width && pOld[i + 1] != 0) ||
                (row > 0 && pOld[i - m_width] != 0) || (row + 1 < m_height && pOld[i + m_width] != 0)) {
                pNew[i] = colour;
            }
        }
    }
}

void Sprite32::AddShadow(uint32_t colour)
{
    if (GetPixels() == nullptr) {
        return;
    }
    uint32_t* pPixels = GetPixels();
    // Bottom-up and right-to-left: the upper-left neighbour of every pixel is
    // still as it was when the pixel is looked at.
    for (int32_t row = m_height - 1; row > 0; --row) {
        for (int32_t column = m_width - 1; column > 0; --column) {
            const uint64_t i = uint64_t(row) * m_width + column;
            if (pPixels[i] == 0 && pPixels[i - m_width - 1] != 0) {
                pPixels[i] = colour;
            }
        }
    }
}

void Sprite32::ToFullSize()
{
    if (m_xOffset == 0 && m_yOffset == 0 && m_width == m_fullWidth && m_height == m_fullHeight) {
        return;
    }
    Sprite32 full(m_fullWidth, m_fullHeight);
    uint32_t* pOut = full.GetPixels();
    const uint32_t* pIn = GetPixels();
    if (pOut != nullptr && pIn != nullptr) {
        // Only the part of the sprite inside its frame survives.
        const int32_t firstColumn = std::max(0, -m_xOffset);
        const int32_t lastColumn = std::min(m_width, m_fullWidth - m_xOffset);
        const int32_t firstRow = std::max(0, -m_yOffset);
        const int32_t lastRow = std::min(m_height, m_fullHeight - m_yOffset);
        for (int32_t row = firstRow; row < lastRow; ++row) {
            if (lastColumn > firstColumn) {
                memcpy(pOut + uint64_t(row + m_yOffset) * m_fullWidth + m_xOffset + firstColumn,
                       pIn + uint64_t(row) * m_width + firstColumn, uint64_t(lastColumn - firstColumn) * 4);
            }
        }
    }
    *this = std::move(full);
}

void Sprite32::ColourShift(int32_t red, int32_t green, int32_t blue)
{
    uint32_t* pPixels = GetPixels();
    if (pPixels == nullptr) {
        return;
    }
    auto shift = [](uint32_t channel, int32_t offset) -> uint32_t {
        const int64_t value = int64_t(channel) + offset;
        return static_cast<uint32_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
    };
    const uint64_t count = GetPixelCount();
    for (uint64_t i = 0; i < count; ++i) {
        const uint32_t pixel = pPixels[i];
        if (pixel == 0) {
            continue;
        }
        const uint32_t shifted = (pixel & 0xFF000000) | (shift((pixel >> 16) & 0xFF, red) << 16) |
                                 (shift((pixel >> 8) & 0xFF, green) << 8) | shift(pixel & 0xFF, blue);
        // A shift to black must not make the pixel transparent.
        pPixels[i] = shifted != 0 ? shifted : 1;
    }
}

} // namespace zun::tidemark
