// Any bytes as a zone or world message: the first byte picks the kind (the
// ten zone kinds, the batch 81, the zone base 45 and clear 11, and the
// world kinds 28, 53, 56, 98 to 103), the second the cycles the per-frame
// walk then advances; the rest is the payload. One client for the run,
// brought back before each input to the same scene: the local player and
// another, four NPCs and ground objects on tiles of zone 0, 0 for the
// messages to meet. The promises: pending changes stay inside the build
// area, one per slot; flying projectiles stay finite; sequences stay inside
// their frames.

#include "fuzz/FuzzCheck.h"
#include "fuzz/etclient/EntityFuzz.h"
#include "fuzz/etclient/FuzzClient.h"
#include "libs/tidemark/quorl3/dash3d/ModelLit.h"
#include "libs/tidemark/sv2lib/configdecoder/EffectAnimType.h"
#include "libs/tidemark/sv2lib/configdecoder/LocType.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/entities/Projectile.h"
#include "projects/etclient/session/ServerMessageWarning.h"
#include "projects/etclient/entities/SpotAnimEntity.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <tuple>

namespace {

// A scene with a location on every layer, models and effect sequences
// (ids 0 to 3 have records; others read as sequences without frames).
class FuzzScene final : public zun::SceneService {
public:
    bool GetLocAt(int32_t, int32_t x, int32_t z, int32_t layer, zun::LocSlot& slot) override
    {
        slot = zun::LocSlot{(x + z + layer) & 3, layer & 3, 10};
        return ((x ^ z) & 1) == 0;
    }
    int32_t GetGroundHeight(int32_t fineX, int32_t fineZ, int32_t) override { return -((fineX ^ fineZ) & 1023); }
    vmk::shared_ptr<zun::tidemark::ModelLit> GetLocModel(int32_t locId, int32_t, int32_t, int32_t, int32_t, int32_t,
                                                         int32_t) override
    {
        return (locId & 1) != 0 ? zun::tidemark::ModelLit::Create() : nullptr;
    }
    int32_t GetEffectAnimSeqId(int32_t effectId) override { return effectId % 7 == 6 ? -1 : effectId % 7; }
};

// Locations 0 to 3 of sizes 1 x 1 to 4 x 3 (any other id reads as missing
// and keeps its defaults).
void ServeLocRecords()
{
    static zun::testcontent::ConfigArchive* s_pConfig = [] {
        auto* pConfig = new zun::testcontent::ConfigArchive;
        for (int32_t id = 0; id < 4; ++id) {
            zun::testcontent::LocFields loc;
            loc.sizeX = static_cast<uint8_t>(1 + id);
            loc.sizeZ = static_cast<uint8_t>(1 + id % 3);
            pConfig->Add(zun::tidemark::ConfigGroups::LOC, id, zun::testcontent::ConfigRecord(loc));
        }
        const auto archive = pConfig->OpenLoaded();
        zun::tidemark::LocType::SetProvider(archive, nullptr, false);
        zun::tidemark::EffectAnimType::SetProvider(archive, nullptr);
        return pConfig;
    }();
    (void)s_pConfig;
}

zun::Client& ZoneFuzzClient()
{
    static std::unique_ptr<zun::Client> s_pClient = [] {
        zun::fuzz::ServeEntityRecords();
        ServeLocRecords();
        zun::g_serverMessageWarnings.SetSink([](const char*) {});
        zun::ClientServices services;
        services.m_pAudio = vmk::make_unique<zun::AudioService>();
        services.m_pScene = vmk::make_unique<FuzzScene>();
        return std::make_unique<zun::Client>(nullptr, std::move(services));
    }();
    return *s_pClient;
}

// The scene every input starts from.
void SetUpZoneScene(zun::Client& client)
{
    zun::fuzz::ResetWorld(client);
    client.SetState(zun::Client::CLIENT_STATE_GAME);
    client.GetEntities().SetLocalPlayer(vmk::make_shared<zun::Player>());
    client.GetLocalPlayer()->Teleport(52, 52);
    client.GetEntities().SetLocalPlayerIndex(1);
    client.GetEntities().SetPlayer(1, client.GetLocalPlayer());
    client.GetEntities().SetPlayer(2, vmk::make_shared<zun::Player>());
    for (int32_t i = 0; i < 4; ++i) {
        client.GetEntities().SetNpc(i * 100, vmk::make_shared<zun::NPC>(i * 100));
    }
    for (int32_t tile = 0; tile < 4; ++tile) {
        zun::GroundObjList& list = client.GetGroundObjList(0, tile, 7 - tile);
        for (int32_t id = 0; id <= tile; ++id) {
            list.push_back(vmk::make_shared<zun::GroundObject>(id, 1 + id));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    using zun::fuzz::Check;
    static const int32_t KINDS[] = {14, 2, 8, 32, 31, 30, 40, 41, 1, 19, 81, 81, 81, 81, 45, 11,
                                    28, 53, 56, 98, 99, 100, 101, 102, 103};
    constexpr size_t KIND_COUNT = sizeof(KINDS) / sizeof(KINDS[0]);
    if (size < 2) {
        return 0;
    }
    zun::Client& client = ZoneFuzzClient();
    SetUpZoneScene(client);
    zun::tidemark::ServerMessage message;
    message.m_kind = KINDS[pData[0] % KIND_COUNT];
    message.p = zun::tidemark::CheckedPacket(pData + 2, size - 2);
    Check(client.ApplyServerMessage(message));

    const int32_t cycles = pData[1] & 31;
    client.SetCycle(client.GetCycle() + (cycles));
    client.UpdateProjectiles(cycles);
    client.UpdateSpotAnims(cycles);

    std::set<std::tuple<int32_t, int32_t, int32_t, int32_t>> slots;
    for (const zun::Client::LocChange& change : client.GetBuildArea().GetLocChanges()) {
        Check(change.m_x >= 0 && change.m_x < zun::Client::BUILD_AREA_SIZE);
        Check(change.m_z >= 0 && change.m_z < zun::Client::BUILD_AREA_SIZE);
        Check(change.m_layer >= 0 && change.m_layer < 4);
        Check(slots.emplace(change.m_level, change.m_x, change.m_z, change.m_layer).second);
    }
    for (const auto& pProjectile : client.GetEntities().GetProjectiles()) {
        if (pProjectile->m_moving) {
            Check(std::isfinite(pProjectile->m_currentX) && std::isfinite(pProjectile->m_currentZ) &&
                  std::isfinite(pProjectile->m_currentHeight));
        }
        Check(pProjectile->m_frame >= 0);
        Check(pProjectile->m_yaw >= 0 && pProjectile->m_yaw < 2048 && pProjectile->m_pitch >= 0 &&
              pProjectile->m_pitch < 2048);
    }
    for (const auto& pSpotAnim : client.GetEntities().GetSpotAnims()) {
        Check(pSpotAnim->m_frame >= 0);
    }
    return 0;
}
