// Any bytes as a zone or world message: the first byte picks the kind (the
// ten zone kinds, the batch 81, the zone base 45 and clear 11, and the
// world kinds 28, 53, 56, 98 to 103), the second the cycles the per-frame
// walk then advances; the rest is the payload. One client for the run, so
// later inputs meet the objects, changes and effects earlier ones left. The
// promises: pending changes stay inside the build area, one per slot;
// flying projectiles stay finite; sequences stay inside their frames.

#include "fuzz/FuzzCheck.h"
#include "fuzz/etclient/EntityFuzz.h"
#include "libs/tidemark/quorl3/dash3d/ModelLit.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/Projectile.h"
#include "projects/etclient/ServerMessageWarning.h"
#include "projects/etclient/SpotAnimEntity.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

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

zun::Client& ZoneFuzzClient()
{
    static std::unique_ptr<zun::Client> s_pClient = [] {
        zun::fuzz::ServeEntityRecords();
        zun::g_serverMessageWarnings.SetSink([](const char*) {});
        zun::ClientServices services;
        services.m_pAudio = vmk::make_unique<zun::AudioService>();
        services.m_pScene = vmk::make_unique<FuzzScene>();
        auto pClient = std::make_unique<zun::Client>(nullptr, std::move(services));
        pClient->SetState(zun::Client::CLIENT_STATE_GAME);
        pClient->m_localPlayer = vmk::make_shared<zun::Player>();
        pClient->m_localPlayer->Teleport(52, 52);
        pClient->m_localPlayerIndex = 1;
        pClient->m_players[1] = pClient->m_localPlayer;
        pClient->m_players[2] = vmk::make_shared<zun::Player>();
        for (int32_t i = 0; i < 4; ++i) {
            pClient->m_npc[size_t(i) * 100] = vmk::make_shared<zun::NPC>(i * 100);
        }
        return pClient;
    }();
    return *s_pClient;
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
    zun::tidemark::ServerMessage message;
    message.m_kind = KINDS[pData[0] % KIND_COUNT];
    message.p = zun::tidemark::CheckedPacket(pData + 2, size - 2);
    Check(client.ApplyServerMessage(message));

    const int32_t cycles = pData[1] & 31;
    client.m_cycle += cycles;
    client.UpdateProjectiles(cycles);
    client.UpdateSpotAnims(cycles);

    for (size_t i = 0; i < client.m_locChanges.size(); ++i) {
        const zun::Client::LocChange& change = client.m_locChanges[i];
        Check(change.m_x >= 0 && change.m_x < zun::Client::BUILD_AREA_SIZE);
        Check(change.m_z >= 0 && change.m_z < zun::Client::BUILD_AREA_SIZE);
        Check(change.m_layer >= 0 && change.m_layer < 4);
        for (size_t j = i + 1; j < client.m_locChanges.size(); ++j) {
            const zun::Client::LocChange& other = client.m_locChanges[j];
            Check(change.m_level != other.m_level || change.m_x != other.m_x || change.m_z != other.m_z ||
                  change.m_layer != other.m_layer);
        }
    }
    for (const auto& pProjectile : client.m_projectiles) {
        if (pProjectile->m_moving) {
            Check(std::isfinite(pProjectile->m_currentX) && std::isfinite(pProjectile->m_currentZ) &&
                  std::isfinite(pProjectile->m_currentHeight));
        }
        Check(pProjectile->m_frame >= 0);
        Check(pProjectile->m_yaw >= 0 && pProjectile->m_yaw < 2048 && pProjectile->m_pitch >= 0 &&
              pProjectile->m_pitch < 2048);
    }
    for (const auto& pSpotAnim : client.m_spotAnims) {
        Check(pSpotAnim->m_frame >= 0);
    }
    // The walk keeps effects whose start lies far ahead; the run's memory
    // stays flat.
    if (client.m_spotAnims.size() > 4096) {
        client.m_spotAnims.clear();
    }
    if (client.m_projectiles.size() > 4096) {
        client.m_projectiles.clear();
    }
    if (client.m_locChanges.size() > 4096) {
        client.m_locChanges.clear();
    }
    return 0;
}
