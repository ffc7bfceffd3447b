// Any bytes as a map square's loc data: the first byte picks the whole-square
// loader (at an offset that may leave the area), the zone loader (a source
// zone, level and rotation) or the readiness check. Locs 0 to 7 have types
// of sizes 1 x 1 to 4 x 2, some blocking, some animated; other ids end the
// data. Nothing is read past the data, every placed loc lies on tiles
// 1..102 and levels 0..3, and the collision maps keep their borders.

#include "fuzz/FuzzCheck.h"
#include "libs/tidemark/quorl3/dash3d/World.h"
#include "libs/tidemark/quorl3/statics/SceneScratch.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/LocType.h"
#include "libs/tidemark/sv2lib/configdecoder/SeqType.h"
#include "projects/etclient/clientbuild/ClientBuild.h"
#include "projects/etclient/clientbuild/ClientBuildHost.h"
#include "projects/etclient/state/CollisionMap.h"
#include "tests/support/content/ConfigRecordWriter.h"

#include <array>
#include <cstdint>

namespace {

using zun::CheckedPacket;
using zun::ClientBuild;
using zun::CollisionMap;
using zun::fuzz::Check;

struct Scene {
    zun::testcontent::ConfigArchive config;
    vmk::shared_ptr<zun::tidemark::Xr4> archive;
    std::array<CollisionMap*, 4> maps = {new CollisionMap(104, 104), new CollisionMap(104, 104),
                                         new CollisionMap(104, 104), new CollisionMap(104, 104)};
    zun::tidemark::World world{4, 104, 104, 25, zun::tidemark::GetSceneScratch().m_tileHeights.data(), nullptr};
    zun::ClientBuildHost host;
};

Scene& GetScene()
{
    static Scene* s_pScene = [] {
        auto* pScene = new Scene();
        for (int32_t id = 0; id < 8; ++id) {
            zun::testcontent::LocFields fields;
            fields.sizeX = uint8_t(1 + (id & 3));
            fields.sizeZ = uint8_t(1 + (id >> 2));
            fields.blocksNothing = (id % 3) == 2;
            fields.wallBoxes = (id & 1) != 0;
            if (id == 5) {
                fields.animId = 1;
            }
            pScene->config.Add(zun::tidemark::ConfigGroups::LOC, id, zun::testcontent::ConfigRecord(fields));
        }
        // The animated loc's sequence (id 1) reads as one without frames.
        pScene->archive = pScene->config.OpenLoaded();
        zun::tidemark::SeqType::SetProvider(pScene->archive, nullptr, nullptr);
        zun::tidemark::LocType::SetProvider(pScene->archive, nullptr, false);
        return pScene;
    }();
    return *s_pScene;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zun::g_mapBuildWarnings.SetSink([](const char*) {});
    GetScene();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    if (size < 1) {
        return 0;
    }
    Scene& scene = GetScene();
    const uint8_t mode = pData[0];
    CheckedPacket packet(pData + 1, size - 1);
    ClientBuild::BeginBuild();
    scene.world.Reset();
    for (CollisionMap* pMap : scene.maps) {
        pMap->Reset();
    }
    ClientBuild::SetTileFlags(1, 20, 20, ClientBuild::TILE_BRIDGE);
    vmk::vector<zun::PlacedLoc> placed;
    switch (mode & 3) {
    case 0:
        placed = ClientBuild::LoadLocs(packet, int32_t(mode >> 2) - 32, 40, scene.world,
                                       ClientBuild::CollisionMaps(scene.maps), scene.host);
        break;
    case 1:
        placed = ClientBuild::LoadZoneLocs(packet, (mode >> 2) & 3, 8 * (mode >> 5), 96, (mode >> 4) & 3, 0,
                                           8 * (mode >> 5), (mode >> 2) & 3, scene.world,
                                           ClientBuild::CollisionMaps(scene.maps), scene.host);
        break;
    default:
        ClientBuild::AreLocsReady(packet, int32_t(mode >> 2) - 32, 10, scene.host);
        break;
    }
    Check(packet.GetPos() <= packet.GetSize());
    for (const zun::PlacedLoc& loc : placed) {
        Check(loc.level < 4 && loc.x >= 1 && loc.x <= 102 && loc.z >= 1 && loc.z <= 102 && loc.type);
    }
    for (CollisionMap* pMap : scene.maps) {
        Check(pMap->GetFlags(0, 50) == CollisionMap::BORDER);
    }
    ClientBuild::Finish(scene.world, ClientBuild::CollisionMaps(scene.maps), scene.host);
    // What this input made goes with it: the squares (the bridge above makes
    // one even from no locs) and the loc types it looked up (any id is
    // cached, with the defaults when it has no record). A block left for a
    // later input to free makes libFuzzer run the input again and scan the
    // heap for a leak.
    scene.world.Reset();
    zun::tidemark::LocType::SetProvider(scene.archive, nullptr, false);
    return 0;
}
