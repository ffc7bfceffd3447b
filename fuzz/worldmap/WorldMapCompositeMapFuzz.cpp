// Reads the input as an area's composite map, behind a fixed area record;
// the first byte is the members-world flag. Reading never leaves the input,
// keeps only zone entries that name zones of a square, and the lists cost
// bytes: every kept entry took at least its smallest form from the input.

#include "fuzz/FuzzCheck.h"
#include "libs/hal/system/callstack/ErrorInfo.h"
#include "libs/tidemark/sv2lib/worldmap/MapIconElement.h"
#include "libs/tidemark/sv2lib/worldmap/MapSquareData.h"
#include "libs/tidemark/sv2lib/worldmap/MapZoneData.h"
#include "libs/tidemark/sv2lib/worldmap/WorldMapLog.h"
#include "libs/tidemark/sv2lib/worldmap/WorldmapAreaData.h"

#include <cstdint>

namespace {

using namespace zun::tidemark;
using zun::fuzz::Check;

// "a", "A", origin -1, colour 0, flags, one kind-1 sub-area at square (1, 1).
const uint8_t DETAILS[] = {'a', 0, 'A', 0, 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0, 1, 0, 0, 1,
                           1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetWorldMapLogSink([](const char*) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    if (size == 0) {
        return 0;
    }
    zun::CheckedPacket details(DETAILS, sizeof(DETAILS));
    zun::CheckedPacket compositeMap(pData + 1, size - 1);
    WorldmapAreaData area;
    zun::ErrorInfo error(false);
    area.Unpack(details, compositeMap, 9, (pData[0] & 1) != 0, error);
    Check(!error.HasError());
    Check(compositeMap.GetPos() <= compositeMap.GetSize());
    // Smallest forms: a square entry 15 bytes, a zone entry 19, an element 7.
    Check(area.m_squares.size() * 15 + area.m_zones.size() * 19 + area.m_elements.size() * 7 <= size);
    for (const vmk::shared_ptr<MapZoneData>& pZone : area.m_zones) {
        Check(pZone->HasValidZones());
    }
    for (const vmk::shared_ptr<MapIconElement>& pElement : area.m_elements) {
        Check(pElement->GetWorldCoord().level == -1 && !pElement->HasLabel());
    }
    return 0;
}
