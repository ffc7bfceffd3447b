#include "tests/support/content/MapSquareWriter.h"

#include <algorithm>

namespace zun::testcontent {

TileDesc& TileLevelDesc::At(int32_t x, int32_t z)
{
    tiles.resize(size_t(kTileGridSize * kTileGridSize));
    return tiles[size_t(x * kTileGridSize + z)];
}

TileLevelDesc UniformTileLevel(uint8_t level, const TileDesc& tile)
{
    TileLevelDesc desc;
    desc.level = level;
    desc.tiles.assign(size_t(kTileGridSize * kTileGridSize), tile);
    return desc;
}

void AppendTileSmart(Bytes& out, uint32_t value)
{
    if (value < 128) {
        out.push_back(uint8_t(value));
    } else {
        AppendBig16(out, value + 0x8000u);
    }
}

void AppendTileRecord(Bytes& out, const TileDesc& tile)
{
    out.push_back(tile.attributes);
    out.push_back(tile.height);
    if (tile.attributes == 0)
        return;
    const bool water = (tile.attributes & 0x10) != 0;
    if (water)
        out.push_back(tile.surfaceHeight);
    AppendTileSmart(out, tile.underlay);
    if (tile.underlay != 0)
        AppendBig16(out, tile.underlayColour);
    AppendTileSmart(out, tile.overlay);
    if (water)
        AppendTileSmart(out, tile.waterOverlay);
    if (tile.overlay != 0) {
        out.push_back(tile.shape);
        if (water)
            AppendTileSmart(out, tile.secondUnderlay);
    }
}

Bytes WriteMapSquareTiles(const std::vector<TileLevelDesc>& levels)
{
    Bytes out;
    for (const TileLevelDesc& level : levels) {
        out.push_back(level.level);
        for (size_t i = 0; i < size_t(kTileGridSize * kTileGridSize); ++i)
            AppendTileRecord(out, i < level.tiles.size() ? level.tiles[i] : TileDesc{});
    }
    return out;
}

ZoneMapDesc IdentityZoneMap(int32_t levelCount, uint8_t rotation, bool hasBorderZones)
{
    ZoneMapDesc map;
    map.hasBorderZones = hasBorderZones;
    map.sourceSquares.push_back({0, 0});
    for (int32_t level = 0; level < levelCount; ++level) {
        std::vector<std::vector<ZoneCellDesc>> table(10, std::vector<ZoneCellDesc>(10));
        for (int32_t zx = 0; zx < 10; ++zx)
            for (int32_t zz = 0; zz < 10; ++zz)
                table[size_t(zx)][size_t(zz)] =
                    ZoneCellDesc{level, std::clamp(zx - 1, 0, 7), std::clamp(zz - 1, 0, 7), rotation, 0};
        map.levels.push_back(std::move(table));
    }
    return map;
}

} // namespace zun::testcontent
