#include "libs/game/kestrel5/assetbuilder/jobs/buildterrain/MapSquareTiles.h"

namespace zun::game {

namespace {

// A bounds-checked big-endian reader over one buffer. A read past the end
// sets the fault and answers 0, so a caller tests once per record.
class TileReader {
public:
    explicit TileReader(std::span<const uint8_t> bytes) : m_data(bytes.data()), m_size(bytes.size()) {}

    bool AtEnd() const { return m_pos >= m_size; }
    bool Failed() const { return m_failed; }

    uint8_t Byte()
    {
        if (m_pos >= m_size) {
            m_failed = true;
            return 0;
        }
        return m_data[m_pos++];
    }
    uint16_t Short()
    {
        if (m_size - m_pos < 2 || m_pos > m_size) {
            m_failed = true;
            m_pos = m_size;
            return 0;
        }
        const uint16_t value = uint16_t((m_data[m_pos] << 8) | m_data[m_pos + 1]);
        m_pos += 2;
        return value;
    }
    // A first byte below 128 is the value; otherwise two bytes minus 0x8000.
    int32_t Smart()
    {
        if (m_pos >= m_size) {
            m_failed = true;
            return 0;
        }
        if (m_data[m_pos] < 0x80)
            return m_data[m_pos++];
        return int32_t(Short()) - 0x8000;
    }
    void Skip(size_t count)
    {
        if (m_size - m_pos < count) {
            m_failed = true;
            m_pos = m_size;
            return;
        }
        m_pos += count;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
    bool m_failed = false;
};

constexpr uint8_t ATTRIBUTE_WATER = 0x10;

void DecodeTile(TileReader& reader, int32_t level, MapSquareTile& tile)
{
    const uint8_t attributes = reader.Byte();
    if (attributes == 0) {
        tile.height = reader.Byte();
        tile.water = 0;
        tile.surfaceHeight = 0;
        return;
    }
    tile.flags = uint8_t(((attributes >> 1) & 7) | ((attributes >> 2) & 0x18));
    tile.water = (attributes & ATTRIBUTE_WATER) != 0 ? 1 : 0;
    tile.height = reader.Byte();
    if (tile.water != 0)
        tile.surfaceHeight = reader.Byte();
    else if (level == 0)
        tile.surfaceHeight = 0;
    const int32_t underlay = reader.Smart();
    tile.underlayId = underlay - 1;
    if (underlay != 0)
        tile.underlayColour = reader.Short();
    tile.overlayId = reader.Smart() - 1;
    if (tile.water != 0)
        tile.waterOverlayId = reader.Smart() - 1;
    if (tile.overlayId != -1) {
        const uint8_t shape = reader.Byte();
        tile.overlayShape = graphics::TerrainOverlayShape::Get(shape >> 2);
        tile.overlayRotation = shape & 3;
        if (tile.water != 0)
            tile.secondUnderlayId = reader.Smart() - 1;
    }
}

void AddId(std::set<int32_t>& ids, int32_t field)
{
    if (field != 0)
        ids.insert(field - 1);
}

} // namespace

bool DecodeMapSquareTiles(std::span<const uint8_t> bytes, MapSquareTiles& square)
{
    TileReader reader(bytes);
    while (!reader.AtEnd()) {
        const uint8_t level = reader.Byte();
        if (level >= kMapSquareLevels)
            return false;
        MapSquareGrid& grid = square.levels[level];
        grid.resize(kMapSquareGridSize);
        for (std::vector<MapSquareTile>& row : grid) {
            row.resize(kMapSquareGridSize);
            for (MapSquareTile& tile : row)
                DecodeTile(reader, level, tile);
            if (reader.Failed())
                return false;
        }
    }
    return true;
}

bool ScanMapSquareFloorIds(std::span<const uint8_t> bytes, std::set<int32_t> (&overlayIds)[kMapSquareLevels],
                           std::set<int32_t> (&underlayIds)[kMapSquareLevels])
{
    TileReader reader(bytes);
    while (!reader.AtEnd()) {
        const uint8_t level = reader.Byte();
        if (level >= kMapSquareLevels)
            return false;
        std::set<int32_t>& overlays = overlayIds[level];
        std::set<int32_t>& underlays = underlayIds[level];
        for (int32_t i = 0; i < kMapSquareGridSize * kMapSquareGridSize; ++i) {
            const uint8_t attributes = reader.Byte();
            if (attributes == 0) {
                reader.Skip(1);
                if (reader.Failed())
                    return false;
                continue;
            }
            const bool water = (attributes & ATTRIBUTE_WATER) != 0;
            reader.Skip(water ? 2 : 1);
            const int32_t underlay = reader.Smart();
            AddId(underlays, underlay);
            if (underlay != 0)
                reader.Skip(2);
            const int32_t overlay = reader.Smart();
            AddId(overlays, overlay);
            if (water)
                AddId(overlays, reader.Smart());
            if (overlay != 0) {
                reader.Skip(1);
                if (water)
                    AddId(underlays, reader.Smart());
            }
            if (reader.Failed())
                return false;
        }
    }
    return true;
}

} // namespace zun::game
