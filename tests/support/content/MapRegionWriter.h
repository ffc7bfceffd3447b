#pragma once
// A build area's worth of map files for the map build's benchmark and its
// drawn test: the four map squares that cover the 104 x 104 tiles (at
// offsets 0 and 64 on each axis; the build drops what lies past tile 103),
// each with its terrain of four levels, its loc data and its environment
// record, and the configuration records (floor underlays and overlays,
// locs with their shapes) and box models the files name.
//
//   MapRegionWriter region(MapRegionOptions{});
//   MapRegionWriter::Archives archives = region.Open();
//   // hand archives.config and archives.models to the types, then build
//   // from region.Terrain(i), region.Locs(i), region.Environment(i).

#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "tests/support/content/ArchiveBuilder.h"
#include "tests/support/content/ConfigRecordWriter.h"

#include <array>
#include <cstdint>
#include <vector>

namespace zun::tidemark {
class Xr4;
}

namespace zun::testcontent {

struct MapRegionOptions {
    // Placements over the area, spread over the four levels (about 60 %,
    // 20 %, 13 % and 7 % from the ground up); at most one per tile, none
    // on the area's outer tiles, where the build places none.
    int32_t locCount = 8000;
    // Seeds the placements, the ground's colours and its overlays.
    uint32_t seed = 1;
    // Upper levels hold floors in a band of the area (buildings' storeys);
    // without them the upper levels are empty tiles of given height.
    bool upperFloors = true;
};

class MapRegionWriter {
public:
    static constexpr int32_t SQUARES = 4;
    // The ids the writer gives: floor underlays 0..2, overlays 0..1, loc
    // types below LOC_TYPES, models from MODEL_BASE.
    static constexpr int32_t LOC_TYPES = 9;
    static constexpr int32_t MODEL_BASE = 100;

    explicit MapRegionWriter(const MapRegionOptions& options);

    // Square i's offset in the build area, in tiles (0 or 64 on each axis).
    static int32_t OffsetX(int32_t square) { return (square & 1) * 64; }
    static int32_t OffsetZ(int32_t square) { return (square >> 1) * 64; }

    const std::vector<uint8_t>& Terrain(int32_t square) const { return m_terrain[size_t(square)]; }
    const std::vector<uint8_t>& Locs(int32_t square) const { return m_locs[size_t(square)]; }
    const std::vector<uint8_t>& Environment(int32_t square) const { return m_environment[size_t(square)]; }
    // Placements written inside the area.
    int32_t GetLocCount() const { return m_locCount; }

    struct Archives {
        vmk::shared_ptr<tidemark::Xr4> config;
        vmk::shared_ptr<tidemark::Xr4> models;
    };
    // The configuration and models archives, every group served.
    Archives Open();
    // Delivers the model groups asked for since the last call.
    void Serve();

private:
    ConfigArchive m_config;
    ArchiveBuilder m_models;
    std::array<std::vector<uint8_t>, SQUARES> m_terrain;
    std::array<std::vector<uint8_t>, SQUARES> m_locs;
    std::array<std::vector<uint8_t>, SQUARES> m_environment;
    int32_t m_locCount = 0;
};

} // namespace zun::testcontent
