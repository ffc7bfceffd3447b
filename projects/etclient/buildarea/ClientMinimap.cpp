// The minimap image: the ground colours of the current level of the build
// area, its wall lines, diagonal walls and map-scene icons, drawn once into
// a square image of scale x 104 + 96 pixels (a 48-pixel margin on every
// side; larger z is higher), and redrawn when the level, the scale or the
// scene changes.

#include "libs/tidemark/quorl3/dash3d/GroundDecor.h"
#include "libs/tidemark/quorl3/dash3d/Loc.h"
#include "libs/tidemark/quorl3/dash3d/Wall.h"
#include "libs/tidemark/quorl3/dash3d/World.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/tidemark/quorl3/graphics/TypeCode.h"
#include "libs/tidemark/sv2lib/configdecoder/LocType.h"
#include "libs/vmk/WarningChannel.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/clientbuild/ClientBuild.h"

#include <algorithm>

namespace zun {

namespace {

constinit WarningChannel g_minimapWarnings{"minimap"};

constexpr uint32_t MINIMAP_BLACK = 0xff000000;
constexpr uint32_t MINIMAP_DIAGONAL = 0xffeeeeee;
constexpr uint32_t MINIMAP_DIAGONAL_DOOR = 0xffee0000;
// Tile flags: drawn into the level below's minimap; hidden on its own.
constexpr int32_t MINIMAP_DRAWN_BELOW = 0x8;
constexpr int32_t MINIMAP_HIDDEN = 0x18;
constexpr int32_t MINIMAP_FIRST_TILE = 1;
constexpr int32_t MINIMAP_LAST_TILE = 102;

// Draws the map-scene sprite scaled to (width, height) with its top-left
// pixel at (left, top) of the image; clear pixels are skipped, and so is
// what falls outside the image.
void BlitScaled(const tidemark::Sprite32& sprite, uint32_t* pImage, int32_t side, int32_t left, int32_t top,
                int32_t width, int32_t height)
{
    const uint32_t* pSprite = sprite.GetPixels();
    const int32_t spriteWidth = sprite.GetWidth();
    const int32_t spriteHeight = sprite.GetHeight();
    if (pSprite == nullptr || spriteWidth <= 0 || spriteHeight <= 0 || width <= 0 || height <= 0) {
        return;
    }
    for (int32_t row = 0; row < height; ++row) {
        const int32_t y = top + row;
        if (y < 0 || y >= side) {
            continue;
        }
        const int32_t sourceRow = int32_t(int64_t(row) * spriteHeight / height);
        for (int32_t column = 0; column < width; ++column) {
            const int32_t x = left + column;
            if (x < 0 || x >= side) {
                continue;
            }
            const int32_t sourceColumn = int32_t(int64_t(column) * spriteWidth / width);
            const uint32_t colour = pSprite[size_t(sourceRow) * size_t(spriteWidth) + size_t(sourceColumn)];
            if (colour != 0) {
                pImage[size_t(y) * size_t(side) + size_t(x)] = colour | MINIMAP_BLACK;
            }
        }
    }
}

} // namespace

int32_t Client::GetMinimapImageSide() const
{
    return BUILD_AREA_SIZE * m_minimap.GetScale() + 2 * MINIMAP_MARGIN;
}

void Client::SetMinimapScale(int32_t scale)
{
    const int32_t clamped = std::clamp(scale, MINIMAP_MIN_SCALE, MINIMAP_MAX_SCALE);
    if (clamped == m_minimap.GetScale()) {
        return;
    }
    m_minimap.SetScale(clamped);
    // The image takes the new size at once; the tick draws it again.
    BuildMinimap(GetCurrentLevel());
}

void Client::BuildMinimap(int32_t level)
{
    const int32_t side = GetMinimapImageSide();
    m_minimap.GetPixels().assign(size_t(side) * size_t(side), MINIMAP_BLACK);
    if (level >= 0 && level < LEVEL_COUNT) {
        DrawMinimapLevel(level);
    }
    // The drawing turns a sprite; it takes the finished image once a build.
    m_minimap.SetImage(vmk::make_shared<tidemark::Sprite32>(side, side));
    std::copy(m_minimap.GetPixels().begin(), m_minimap.GetPixels().end(), m_minimap.GetImage()->GetPixels());
}

void Client::DrawMinimapLevel(int32_t level)
{
    const int32_t s = m_minimap.GetScale();
    const int32_t side = GetMinimapImageSide();
    tidemark::World& world = GetWorld();
    auto* const pPixels = reinterpret_cast<int32_t*>(m_minimap.GetPixels().data());
    const auto pixelCount = int64_t(m_minimap.GetPixels().size());
    const auto forEachDrawnTile = [&](auto&& draw) {
        for (int32_t z = MINIMAP_FIRST_TILE; z <= MINIMAP_LAST_TILE; ++z) {
            for (int32_t x = MINIMAP_FIRST_TILE; x <= MINIMAP_LAST_TILE; ++x) {
                const int32_t index = (MINIMAP_MARGIN + s * (BUILD_AREA_SIZE - 1 - z)) * side + MINIMAP_MARGIN + s * x;
                if ((ClientBuild::GetTileFlags(level, x, z) & MINIMAP_HIDDEN) == 0) {
                    draw(index, level, x, z);
                }
                if (level < LEVEL_COUNT - 1 && (ClientBuild::GetTileFlags(level + 1, x, z) & MINIMAP_DRAWN_BELOW) != 0) {
                    draw(index, level + 1, x, z);
                }
            }
        }
    };
    forEachDrawnTile([&](int32_t index, int32_t tileLevel, int32_t x, int32_t z) {
        world.DrawMinimapTile(pPixels, pixelCount, index, side, s, tileLevel, x, z);
    });
    const uint32_t wallColour = s < 4 ? 0xffd8d8d8 : 0xffffffff;
    const uint32_t doorColour = s < 4 ? 0xffd80000 : 0xffff0000;
    forEachDrawnTile([&](int32_t index, int32_t tileLevel, int32_t x, int32_t z) {
        DrawMinimapLoc(s, index, tileLevel, x, z, wallColour, doorColour);
    });
}

void Client::DrawMinimapSceneSprite(int32_t mapSceneId, int32_t x, int32_t z, int32_t sizeX, int32_t sizeZ,
                                    int32_t offset, bool enlarge)
{
    if (mapSceneId < 0 || size_t(mapSceneId) >= m_minimap.GetMapSceneSprites().size() ||
        m_minimap.GetMapSceneSprites()[size_t(mapSceneId)] == nullptr) {
        g_minimapWarnings.Warn("map scene %d has no sprite", mapSceneId);
        return;
    }
    const tidemark::Sprite32& sprite = *m_minimap.GetMapSceneSprites()[size_t(mapSceneId)];
    const int32_t s = m_minimap.GetScale();
    const int32_t width = sprite.GetWidth() * s / 4;
    const int32_t height = sprite.GetHeight() * s / 4;
    if (width < 1 || height < 1) {
        return;
    }
    const int32_t left = MINIMAP_MARGIN + s * x + (s * sizeX - width) / 2;
    const int32_t top = MINIMAP_MARGIN + (offset - sizeZ - z) * s + (s * sizeZ - height) / 2;
    const int32_t grow = enlarge ? s : 0;
    BlitScaled(sprite, m_minimap.GetPixels().data(), GetMinimapImageSide(), left, top, width + grow, height + grow);
}

void Client::DrawMinimapLoc(int32_t scale, int32_t index, int32_t level, int32_t x, int32_t z, uint32_t wallColour,
                            uint32_t doorColour)
{
    tidemark::World& world = GetWorld();
    const int32_t w = GetMinimapImageSide();
    const int32_t s = scale;
    uint32_t* const pImage = m_minimap.GetPixels().data();
    const auto size = int64_t(m_minimap.GetPixels().size());
    const auto put = [&](int64_t i, uint32_t colour) {
        if (i >= 0 && i < size) {
            pImage[i] = colour;
        }
    };
    const auto line = [&](int64_t start, int64_t step, uint32_t colour) {
        for (int32_t k = 0; k < s; ++k) {
            put(start + step * k, colour);
        }
    };
    const int64_t topLeft = index;
    const int64_t topRight = index + s - 1;
    const int64_t bottomLeft = index + int64_t(w) * (s - 1);
    const int64_t bottomRight = bottomLeft + s - 1;

    if (const auto pWall = world.GetWall(level, x, z)) {
        const int32_t shape = pWall->m_info & 0x1f;
        const int32_t r = (pWall->m_info >> 6) & 3;
        const auto pType = tidemark::LocType::Get(tidemark::TypeCode::GetId(pWall->m_typecode));
        if (pType == nullptr) {
            g_minimapWarnings.Warn("a wall of loc %d has no type", tidemark::TypeCode::GetId(pWall->m_typecode));
        } else if (pType->minimapSprite != -1) {
            DrawMinimapSceneSprite(pType->minimapSprite, x, z, pType->sizeX, pType->sizeZ, BUILD_AREA_SIZE - 1, false);
        } else {
            const uint32_t c = tidemark::TypeCode::IsInteractive(pWall->m_typecode) ? doorColour : wallColour;
            // The edge a rotation names: 0 left, 1 top, 2 right, 3 bottom.
            const auto edge = [&](int32_t side) {
                switch (side & 3) {
                case 0: line(topLeft, w, c); break;
                case 1: line(topLeft, 1, c); break;
                case 2: line(topRight, w, c); break;
                default: line(bottomLeft, 1, c); break;
                }
            };
            if (shape == 0 || shape == 2) {
                edge(r);
            }
            if (shape == 2) {
                edge(r + 1);
            }
            if (shape == 3) {
                const int64_t corners[4] = {topLeft, topRight, bottomRight, bottomLeft};
                put(corners[r], c);
            }
        }
    }
    if (const auto pLoc = world.GetLoc(level, x, z)) {
        const int32_t shape = pLoc->m_info & 0x1f;
        const int32_t r = (pLoc->m_info >> 6) & 3;
        const auto pType = tidemark::LocType::Get(tidemark::TypeCode::GetId(pLoc->m_typecode));
        if (pType == nullptr) {
            g_minimapWarnings.Warn("a loc of id %d has no type", tidemark::TypeCode::GetId(pLoc->m_typecode));
        } else if (pType->minimapSprite != -1) {
            DrawMinimapSceneSprite(pType->minimapSprite, x, z, pType->sizeX, pType->sizeZ, BUILD_AREA_SIZE - 1, false);
        } else if (shape == 9) {
            const uint32_t c =
                tidemark::TypeCode::IsInteractive(pLoc->m_typecode) ? MINIMAP_DIAGONAL_DOOR : MINIMAP_DIAGONAL;
            if (r == 1 || r == 3) {
                line(topLeft, int64_t(w) + 1, c);
            } else {
                line(bottomLeft, 1 - int64_t(w), c);
            }
        }
    }
    if (const auto pDecor = world.GetGroundDecor(level, x, z)) {
        const auto pType = tidemark::LocType::Get(tidemark::TypeCode::GetId(pDecor->m_typecode));
        if (pType != nullptr && pType->minimapSprite != -1) {
            DrawMinimapSceneSprite(pType->minimapSprite, x, z, pType->sizeX, pType->sizeZ, BUILD_AREA_SIZE, true);
        }
    }
}

} // namespace zun
