#include "tests/support/content/WorldMapWriter.h"

#include "tests/support/content/RecordFields.h"

namespace zun::testcontent {

namespace {

void AppendByte(Bytes& out, uint32_t value)
{
    out.push_back(uint8_t(value & 0xff));
}

Bytes Header(uint8_t kind, uint8_t firstLevel, uint8_t levelCount)
{
    return Bytes{kind, firstLevel, levelCount};
}

} // namespace

Bytes SquareRangeSubareaRecord(uint8_t firstLevel, uint8_t levelCount, uint16_t worldMinX, uint16_t worldMinZ,
                               uint16_t worldMaxX, uint16_t worldMaxZ, uint16_t mapMinX, uint16_t mapMinZ,
                               uint16_t mapMaxX, uint16_t mapMaxZ)
{
    Bytes out = Header(0, firstLevel, levelCount);
    for (const uint16_t value : {worldMinX, worldMinZ, worldMaxX, worldMaxZ, mapMinX, mapMinZ, mapMaxX, mapMaxZ}) {
        AppendBig16(out, value);
    }
    return out;
}

Bytes SquareSubareaRecord(uint8_t firstLevel, uint8_t levelCount, uint16_t worldX, uint16_t worldZ, uint16_t mapX,
                          uint16_t mapZ)
{
    Bytes out = Header(1, firstLevel, levelCount);
    for (const uint16_t value : {worldX, worldZ, mapX, mapZ}) {
        AppendBig16(out, value);
    }
    return out;
}

Bytes ZoneRangeSubareaRecord(uint8_t firstLevel, uint8_t levelCount, uint16_t worldSquareX, uint8_t worldZoneMinX,
                             uint8_t worldZoneMaxX, uint16_t worldSquareZ, uint8_t worldZoneMinZ,
                             uint8_t worldZoneMaxZ, uint16_t mapSquareX, uint8_t mapZoneMinX, uint8_t mapZoneMaxX,
                             uint16_t mapSquareZ, uint8_t mapZoneMinZ, uint8_t mapZoneMaxZ)
{
    Bytes out = Header(2, firstLevel, levelCount);
    AppendBig16(out, worldSquareX);
    out.insert(out.end(), {worldZoneMinX, worldZoneMaxX});
    AppendBig16(out, worldSquareZ);
    out.insert(out.end(), {worldZoneMinZ, worldZoneMaxZ});
    AppendBig16(out, mapSquareX);
    out.insert(out.end(), {mapZoneMinX, mapZoneMaxX});
    AppendBig16(out, mapSquareZ);
    out.insert(out.end(), {mapZoneMinZ, mapZoneMaxZ});
    return out;
}

Bytes ZoneSubareaRecord(uint8_t firstLevel, uint8_t levelCount, uint16_t worldSquareX, uint8_t worldZoneX,
                        uint16_t worldSquareZ, uint8_t worldZoneZ, uint16_t mapSquareX, uint8_t mapZoneX,
                        uint16_t mapSquareZ, uint8_t mapZoneZ)
{
    Bytes out = Header(3, firstLevel, levelCount);
    AppendBig16(out, worldSquareX);
    out.push_back(worldZoneX);
    AppendBig16(out, worldSquareZ);
    out.push_back(worldZoneZ);
    AppendBig16(out, mapSquareX);
    out.push_back(mapZoneX);
    AppendBig16(out, mapSquareZ);
    out.push_back(mapZoneZ);
    return out;
}

Bytes AreaRecord(const AreaRecordFields& fields)
{
    Bytes out;
    // ASCII names: the code page and UTF-8 agree.
    out.insert(out.end(), fields.name.begin(), fields.name.end());
    out.push_back(0);
    out.insert(out.end(), fields.displayName.begin(), fields.displayName.end());
    out.push_back(0);
    AppendBig32(out, uint32_t(fields.origin));
    AppendBig32(out, uint32_t(fields.backgroundColour));
    out.insert(out.end(), {fields.flag, fields.isDefault, fields.zoom, uint8_t(fields.subareas.size())});
    for (const Bytes& record : fields.subareas) {
        AppendBytes(out, record);
    }
    return out;
}

Bytes SquareEntry(const SquareEntryFields& fields)
{
    Bytes out{fields.kind, fields.sourceLevel, fields.levelCount};
    for (const uint16_t value : {fields.sourceSquareX, fields.sourceSquareZ, fields.mapSquareX, fields.mapSquareZ}) {
        AppendBig16(out, value);
    }
    AppendBigSmart(out, fields.group);
    AppendBigSmart(out, fields.file);
    return out;
}

Bytes ZoneEntry(const ZoneEntryFields& fields)
{
    Bytes out{fields.kind, fields.sourceLevel, fields.levelCount};
    AppendBig16(out, fields.sourceSquareX);
    AppendBig16(out, fields.sourceSquareZ);
    out.insert(out.end(), {fields.sourceZoneX, fields.sourceZoneZ});
    AppendBig16(out, fields.mapSquareX);
    AppendBig16(out, fields.mapSquareZ);
    out.insert(out.end(), {fields.mapZoneX, fields.mapZoneZ});
    AppendSmart2Or4(out, fields.group);
    AppendSmart2Or4(out, fields.file);
    return out;
}

Bytes ElementEntry(const ElementEntryFields& fields)
{
    Bytes out;
    AppendBigSmart(out, fields.id);
    AppendBig32(out, uint32_t(fields.packedCoord));
    out.push_back(fields.members);
    return out;
}

Bytes CompositeMap(const std::vector<Bytes>& squares, const std::vector<Bytes>& zones,
                   const std::vector<Bytes>& elements)
{
    Bytes out;
    for (const std::vector<Bytes>* pSection : {&squares, &zones, &elements}) {
        AppendBig16(out, uint32_t(pSection->size()));
        for (const Bytes& entry : *pSection) {
            AppendBytes(out, entry);
        }
    }
    return out;
}

Bytes EmptyTile()
{
    return Bytes{0};
}

Bytes SimpleTile(uint8_t underlay, std::optional<uint8_t> overlay)
{
    if (overlay) {
        return Bytes{3, *overlay, underlay};
    }
    return Bytes{1, underlay};
}

Bytes FullTile(uint8_t underlay, const std::optional<std::vector<TileOverlay>>& overlays,
               const std::optional<std::vector<std::vector<TileLocation>>>& locations)
{
    uint32_t flags = 0;
    if (overlays) {
        flags |= 2;
    }
    if (locations && !locations->empty()) {
        flags |= 4 | (uint32_t(locations->size() - 1) << 3);
    }
    Bytes out;
    AppendByte(out, flags);
    out.push_back(underlay);
    if (overlays) {
        AppendByte(out, uint32_t(overlays->size()));
        for (const TileOverlay& overlay : *overlays) {
            out.push_back(overlay.id);
            if (overlay.id != 0) {
                AppendByte(out, uint32_t(overlay.shape) << 2 | overlay.rotation);
            }
        }
    }
    if (locations && !locations->empty()) {
        for (const std::vector<TileLocation>& level : *locations) {
            AppendByte(out, uint32_t(level.size()));
            for (const TileLocation& location : level) {
                AppendBigSmart(out, location.id);
                AppendByte(out, uint32_t(location.shape) << 2 | location.rotation);
            }
        }
    }
    return out;
}

Bytes SquareAreaEntry(uint8_t mapSquareX, uint8_t mapSquareZ, const std::vector<Bytes>& tiles)
{
    Bytes out{0, mapSquareX, mapSquareZ};
    for (const Bytes& tile : tiles) {
        AppendBytes(out, tile);
    }
    return out;
}

Bytes ZoneAreaEntry(uint8_t mapSquareX, uint8_t mapSquareZ, uint8_t mapZoneX, uint8_t mapZoneZ,
                    const std::vector<Bytes>& tiles)
{
    Bytes out{1, mapSquareX, mapSquareZ, mapZoneX, mapZoneZ};
    for (const Bytes& tile : tiles) {
        AppendBytes(out, tile);
    }
    return out;
}

} // namespace zun::testcontent
