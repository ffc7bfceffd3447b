// Reads the input as a world-map area record ("details") with its sub-areas.
// Reading never leaves the input; an area it accepts has bounds within the
// cap, answers every lookup, writes itself back to bytes that read to the
// same record, and lists at most the capped number of square entries per
// sub-area and zone entries inside a square.

#include "fuzz/FuzzCheck.h"
#include "libs/hal/system/callstack/ErrorInfo.h"
#include "libs/tidemark/sv2lib/worldmap/MapSquareData.h"
#include "libs/tidemark/sv2lib/worldmap/MapZoneData.h"
#include "libs/tidemark/sv2lib/worldmap/WorldMapLimits.h"
#include "libs/tidemark/sv2lib/worldmap/WorldMapLog.h"
#include "libs/tidemark/sv2lib/worldmap/WorldmapAreaMetadata.h"

#include <cstdint>
#include <cstring>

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
    zun::CheckedPacket packet(pData, size);
    WorldmapAreaMetadata area;
    zun::ErrorInfo error(false);
    area.Unpack(packet, 3, error);
    Check(packet.GetPos() <= packet.GetSize());
    Check(area.m_id == 3 && area.m_subareas.size() <= 255);
    for (const vmk::unique_ptr<WorldmapSubarea>& pSubarea : area.m_subareas) {
        vmk::vector<vmk::shared_ptr<MapSquareData>> squares;
        vmk::vector<vmk::shared_ptr<MapZoneData>> zones;
        pSubarea->MakeSquareEntries(squares);
        pSubarea->MakeZoneEntries(zones);
        Check(squares.size() <= WorldMapLimits::MAX_AREA_SQUARES && zones.size() <= 64);
        for (const vmk::shared_ptr<MapZoneData>& pZone : zones) {
            Check(pZone->HasValidZones());
        }
    }
    if (error.HasError()) {
        return 0;
    }
    Check(!area.m_bounds.IsEmpty() && area.m_bounds.GetSquareCount() <= WorldMapLimits::MAX_AREA_SQUARES);
    const int32_t x = area.m_bounds.minX * 64 + 3;
    const int32_t z = area.m_bounds.maxZ * 64 + 60;
    if (area.ContainsMap(x, z)) {
        const zun::game::Coord world = area.MapToWorld(x, z);
        Check(world.level >= 0);
    }
    (void)area.WorldToMap(0, x, z);

    zun::Packet written;
    Check(area.Pack(written));
    zun::CheckedPacket again(written.GetData(), written.GetPos());
    WorldmapAreaMetadata reread;
    zun::ErrorInfo rereadError(false);
    reread.Unpack(again, 3, rereadError);
    Check(!rereadError.HasError() && again.GetPos() == written.GetPos());
    zun::Packet rewritten;
    Check(reread.Pack(rewritten));
    Check(rewritten.GetPos() == written.GetPos() &&
          std::memcmp(rewritten.GetData(), written.GetData(), written.GetPos()) == 0);
    return 0;
}
