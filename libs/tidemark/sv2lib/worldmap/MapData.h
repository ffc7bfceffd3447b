#pragma once
// A piece of a world-map area: a whole map square (MapSquareData) or an 8 x
// 8-tile zone (MapZoneData) copied from a source place of the game world to
// a place on the area's map. The composite map lists the pieces; each piece's
// tiles (its "area entry") lie in the map-data archive and are read on
// demand, when its square is painted, and released after.
//
// Layers hold a byte per tile position (x * 64 + z) and level: the underlay
// (one level), overlay, overlay shape and rotation (the entry's level count,
// at most 4), and per tile and level a list of locations. Ids are stored
// plus one (0: none). Both the composite-map entry and the area entry come
// from content: the readers bound every read, record a failure in the
// caller's ErrorInfo and stop, keeping what they had read.
//
// The writers (producer side; nothing in the client calls them) work on
// layers filled for absolute world levels from the source level up to the
// maximum level, with the underlay of every level and a tile-flag layer
// (docs/world-map-content.md).

#include "libs/bytepacking/Packet.h"
#include "libs/tidemark/sv2lib/worldmap/MapTileLoc.h"
#include "libs/vmk/Containers.h"

#include <cstdint>
#include <span>

namespace zun {
class ErrorInfo;
}

namespace zun::tidemark {

class TextureSet;
class Xr4;

// What the writers need of a location type.
struct MapLocTypeInfo {
    int32_t mapSceneId = -1;
    int32_t mapElementId = -1;
};
using MapLocTypeLookup = MapLocTypeInfo (*)(int32_t locId);
// The client's location types (LocType::Get).
MapLocTypeInfo GetMapLocTypeInfo(int32_t locId);

// How the writer classifies one tile position (MapData::DescribeTile).
struct MapTileDescription {
    static constexpr int32_t NO_BASE_LEVEL = 4;
    bool simple = true;
    int32_t baseLevel = NO_BASE_LEVEL;
    uint32_t levelMask = 0; // bit L: absolute level L is used
    int32_t usedLevelCount = 0;
    bool hasOverlay = false;
    bool hasLocs = false;
};

// An area-wide grid with one pixel per tile: `height` rows of `width`
// pixels, rows counted from the top (the north edge), whose bottom-left
// pixel is tile (originX, originZ) of the area's map.
struct MapTileColourGrid {
    std::span<uint32_t> pixels;
    int32_t width = 0;
    int32_t height = 0;
    int32_t originX = 0;
    int32_t originZ = 0;
};

class MapData {
public:
    static constexpr int32_t MAX_LEVELS = 4;
    static constexpr int32_t TILE_COUNT = 4096;
    // Writer option: leave the data group and file out of a composite-map
    // entry.
    static constexpr uint32_t PACK_WITHOUT_DATA_LOCATION = 1;

    virtual ~MapData() = default;

    virtual void UnpackCompositeMapEntry(zun::CheckedPacket& packet, zun::ErrorInfo& error) = 0;
    // Sizes the layers for the level count (capped at 4) before it reads.
    virtual void UnpackAreaEntry(zun::CheckedPacket& packet, zun::ErrorInfo& error) = 0;
    virtual int32_t GetSourceZoneX() const { return -1; }
    virtual int32_t GetSourceZoneZ() const { return -1; }
    // False when a field cannot be written in its form.
    virtual bool PackCompositeMapEntry(zun::Packet& packet, uint32_t options = 0) const = 0;
    virtual bool PackAreaEntry(zun::Packet& packet, MapLocTypeLookup lookup = GetMapLocTypeInfo) const = 0;
    // Producer side: writes the colour of each of the piece's tiles
    // (GetTileColour) to its place in the grid; places outside the grid, or
    // a grid whose pixels are fewer than its rows hold, take nothing.
    virtual void FillTileColours(const MapTileColourGrid& grid, TextureSet* pTextures = nullptr) const = 0;

    // Reads the area entry from the map-data archive once it is there. An
    // entry that does not read (or a group the archive answers MISSING for)
    // fails the piece for the run: one warning, its layers released, and it
    // is never asked for again. The reading's error also goes to `error`.
    void LoadAreaEntry(Xr4& mapData, zun::ErrorInfo& error);
    void ReleaseLayers();
    bool IsLoaded() const { return m_loaded; }
    bool HasFailed() const { return m_failed; }

    void SetPlacement(int32_t sourceSquareX, int32_t sourceSquareZ, int32_t mapSquareX, int32_t mapSquareZ,
                      int32_t sourceLevel, int32_t levelCount);
    void SetDataLocation(int32_t group, int32_t file)
    {
        m_dataGroup = group;
        m_dataFile = file;
    }
    int32_t GetSourceSquareX() const { return m_sourceSquareX; }
    int32_t GetSourceSquareZ() const { return m_sourceSquareZ; }
    int32_t GetSourceLevel() const { return m_sourceLevel; }
    int32_t GetMapSquareX() const { return m_mapSquareX; }
    int32_t GetMapSquareZ() const { return m_mapSquareZ; }
    int32_t GetLevelCount() const { return m_levelCount; }
    int32_t GetDataGroup() const { return m_dataGroup; }
    int32_t GetDataFile() const { return m_dataFile; }

    // The read layers; 0 (or no locations) outside them. `level` is relative
    // to the source level.
    int32_t GetLayerLevels() const { return m_layerLevels; }
    uint8_t GetUnderlay(int32_t pos) const { return GetUnderlayOfLevel(0, pos); }
    // The producer's underlay of a level (the readers keep level 0 only).
    uint8_t GetUnderlayOfLevel(int32_t level, int32_t pos) const;
    uint8_t GetOverlay(int32_t level, int32_t pos) const { return LayerByte(m_overlay, level, pos); }
    uint8_t GetShape(int32_t level, int32_t pos) const { return LayerByte(m_shape, level, pos); }
    uint8_t GetRotation(int32_t level, int32_t pos) const { return LayerByte(m_rotation, level, pos); }
    std::span<const MapTileLoc> GetLocs(int32_t level, int32_t pos) const;
    // Whether any tile of the read layers has a location.
    bool HasLocs() const { return !m_locs.empty(); }

    // Producer side: layers for absolute levels 0 to `maxLevel` (at most 3),
    // the underlay and tile flags of every level included, all zero.
    void SetProducerLevels(int32_t maxLevel);
    int32_t GetMaximumLevel() const { return m_maximumLevel; }
    void SetUnderlay(int32_t level, int32_t pos, uint8_t value);
    void SetOverlay(int32_t level, int32_t pos, uint8_t value, uint8_t shape, uint8_t rotation);
    void SetTileFlags(int32_t level, int32_t pos, uint8_t flags);
    void AddLoc(int32_t level, int32_t pos, const MapTileLoc& loc);
    MapTileDescription DescribeTile(int32_t pos, MapLocTypeLookup lookup = GetMapLocTypeInfo) const;
    // The map colour (ARGB) of a producer tile: from the levels the writer
    // looks at for the surface (the source level, and a later one as its
    // tile flags select), the first with an overlay gives the overlay's map
    // colour (default 0), else the first with an underlay gives the
    // underlay's colour; opaque black when there is neither, the level
    // range is empty, or the underlay type is unknown.
    uint32_t GetTileColour(int32_t pos, TextureSet* pTextures = nullptr) const;
    // False when a location id cannot be written (below -1).
    bool PackTile(zun::Packet& packet, int32_t pos, MapLocTypeLookup lookup = GetMapLocTypeInfo) const;

    // Where a tile's location list lies in the piece's one array.
    struct LocSlot {
        uint32_t start = 0;
        uint32_t count = 0;
    };

protected:

    // Layers for `levels` levels (underlay: `underlayLevels`), all zero.
    void SizeLayers(int32_t levels, int32_t underlayLevels);
    // Tiles of the square (x0 .. x0 + width - 1, z likewise) in x-major
    // order. False, with the error recorded, at the first bad or short tile.
    bool ReadTiles(zun::CheckedPacket& packet, zun::ErrorInfo& error, int32_t x0, int32_t z0, int32_t width,
                   const char* pClassName);
    bool PackTiles(zun::Packet& packet, int32_t x0, int32_t z0, int32_t width, MapLocTypeLookup lookup) const;
    // A described tile in the simple form (flags, overlay, underlay) or the
    // full one; the full form fails for a location id below -1 or a level
    // of more than 255 locations.
    void PackSimpleTile(zun::Packet& packet, int32_t pos, const MapTileDescription& tile) const;
    bool PackFullTile(zun::Packet& packet, int32_t pos, const MapTileDescription& tile) const;
    // The producer's surface rule for the level after `level`: whether its
    // underlay, overlay and wall shapes count (tile flags bit 3 clear: only
    // the level above the source level, with bit 1; bit 3 set: any level,
    // when the source level is 0).
    bool IsSurfaceLevel(int32_t next, int32_t pos) const;
    // Colours tiles (x0 .. x0 + 7 or 63, z likewise) into the grid, tile
    // (x, z) at column `column0 + x` and row `row0 - z` (64-bit: the
    // placement comes from content).
    void FillColours(const MapTileColourGrid& grid, TextureSet* pTextures, int32_t x0, int32_t z0, int32_t side,
                     int64_t column0, int64_t row0) const;
    uint8_t LayerByte(const vmk::vector<uint8_t>& layer, int32_t level, int32_t pos) const;
    static bool IsPos(int32_t pos) { return pos >= 0 && pos < TILE_COUNT; }

    vmk::vector<uint8_t> m_underlay;
    vmk::vector<uint8_t> m_overlay;
    vmk::vector<uint8_t> m_shape;
    vmk::vector<uint8_t> m_rotation;
    vmk::vector<uint8_t> m_tileFlags;
    vmk::vector<LocSlot> m_locSlots;
    vmk::vector<MapTileLoc> m_locs;
    int32_t m_layerLevels = 0;
    int32_t m_underlayLevels = 0;
    int32_t m_dataGroup = -1;
    int32_t m_dataFile = -1;
    int32_t m_sourceSquareX = 0;
    int32_t m_sourceSquareZ = 0;
    int32_t m_sourceLevel = 0;
    bool m_loaded = false;
    bool m_failed = false;
    int32_t m_mapSquareX = 0;
    int32_t m_mapSquareZ = 0;
    int32_t m_levelCount = 0;
    int32_t m_maximumLevel = -1;
};

// Inline: painting asks for every tile of every level several times.
inline uint8_t MapData::LayerByte(const vmk::vector<uint8_t>& layer, int32_t level, int32_t pos) const
{
    if (level < 0 || level >= m_layerLevels || !IsPos(pos)) {
        return 0;
    }
    return layer[uint64_t(level) * TILE_COUNT + uint64_t(pos)];
}

inline uint8_t MapData::GetUnderlayOfLevel(int32_t level, int32_t pos) const
{
    if (level < 0 || level >= m_underlayLevels || !IsPos(pos)) {
        return 0;
    }
    return m_underlay[uint64_t(level) * TILE_COUNT + uint64_t(pos)];
}

inline std::span<const MapTileLoc> MapData::GetLocs(int32_t level, int32_t pos) const
{
    if (level < 0 || level >= m_layerLevels || !IsPos(pos)) {
        return {};
    }
    const LocSlot& slot = m_locSlots[uint64_t(level) * TILE_COUNT + uint64_t(pos)];
    return std::span<const MapTileLoc>(m_locs.data() + slot.start, slot.count);
}

} // namespace zun::tidemark
