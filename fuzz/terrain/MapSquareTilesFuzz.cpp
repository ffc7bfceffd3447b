// Map-square tile data: a buffer the decoder takes gives 66 x 66 grids for
// the levels it names and none for the others, every shape known, and the
// floor-id scan takes exactly the buffers the decoder takes, finding every
// id the decoded tiles hold.

#include "fuzz/FuzzCheck.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildterrain/MapSquareTiles.h"

#include <cstdint>
#include <set>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    using zun::fuzz::Check;
    const std::span<const uint8_t> bytes(pData, size);
    zun::game::MapSquareTiles square;
    const bool decoded = zun::game::DecodeMapSquareTiles(bytes, square);
    std::set<int32_t> overlays[4];
    std::set<int32_t> underlays[4];
    const bool scanned = zun::game::ScanMapSquareFloorIds(bytes, overlays, underlays);
    Check(decoded == scanned);
    if (!decoded)
        return 0;
    for (int level = 0; level < 4; ++level) {
        const auto& grid = square.levels[level];
        Check(grid.empty() || grid.size() == 66);
        for (size_t x = 0; x < grid.size(); ++x) {
            const auto row = grid[x];
            Check(row.size() == 66);
            for (const zun::game::MapSquareTile& tile : row) {
                Check(tile.overlayRotation < 4 && tile.flags < 32 && tile.water < 2);
                Check(tile.underlayId == -1 || underlays[level].count(tile.underlayId) == 1);
                Check(tile.secondUnderlayId == -1 || underlays[level].count(tile.secondUnderlayId) == 1);
                Check(tile.overlayId == -1 || overlays[level].count(tile.overlayId) == 1);
                Check(tile.waterOverlayId == -1 || overlays[level].count(tile.waterOverlayId) == 1);
                Check(tile.overlayId == -1 || tile.overlayShapeType < 64);
            }
        }
    }
    return 0;
}
