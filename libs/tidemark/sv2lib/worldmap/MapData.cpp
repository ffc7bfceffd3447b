#include "libs/tidemark/sv2lib/worldmap/MapData.h"

#include "libs/hal/system/callstack/ErrorInfo.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/sv2lib/configdecoder/FloorColour.h"
#include "libs/tidemark/sv2lib/configdecoder/FloorUnderlayType.h"
#include "libs/tidemark/sv2lib/configdecoder/LocType.h"
#include "libs/tidemark/sv2lib/worldmap/MapPacking.h"
#include "libs/tidemark/sv2lib/worldmap/WorldMapFunctions.h"
#include "libs/tidemark/sv2lib/worldmap/WorldMapLog.h"

#include <algorithm>

namespace zun::tidemark {

MapLocTypeInfo GetMapLocTypeInfo(int32_t locId)
{
    const vmk::shared_ptr<LocType> pType = LocType::Get(locId);
    return MapLocTypeInfo{pType->minimapSprite, pType->mapElement};
}

void MapData::SetPlacement(int32_t sourceSquareX, int32_t sourceSquareZ, int32_t mapSquareX, int32_t mapSquareZ,
                           int32_t sourceLevel, int32_t levelCount)
{
    m_sourceSquareX = sourceSquareX;
    m_sourceSquareZ = sourceSquareZ;
    m_mapSquareX = mapSquareX;
    m_mapSquareZ = mapSquareZ;
    m_sourceLevel = sourceLevel;
    m_levelCount = levelCount;
}

void MapData::SizeLayers(int32_t levels, int32_t underlayLevels)
{
    m_layerLevels = levels;
    m_underlayLevels = underlayLevels;
    const uint64_t tiles = uint64_t(levels) * TILE_COUNT;
    // Cleared, then grown with value-initialised elements: a fill from a
    // value (assign) reloads that value after every byte stored, since a
    // byte store may alias it, where zeroing becomes one memset.
    const auto zeroed = [](auto& layer, uint64_t size) {
        layer.clear();
        layer.resize(size);
    };
    zeroed(m_underlay, uint64_t(underlayLevels) * TILE_COUNT);
    zeroed(m_overlay, tiles);
    zeroed(m_shape, tiles);
    zeroed(m_rotation, tiles);
    zeroed(m_locSlots, tiles);
    m_locs.clear();
}

void MapData::ReleaseLayers()
{
    // Swapped with empty vectors so the memory goes back now, not at the
    // next read.
    vmk::vector<uint8_t>().swap(m_underlay);
    vmk::vector<uint8_t>().swap(m_overlay);
    vmk::vector<uint8_t>().swap(m_shape);
    vmk::vector<uint8_t>().swap(m_rotation);
    vmk::vector<uint8_t>().swap(m_tileFlags);
    vmk::vector<LocSlot>().swap(m_locSlots);
    vmk::vector<MapTileLoc>().swap(m_locs);
    m_layerLevels = 0;
    m_underlayLevels = 0;
    m_loaded = false;
}

void MapData::LoadAreaEntry(Xr4& mapData, zun::ErrorInfo& error)
{
    if (m_loaded || m_failed) {
        return;
    }
    vmk::shared_ptr<zun::CheckedPacket> pPacket;
    const DataStatus* pStatus = mapData.GetFile(pPacket, m_dataGroup, m_dataFile);
    if (pStatus == DataStatus::MISSING) {
        WorldMapWarn("area entry (%d, %d) of map square (%d, %d) is missing; the piece is left out", m_dataGroup,
                     m_dataFile, m_mapSquareX, m_mapSquareZ);
        m_failed = true;
        return;
    }
    if (pStatus != DataStatus::READY || !pPacket) {
        return;
    }
    zun::ErrorInfo reading(false);
    UnpackAreaEntry(*pPacket, reading);
    if (reading.HasError()) {
        WorldMapWarn("area entry (%d, %d) of map square (%d, %d) does not read; the piece is left out", m_dataGroup,
                     m_dataFile, m_mapSquareX, m_mapSquareZ);
        error.SetError("area entry (%d, %d) does not read", m_dataGroup, m_dataFile);
        ReleaseLayers();
        m_failed = true;
        return;
    }
    m_loaded = true;
}

namespace {

// The layers one area entry fills, as raw pointers: stores through them
// cannot make the compiler reload a cursor that lives in a register, which
// the packet's position (a member, aliased by every byte store) would.
struct TileLayers {
    uint8_t* pUnderlay;
    uint8_t* pOverlay;
    uint8_t* pShape;
    uint8_t* pRotation;
    MapData::LocSlot* pSlots;
    vmk::vector<MapTileLoc>* pLocs;
    int32_t levels;
};

// One location: a big smart id (two bytes, 0x7fff being -1, or four with
// bit 31 cleared when the first has bit 7), then shape << 2 | rotation.
// The caller has made sure five bytes remain.
inline const uint8_t* ReadLoc(const uint8_t* p, MapTileLoc& loc)
{
    if ((p[0] & 0x80) == 0) {
        const int32_t value = int32_t(uint32_t(p[0]) << 8 | p[1]);
        loc.id = value == 0x7fff ? -1 : value;
        p += 2;
    } else {
        loc.id = int32_t((uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]) & 0x7fffffffu);
        p += 4;
    }
    loc.shape = *p >> 2;
    loc.rotation = *p & 3;
    return p + 1;
}

// `count` locations with at least 5 * `count` bytes left: no read needs a
// check of its own.
inline void ReadLocsUnchecked(const uint8_t*& p, vmk::vector<MapTileLoc>& locs, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        MapTileLoc loc;
        p = ReadLoc(p, loc);
        locs.push_back(loc);
    }
}

// `count` locations near the end of the record: each checks its own bytes
// (the list's three bytes a location hold on average only: a long id before
// a short one can leave less than the short one needs). False when the
// record ends inside one; those before it stay.
inline bool ReadLocsChecked(const uint8_t*& p, const uint8_t* end, vmk::vector<MapTileLoc>& locs, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        if (end - p < 3) {
            return false;
        }
        const uint64_t need = (p[0] & 0x80) == 0 ? 3 : 5;
        if (uint64_t(end - p) < need) {
            return false;
        }
        MapTileLoc loc;
        p = ReadLoc(p, loc);
        locs.push_back(loc);
    }
    return true;
}

// The simple form (flags bit 0): with bit 1 the overlay of the first
// level, then the underlay.
inline bool ReadSimpleTile(const uint8_t*& p, const uint8_t* end, const TileLayers& layers, uint64_t pos,
                           uint32_t flags)
{
    if ((flags & 2) != 0) {
        if (end - p < 2 || layers.levels < 1) {
            return false;
        }
        layers.pOverlay[pos] = *p++;
    }
    if (p == end) {
        return false;
    }
    layers.pUnderlay[pos] = *p++;
    return true;
}

// The full form: the underlay; with bit 1 a level count and an overlay (and
// its shape) per level; with bit 2 ((flags >> 3) & 3) + 1 location lists.
inline bool ReadFullTile(const uint8_t*& p, const uint8_t* end, const TileLayers& layers, uint64_t pos,
                         uint32_t flags)
{
    if (p == end) {
        return false;
    }
    layers.pUnderlay[pos] = *p++;
    if ((flags & 2) != 0) {
        if (p == end) {
            return false;
        }
        const int32_t count = *p++;
        if (count > layers.levels) {
            return false;
        }
        for (int32_t level = 0; level < count; ++level) {
            const uint64_t index = uint64_t(level) * MapData::TILE_COUNT + pos;
            if (p == end) {
                return false;
            }
            const uint8_t overlay = *p++;
            layers.pOverlay[index] = overlay;
            if (overlay != 0) {
                if (p == end) {
                    return false;
                }
                const uint8_t shape = *p++;
                layers.pShape[index] = uint8_t(shape >> 2);
                layers.pRotation[index] = uint8_t(shape & 3);
            }
        }
    }
    if ((flags & 4) != 0) {
        const int32_t levels = int32_t((flags >> 3) & 3) + 1;
        if (levels > layers.levels) {
            return false;
        }
        vmk::vector<MapTileLoc>& locs = *layers.pLocs;
        for (int32_t level = 0; level < levels; ++level) {
            if (p == end) {
                return false;
            }
            const uint32_t count = *p++;
            MapData::LocSlot& slot = layers.pSlots[uint64_t(level) * MapData::TILE_COUNT + pos];
            slot = MapData::LocSlot{};
            // Each location takes three bytes at least: the list cannot
            // outgrow the record.
            if (uint64_t(end - p) < uint64_t(count) * 3) {
                return false;
            }
            slot.start = uint32_t(locs.size());
            // A location takes five bytes at most: when that many remain for
            // every location of the list, no read of it can pass the end.
            if (uint64_t(end - p) >= uint64_t(count) * 5) {
                ReadLocsUnchecked(p, locs, count);
            } else if (!ReadLocsChecked(p, end, locs, count)) {
                return false;
            }
            slot.count = count;
        }
    }
    return true;
}

// One tile record from [p, end): the flags byte (0: an empty tile), then
// the simple or the full form. False for a record cut short or one that
// names a level beyond the layers (what was read before stays).
inline bool ReadTile(const uint8_t*& p, const uint8_t* end, const TileLayers& layers, uint64_t pos)
{
    if (p == end) {
        return false;
    }
    const uint32_t flags = *p++;
    if (flags == 0) {
        return true;
    }
    return (flags & 1) != 0 ? ReadSimpleTile(p, end, layers, pos, flags) : ReadFullTile(p, end, layers, pos, flags);
}

} // namespace

bool MapData::ReadTiles(zun::CheckedPacket& packet, zun::ErrorInfo& error, int32_t x0, int32_t z0, int32_t width,
                        const char* pClassName)
{
    const uint8_t* const pBegin = packet.GetData();
    const uint8_t* p = pBegin + packet.GetPos();
    const uint8_t* const pEnd = pBegin + packet.GetSize();
    // A location takes three bytes at least: one allocation holds every
    // list the entry can carry.
    m_locs.reserve(uint64_t(pEnd - p) / 3);
    const TileLayers layers{m_underlay.data(), m_overlay.data(), m_shape.data(), m_rotation.data(),
                            m_locSlots.data(),  &m_locs,          m_layerLevels};
    for (int32_t x = 0; x < width; ++x) {
        for (int32_t z = 0; z < width; ++z) {
            const int32_t pos = (x0 + x) * 64 + (z0 + z);
            if (!ReadTile(p, pEnd, layers, uint64_t(pos))) {
                packet.SetPos(packet.GetSize());
                error.SetError("%s.unpack - tile (%d, %d) of the area entry ends early or names a level past its "
                               "level count",
                               pClassName, x0 + x, z0 + z);
                return false;
            }
        }
    }
    packet.SetPos(uint64_t(p - pBegin));
    return true;
}

// Producer side ------------------------------------------------------------

void MapData::SetProducerLevels(int32_t maxLevel)
{
    maxLevel = std::clamp(maxLevel, 0, MAX_LEVELS - 1);
    m_maximumLevel = maxLevel;
    SizeLayers(maxLevel + 1, maxLevel + 1);
    m_tileFlags.assign(uint64_t(maxLevel + 1) * TILE_COUNT, 0);
}

void MapData::SetUnderlay(int32_t level, int32_t pos, uint8_t value)
{
    if (level >= 0 && level < m_underlayLevels && IsPos(pos)) {
        m_underlay[uint64_t(level) * TILE_COUNT + uint64_t(pos)] = value;
    }
}

void MapData::SetOverlay(int32_t level, int32_t pos, uint8_t value, uint8_t shape, uint8_t rotation)
{
    if (level >= 0 && level < m_layerLevels && IsPos(pos)) {
        const uint64_t index = uint64_t(level) * TILE_COUNT + uint64_t(pos);
        m_overlay[index] = value;
        m_shape[index] = shape;
        m_rotation[index] = rotation;
    }
}

void MapData::SetTileFlags(int32_t level, int32_t pos, uint8_t flags)
{
    if (level >= 0 && uint64_t(level) * TILE_COUNT < m_tileFlags.size() && IsPos(pos)) {
        m_tileFlags[uint64_t(level) * TILE_COUNT + uint64_t(pos)] = flags;
    }
}

void MapData::AddLoc(int32_t level, int32_t pos, const MapTileLoc& loc)
{
    if (level < 0 || level >= m_layerLevels || !IsPos(pos)) {
        return;
    }
    LocSlot& slot = m_locSlots[uint64_t(level) * TILE_COUNT + uint64_t(pos)];
    // A tile's list stays one run of the array: a run that is not at the
    // end moves there first.
    if (slot.count != 0 && slot.start + slot.count != m_locs.size()) {
        const uint32_t start = uint32_t(m_locs.size());
        for (uint32_t i = 0; i < slot.count; ++i) {
            m_locs.push_back(m_locs[slot.start + i]);
        }
        slot.start = start;
    }
    if (slot.count == 0) {
        slot.start = uint32_t(m_locs.size());
    }
    m_locs.push_back(loc);
    ++slot.count;
}

MapTileDescription MapData::DescribeTile(int32_t pos, MapLocTypeLookup lookup) const
{
    MapTileDescription tile;
    const int32_t minLevel = m_sourceLevel;
    const int32_t maxLevel = std::min(m_maximumLevel, m_layerLevels - 1);
    bool surface = true; // whether underlay, overlay and wall shapes count on this level
    for (int32_t level = minLevel; level >= 0 && level <= maxLevel; ++level) {
        bool used = false;
        if (surface) {
            if (GetUnderlayOfLevel(level, pos) != 0) {
                tile.baseLevel = level;
                used = true;
            }
            if (GetOverlay(level, pos) != 0) {
                if (tile.baseLevel == MapTileDescription::NO_BASE_LEVEL) {
                    tile.baseLevel = level;
                }
                tile.hasOverlay = true;
                if (GetShape(level, pos) != 0) {
                    tile.simple = false;
                }
                used = true;
            }
        }
        for (const MapTileLoc& loc : GetLocs(level, pos)) {
            const bool wall = loc.shape == 0 || loc.shape == 2 || loc.shape == 3 || loc.shape == 9;
            const MapLocTypeInfo info = lookup(loc.id);
            const bool drawn = (info.mapSceneId != 22 && info.mapSceneId != -1) || info.mapElementId != -1;
            if ((surface && wall) || drawn) {
                tile.simple = false;
                tile.hasLocs = true;
                used = true;
            }
        }
        if (used) {
            tile.levelMask |= 1u << level;
            ++tile.usedLevelCount;
        }
        if (level == maxLevel) {
            if (tile.usedLevelCount >= 2) {
                tile.simple = false;
            }
            break;
        }
        surface = IsSurfaceLevel(level + 1, pos);
    }
    if (!tile.simple && tile.baseLevel == MapTileDescription::NO_BASE_LEVEL) {
        tile.baseLevel = minLevel;
    }
    return tile;
}

bool MapData::IsSurfaceLevel(int32_t next, int32_t pos) const
{
    const uint8_t flags = next >= 0 && IsPos(pos) && uint64_t(next) * TILE_COUNT < m_tileFlags.size()
                              ? m_tileFlags[uint64_t(next) * TILE_COUNT + uint64_t(pos)]
                              : 0;
    return (flags & 8) == 0 ? (next == m_sourceLevel + 1 && (flags & 2) != 0) : m_sourceLevel == 0;
}

namespace {

constexpr uint32_t OPAQUE_BLACK = 0xFF000000u;

// An underlay's ground colour: its RGB colour through hue, saturation and
// lightness, as the floor types derive them, and back.
uint32_t UnderlayMapColour(int32_t underlayId)
{
    const FloorUnderlayType* pType = FloorUnderlayType::Get(underlayId);
    if (pType == nullptr) {
        return OPAQUE_BLACK;
    }
    const FloorColour colour = FloorColour::FromRgb(pType->colour);
    // Hue in sixths, negative between magenta and red: a fraction of the
    // circle in 0..1.
    double hue = colour.hue / 6.0;
    if (hue < 0.0) {
        hue += 1.0;
    }
    const int32_t rgb = HslFractionsToRgb(hue, colour.saturationFraction, colour.lightnessFraction);
    return OPAQUE_BLACK | (uint32_t(rgb) & 0xFFFFFFu);
}

} // namespace

uint32_t MapData::GetTileColour(int32_t pos, TextureSet* pTextures) const
{
    const int32_t minLevel = m_sourceLevel;
    const int32_t maxLevel = std::min(m_maximumLevel, m_layerLevels - 1);
    if (maxLevel < minLevel || minLevel < 0 || !IsPos(pos)) {
        return OPAQUE_BLACK;
    }
    int32_t underlayLevel = -1;
    for (int32_t level = minLevel; level <= maxLevel; ++level) {
        if (level == minLevel || IsSurfaceLevel(level, pos)) {
            const uint8_t overlay = GetOverlay(level, pos);
            if (overlay != 0) {
                return GetOverlayMapColour(int32_t(overlay) - 1, 0, pTextures);
            }
            if (underlayLevel < 0 && GetUnderlayOfLevel(level, pos) != 0) {
                underlayLevel = level;
            }
        }
    }
    if (underlayLevel < 0) {
        return OPAQUE_BLACK;
    }
    return UnderlayMapColour(int32_t(GetUnderlayOfLevel(underlayLevel, pos)) - 1);
}

void MapData::FillColours(const MapTileColourGrid& grid, TextureSet* pTextures, int32_t x0, int32_t z0, int32_t side,
                          int64_t column0, int64_t row0) const
{
    if (grid.width <= 0 || grid.height <= 0 || uint64_t(grid.width) * uint64_t(grid.height) > grid.pixels.size()) {
        return;
    }
    for (int32_t x = 0; x < side; ++x) {
        const int64_t column = column0 + x;
        if (column < 0 || column >= grid.width) {
            continue;
        }
        for (int32_t z = 0; z < side; ++z) {
            const int64_t row = row0 - z;
            if (row < 0 || row >= grid.height) {
                continue;
            }
            grid.pixels[uint64_t(row) * uint64_t(grid.width) + uint64_t(column)] =
                GetTileColour((x0 + x) * 64 + z0 + z, pTextures);
        }
    }
}

bool MapData::PackTile(zun::Packet& packet, int32_t pos, MapLocTypeLookup lookup) const
{
    const MapTileDescription tile = DescribeTile(pos, lookup);
    if (tile.baseLevel == MapTileDescription::NO_BASE_LEVEL) {
        mappacking::PutByte(packet, 0);
        return true;
    }
    if (tile.simple) {
        PackSimpleTile(packet, pos, tile);
        return true;
    }
    return PackFullTile(packet, pos, tile);
}

void MapData::PackSimpleTile(zun::Packet& packet, int32_t pos, const MapTileDescription& tile) const
{
    if (tile.hasOverlay) {
        mappacking::PutByte(packet, 3);
        mappacking::PutByte(packet, GetOverlay(tile.baseLevel, pos));
    } else {
        mappacking::PutByte(packet, 1);
    }
    mappacking::PutByte(packet, GetUnderlayOfLevel(tile.baseLevel, pos));
}

bool MapData::PackFullTile(zun::Packet& packet, int32_t pos, const MapTileDescription& tile) const
{
    const uint8_t underlay = GetUnderlayOfLevel(tile.baseLevel, pos);
    const int32_t maxLevel = std::min(m_maximumLevel, m_layerLevels - 1);
    uint32_t flags = (tile.hasOverlay ? 2u : 0u) + (tile.hasLocs ? 4u : 0u);
    flags += (uint32_t(tile.usedLevelCount - 1) << 3) & 0x18;
    mappacking::PutByte(packet, flags);
    mappacking::PutByte(packet, underlay);
    if (tile.hasOverlay) {
        int32_t written = 0;
        for (int32_t level = tile.baseLevel; level <= maxLevel; ++level) {
            written += (tile.levelMask >> level) & 1;
        }
        mappacking::PutByte(packet, uint32_t(written));
        for (int32_t level = tile.baseLevel; level <= maxLevel; ++level) {
            if (((tile.levelMask >> level) & 1) == 0) {
                continue;
            }
            const uint8_t overlay = GetOverlay(level, pos);
            mappacking::PutByte(packet, overlay);
            if (overlay != 0) {
                mappacking::PutByte(packet, uint32_t(GetShape(level, pos)) * 4 + GetRotation(level, pos));
            }
        }
    }
    if (tile.hasLocs) {
        for (int32_t level = m_sourceLevel; level <= maxLevel; ++level) {
            if (((tile.levelMask >> level) & 1) == 0) {
                continue;
            }
            const std::span<const MapTileLoc> locs = GetLocs(level, pos);
            if (locs.size() > 255) {
                return false;
            }
            mappacking::PutByte(packet, uint32_t(locs.size()));
            for (const MapTileLoc& loc : locs) {
                if (!mappacking::PutBigSmart(packet, loc.id)) {
                    return false;
                }
                mappacking::PutByte(packet, uint32_t(loc.shape) * 4 + uint32_t(loc.rotation));
            }
        }
    }
    return true;
}

bool MapData::PackTiles(zun::Packet& packet, int32_t x0, int32_t z0, int32_t width, MapLocTypeLookup lookup) const
{
    for (int32_t x = 0; x < width; ++x) {
        for (int32_t z = 0; z < width; ++z) {
            if (!PackTile(packet, (x0 + x) * 64 + (z0 + z), lookup)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace zun::tidemark
