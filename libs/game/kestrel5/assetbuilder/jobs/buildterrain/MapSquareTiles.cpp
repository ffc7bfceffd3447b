#include "libs/game/kestrel5/assetbuilder/jobs/buildterrain/MapSquareTiles.h"

namespace zun::game {

namespace {

// The longest tile record: attributes, height, surface height, three
// two-byte smarts and the colour, the shape byte and a last smart.
constexpr size_t MAX_RECORD_SIZE = 14;

// A bounds-checked big-endian reader over one buffer. A read past the end
// sets the fault and answers 0, so a caller tests once per record. Where a
// whole row of the longest records fits in what is left, the row is read
// without the checks (CHECKED false).
class TileReader {
public:
    explicit TileReader(std::span<const uint8_t> bytes) : m_data(bytes.data()), m_size(bytes.size()) {}

    bool AtEnd() const { return m_pos >= m_size; }
    bool Failed() const { return m_failed; }
    size_t Remaining() const { return m_size - m_pos; }
    const uint8_t* Cursor() const { return m_data + m_pos; }
    void MoveTo(const uint8_t* cursor) { m_pos = size_t(cursor - m_data); }

    template <bool CHECKED = true>
    uint8_t Byte()
    {
        if (CHECKED && m_pos >= m_size) {
            m_failed = true;
            return 0;
        }
        return m_data[m_pos++];
    }
    template <bool CHECKED = true>
    uint16_t Short()
    {
        if (CHECKED && m_size - m_pos < 2) {
            m_failed = true;
            m_pos = m_size;
            return 0;
        }
        const uint16_t value = uint16_t((m_data[m_pos] << 8) | m_data[m_pos + 1]);
        m_pos += 2;
        return value;
    }
    // A first byte below 128 is the value; otherwise two bytes minus 0x8000.
    template <bool CHECKED = true>
    int32_t Smart()
    {
        if (CHECKED && m_pos >= m_size) {
            m_failed = true;
            return 0;
        }
        if (m_data[m_pos] < 0x80)
            return m_data[m_pos++];
        const uint16_t value = Short<CHECKED>();
        // A cut smart is no id.
        if (CHECKED && m_failed)
            return 0;
        return int32_t(value) - 0x8000;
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

// One row of records from a cursor with room for the longest of them all.
const uint8_t* DecodeRowUnchecked(const uint8_t* p, int32_t level, std::span<MapSquareTile> row)
{
    auto smart = [&p]() -> int32_t {
        if (*p < 0x80)
            return *p++;
        const int32_t value = ((p[0] << 8) | p[1]) - 0x8000;
        p += 2;
        return value;
    };
    for (MapSquareTile& tile : row) {
        const uint8_t attributes = *p++;
        if (attributes == 0) {
            tile.height = *p++;
            tile.water = 0;
            tile.surfaceHeight = 0;
            continue;
        }
        tile.flags = uint8_t(((attributes >> 1) & 7) | ((attributes >> 2) & 0x18));
        const bool water = (attributes & ATTRIBUTE_WATER) != 0;
        tile.water = water ? 1 : 0;
        tile.height = *p++;
        if (water)
            tile.surfaceHeight = *p++;
        else if (level == 0)
            tile.surfaceHeight = 0;
        const int32_t underlay = smart();
        tile.underlayId = int16_t(underlay - 1);
        if (underlay != 0) {
            tile.underlayColour = uint16_t((p[0] << 8) | p[1]);
            p += 2;
        }
        tile.overlayId = int16_t(smart() - 1);
        if (water)
            tile.waterOverlayId = int16_t(smart() - 1);
        if (tile.overlayId != -1) {
            const uint8_t shape = *p++;
            tile.overlayShapeType = uint8_t(shape >> 2);
            tile.overlayRotation = shape & 3;
            if (water)
                tile.secondUnderlayId = int16_t(smart() - 1);
        }
    }
    return p;
}

template <bool CHECKED>
void DecodeTile(TileReader& reader, int32_t level, MapSquareTile& tile)
{
    const uint8_t attributes = reader.Byte<CHECKED>();
    if (attributes == 0) {
        tile.height = reader.Byte<CHECKED>();
        tile.water = 0;
        tile.surfaceHeight = 0;
        return;
    }
    tile.flags = uint8_t(((attributes >> 1) & 7) | ((attributes >> 2) & 0x18));
    const bool water = (attributes & ATTRIBUTE_WATER) != 0;
    tile.water = water ? 1 : 0;
    tile.height = reader.Byte<CHECKED>();
    if (water)
        tile.surfaceHeight = reader.Byte<CHECKED>();
    else if (level == 0)
        tile.surfaceHeight = 0;
    const int32_t underlay = reader.Smart<CHECKED>();
    tile.underlayId = int16_t(underlay - 1);
    if (underlay != 0)
        tile.underlayColour = reader.Short<CHECKED>();
    tile.overlayId = int16_t(reader.Smart<CHECKED>() - 1);
    if (water)
        tile.waterOverlayId = int16_t(reader.Smart<CHECKED>() - 1);
    if (tile.overlayId != -1) {
        const uint8_t shape = reader.Byte<CHECKED>();
        tile.overlayShapeType = uint8_t(shape >> 2);
        tile.overlayRotation = shape & 3;
        if (water)
            tile.secondUnderlayId = int16_t(reader.Smart<CHECKED>() - 1);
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
        MapSquareTileGrid& grid = square.levels[level];
        grid.Grow();
        for (size_t x = 0; x < size_t(kMapSquareGridSize); ++x) {
            const std::span<MapSquareTile> row = grid[x];
            if (reader.Remaining() >= kMapSquareGridSize * MAX_RECORD_SIZE) {
                reader.MoveTo(DecodeRowUnchecked(reader.Cursor(), level, row));
                continue;
            }
            for (MapSquareTile& tile : row)
                DecodeTile<true>(reader, level, tile);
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
