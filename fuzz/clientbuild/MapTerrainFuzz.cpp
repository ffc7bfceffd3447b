// Any bytes as a map square's terrain file: the first byte picks a whole
// square (at an offset that may leave the area) or a turned zone of it, the
// rest is the file. Nothing is read past the data, the walk ends with it,
// and the heights stay where the opcodes can put them.

#include "fuzz/FuzzCheck.h"
#include "libs/tidemark/quorl3/graphics/Trig.h"
#include "projects/etclient/clientbuild/ClientBuild.h"
#include "projects/etclient/state/CollisionMap.h"

#include <array>
#include <cstdint>

namespace {

using zun::CheckedPacket;
using zun::ClientBuild;
using zun::CollisionMap;
using zun::fuzz::Check;

std::array<CollisionMap*, 4>& Maps()
{
    static std::array<CollisionMap*, 4> s_maps = {new CollisionMap(104, 104), new CollisionMap(104, 104),
                                                  new CollisionMap(104, 104), new CollisionMap(104, 104)};
    return s_maps;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zun::tidemark::Trig::InitTables();
    zun::g_mapBuildWarnings.SetSink([](const char*) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    if (size < 1) {
        return 0;
    }
    const uint8_t mode = pData[0];
    CheckedPacket packet(pData + 1, size - 1);
    ClientBuild::BeginBuild();
    if ((mode & 1) == 0) {
        const int32_t offset = int32_t(mode >> 1) - 40;
        ClientBuild::LoadTerrainSquare(packet, offset, 104 - offset - 64, 3000, 3000, Maps());
        ClientBuild::FillMissingHeights(offset, offset, 64, 64);
    } else {
        const int32_t rotation = (mode >> 1) & 3;
        const int32_t level = (mode >> 3) & 3;
        ClientBuild::LoadTerrainZone(packet, level, 8 * ((mode >> 5) & 7), 96, (mode >> 4) & 3, 8 * (mode >> 5), 56,
                                     rotation, Maps());
        ClientBuild::ClearZoneHeights(level, 96, 8 * ((mode >> 5) & 7));
    }
    Check(packet.GetPos() <= packet.GetSize());
    for (int32_t level = 0; level < 4; ++level) {
        // Each level lies at most 255 * 8 above the one below.
        const int32_t h = ClientBuild::GetTileHeight(level, 50, 50);
        Check(h <= 0 && h >= -(level + 1) * 255 * 8);
        Check(ClientBuild::GetOverlayShape(level, 50, 50) <= 11);
    }
    return 0;
}
