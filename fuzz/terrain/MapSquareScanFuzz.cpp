// The floor-id scan of map-square tile data on its own: any bytes end in a
// verdict without a read out of range, ids lie within what a smart holds,
// and only levels 0 to 3 collect ids.

#include "fuzz/FuzzCheck.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildterrain/MapSquareTiles.h"

#include <cstdint>
#include <set>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    using zun::fuzz::Check;
    std::set<int32_t> overlays[4];
    std::set<int32_t> underlays[4];
    zun::game::ScanMapSquareFloorIds(std::span<const uint8_t>(pData, size), overlays, underlays);
    for (int level = 0; level < 4; ++level) {
        for (int32_t id : overlays[level])
            Check(id >= 0 && id < 32767);
        for (int32_t id : underlays[level])
            Check(id >= 0 && id < 32767);
    }
    return 0;
}
