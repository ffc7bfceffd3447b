// Reads the input as the tile data of a world-map piece: byte 0 picks a
// square (bit 0 clear) or a zone, bits 1-3 the composite entry's level count
// (0 to 7), byte 1 the zone place; the rest is the area entry. Reading never
// leaves the input, holds at most four levels, keeps no more locations than
// the bytes could carry, and every location list lies inside the layers.

#include "fuzz/FuzzCheck.h"
#include "libs/hal/system/callstack/ErrorInfo.h"
#include "libs/tidemark/sv2lib/worldmap/MapSquareData.h"
#include "libs/tidemark/sv2lib/worldmap/MapZoneData.h"
#include "libs/tidemark/sv2lib/worldmap/WorldMapLog.h"

#include <cstdint>

namespace {

using namespace zun::tidemark;
using zun::fuzz::Check;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetWorldMapLogSink([](const char*) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    if (size < 2) {
        return 0;
    }
    const int32_t levelCount = (pData[0] >> 1) & 7;
    // One square and one zone for the run: the placement below sets every
    // field an area entry reads, and reading one sizes and clears every
    // layer and the location list, so an input meets the state a fresh
    // piece has. Their tables (a few hundred kilobytes at four levels) keep
    // their memory from input to input, where making them anew cost a
    // fresh mapping and its page faults each time.
    static MapSquareData square;
    static MapZoneData zone;
    MapData& data = (pData[0] & 1) == 0 ? static_cast<MapData&>(square) : static_cast<MapData&>(zone);
    data.SetPlacement(50, 50, 3, 4, 0, levelCount);
    zone.SetZones(0, 0, pData[1] & 7, (pData[1] >> 3) & 7);
    zun::CheckedPacket packet(pData + 2, size - 2);
    zun::ErrorInfo error(false);
    data.UnpackAreaEntry(packet, error);
    Check(packet.GetPos() <= packet.GetSize());
    Check(data.GetLevelCount() == (levelCount > 4 ? 4 : levelCount));
    Check(data.GetLayerLevels() == data.GetLevelCount());
    uint64_t locations = 0;
    for (int32_t level = 0; level < data.GetLayerLevels(); ++level) {
        for (int32_t pos = 0; pos < MapData::TILE_COUNT; pos += 7) {
            locations += data.GetLocs(level, pos).size();
            Check(data.GetRotation(level, pos) <= 3 && data.GetShape(level, pos) <= 63);
        }
    }
    Check(locations * 3 <= size);
    return 0;
}
