// The world's entity and effect messages at absolute build-area tiles:
// animations of NPCs and locations, spot animations on tiles, NPCs and
// players, projectiles, the reset of every animation, the target marker and
// the map flag; and the per-frame walk of the spot animations and
// projectiles they launch.
//
// Each message is read whole before it acts (docs/server-messages.md). An
// entity index outside its table or naming no entity is bad data: the
// message is dropped with a warning.

#include "libs/tidemark/sv2lib/constants/LocShape.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/ClientConstants.h"
#include "projects/etclient/entities/ClientEntities.h"
#include "projects/etclient/entities/EntitiesHost.h"
#include "projects/etclient/entities/Projectile.h"
#include "projects/etclient/entities/SpotAnimEntity.h"

#include <algorithm>

namespace zun {

namespace {

// (Names here are the file's own: the library builds in unity batches.)
constexpr int32_t WORLD_NO_ID = 65535;
constexpr int32_t WORLD_SHAPE_COUNT = static_cast<int32_t>(tidemark::LocShapeID::NUM_SHAPES);

constexpr const char* WORLD_CUT_SHORT = "cut short";
constexpr const char* WORLD_NO_NPC = "no NPC at the index";
constexpr const char* WORLD_NO_PLAYER = "no player at the index";

int32_t WorldFineCentre(int32_t tile)
{
    return tile * ClientEntity::FINE_PER_TILE + ClientEntity::FINE_PER_TILE / 2;
}

// Tile x is bits 16 to 23 plus bits 4 to 6, tile z bits 8 to 15 plus bits
// 0 to 2.
int32_t WorldPackedTileX(int32_t packed)
{
    return ((packed >> 16) & 0xFF) + ((packed >> 4) & 7);
}

int32_t WorldPackedTileZ(int32_t packed)
{
    return ((packed >> 8) & 0xFF) + (packed & 7);
}

// An entity's spot animation from a message: height in the high 16 bits of
// `info` (signed), delay in the low 16.
void SetWorldEntitySpotAnim(ClientEntity& entity, int32_t id, int32_t info, int32_t cycle)
{
    const int32_t delay = info & 0xFFFF;
    entity.m_spotAnim = id == WORLD_NO_ID ? -1 : id;
    entity.m_spotAnimHeight = info >> 16;
    entity.m_spotAnimFrameCycle = 0;
    entity.m_spotAnimStartCycle = cycle + delay;
    entity.m_spotAnimFrame = delay != 0 ? -1 : 0;
}

} // namespace

void ClientEntities::HandleResetAnims()
{
    for (const int32_t index : m_playerSlotsUsed) {
        if (Player* const pPlayer = m_players[size_t(index)].get()) {
            pPlayer->m_seq = -1;
        }
    }
    if (m_localPlayer != nullptr) {
        m_localPlayer->m_seq = -1;
    }
    for (const int32_t index : m_npcSlotsUsed) {
        if (NPC* const pNpc = m_npc[size_t(index)].get()) {
            pNpc->m_seq = -1;
        }
    }
}

const char* ClientEntities::HandleNpcAnim(tidemark::CheckedPacket& in)
{
    const int32_t index = static_cast<int32_t>(in.GetUInt16LEAdd());
    const int32_t delay = in.GetUInt8Neg();
    int32_t id = static_cast<int32_t>(in.GetUInt16Add());
    if (in.HasFailed()) {
        return WORLD_CUT_SHORT;
    }
    if (id == WORLD_NO_ID) {
        id = -1;
    }
    NPC* pNpc = index < NPC_SLOT_COUNT ? m_npc[index].get() : nullptr;
    if (pNpc == nullptr) {
        return WORLD_NO_NPC;
    }
    SetEntitySequence(*pNpc, id, delay);
    return nullptr;
}

const char* ClientEntities::HandleSpotAnimAt(tidemark::CheckedPacket& in)
{
    const int32_t heightOffset = in.GetUInt8Sub();
    const int32_t id = in.GetUInt16();
    const int32_t delay = static_cast<int32_t>(in.GetUInt16LEAdd());
    const int32_t packed = in.GetUInt24ME();
    if (in.HasFailed()) {
        return WORLD_CUT_SHORT;
    }
    const int32_t x = WorldPackedTileX(packed);
    const int32_t z = WorldPackedTileZ(packed);
    if (x >= ClientConstants::BUILD_AREA_SIZE || z >= ClientConstants::BUILD_AREA_SIZE) {
        return nullptr;
    }
    SceneService& scene = m_host.GetScene();
    const int32_t level = m_host.GetCurrentLevel();
    const int32_t fineX = WorldFineCentre(x);
    const int32_t fineZ = WorldFineCentre(z);
    m_spotAnims.push_back(vmk::make_shared<SpotAnimEntity>(id, scene.GetEffectAnimSeqId(id), level, fineX, fineZ,
                                                           scene.GetGroundHeight(fineX, fineZ, level) - heightOffset,
                                                           delay, m_host.GetCycle()));
    return nullptr;
}

const char* ClientEntities::HandleNpcSpotAnim(tidemark::CheckedPacket& in)
{
    const int32_t info = in.GetInt32LE();
    const int32_t id = in.GetUInt16();
    const int32_t index = static_cast<int32_t>(in.GetUInt16LEAdd());
    if (in.HasFailed()) {
        return WORLD_CUT_SHORT;
    }
    NPC* pNpc = index < NPC_SLOT_COUNT ? m_npc[index].get() : nullptr;
    if (pNpc == nullptr) {
        return WORLD_NO_NPC;
    }
    SetWorldEntitySpotAnim(*pNpc, id, info, m_host.GetCycle());
    return nullptr;
}

const char* ClientEntities::HandlePlayerSpotAnim(tidemark::CheckedPacket& in)
{
    const int32_t info = in.GetInt32IME();
    const int32_t index = in.GetUInt16();
    const int32_t id = in.GetLE<uint16_t>();
    if (in.HasFailed()) {
        return WORLD_CUT_SHORT;
    }
    Player* pPlayer = nullptr;
    if (index == m_localPlayerIndex) {
        pPlayer = m_localPlayer.get();
    } else if (index < PLAYER_SLOT_COUNT) {
        pPlayer = m_players[index].get();
    }
    if (pPlayer == nullptr) {
        return WORLD_NO_PLAYER;
    }
    SetWorldEntitySpotAnim(*pPlayer, id, info, m_host.GetCycle());
    return nullptr;
}

const char* ClientEntities::HandleSetTargetMarker(tidemark::CheckedPacket& in)
{
    // The point inside the tile of kinds 2 to 6.
    static constexpr int32_t OFFSETS[5][2] = {{64, 64}, {0, 64}, {128, 64}, {64, 0}, {64, 128}};
    const int32_t kind = in.GetUInt8();
    if (kind == 1 || kind == 10) {
        const int32_t index = in.GetUInt16();
        if (in.HasFailed()) {
            return WORLD_CUT_SHORT;
        }
        m_targetMarker.m_kind = kind;
        (kind == 1 ? m_targetMarker.m_npc : m_targetMarker.m_player) = index;
    } else if (kind >= 2 && kind <= 6) {
        const int32_t x = in.GetUInt16();
        const int32_t z = in.GetUInt16();
        const int32_t height = in.GetUInt8();
        if (in.HasFailed()) {
            return WORLD_CUT_SHORT;
        }
        m_targetMarker.m_kind = TARGET_MARKER_TILE;
        m_targetMarker.m_offsetX = OFFSETS[kind - 2][0];
        m_targetMarker.m_offsetZ = OFFSETS[kind - 2][1];
        m_targetMarker.m_x = x;
        m_targetMarker.m_z = z;
        m_targetMarker.m_height = height;
    } else {
        if (in.HasFailed()) {
            return WORLD_CUT_SHORT;
        }
        m_targetMarker.m_kind = kind;
    }
    return nullptr;
}

const char* ClientEntities::HandleSetMapFlag(tidemark::CheckedPacket& in)
{
    int32_t x = in.GetUInt8();
    int32_t z = in.GetUInt8();
    if (in.HasFailed()) {
        return WORLD_CUT_SHORT;
    }
    x = x == 255 ? 0 : x;
    z = z == 255 ? 0 : z;
    if (x == m_mapFlagX && z == m_mapFlagZ) {
        return nullptr;
    }
    m_mapFlagX = x;
    m_mapFlagZ = z;
    m_host.GetScene().SetActiveTile(m_host.GetCurrentLevel(), m_host.GetMapBaseX() + x, m_host.GetMapBaseZ() + z);
    m_host.GetEntityService().RunPlayerTrigger(MAP_FLAG_TRIGGER, m_localPlayerIndex, EntityService::TRIGGER_BUDGET);
    return nullptr;
}

void ClientEntities::UpdateSpotAnims(int32_t cycles)
{
    SceneService& scene = m_host.GetScene();
    const int32_t level = m_host.GetCurrentLevel();
    const int32_t cycle = m_host.GetCycle();
    std::erase_if(m_spotAnims, [&](const vmk::shared_ptr<SpotAnimEntity>& pSpotAnim) {
        SpotAnimEntity& spotAnim = *pSpotAnim;
        if (spotAnim.m_level != level || spotAnim.m_finished) {
            return true;
        }
        if (cycle < spotAnim.m_startCycle) {
            return false;
        }
        spotAnim.Advance(cycles);
        if (!spotAnim.m_finished) {
            scene.AddSpotAnimToScene(pSpotAnim);
        }
        return false;
    });
}

void ClientEntities::CheckDestinationReached()
{
    const Player* pLocal = m_localPlayer.get();
    if (pLocal == nullptr || (m_mapFlagX == 0 && m_mapFlagZ == 0)) {
        return;
    }
    if ((pLocal->m_fineX >> 7) != m_mapFlagX || (pLocal->m_fineZ >> 7) != m_mapFlagZ) {
        return;
    }
    m_mapFlagX = 0;
    m_mapFlagZ = 0;
    m_host.GetScene().SetActiveTile(m_host.GetCurrentLevel(), m_host.GetMapBaseX(), m_host.GetMapBaseZ());
    m_host.GetEntityService().RunPlayerTrigger(MAP_FLAG_TRIGGER, m_localPlayerIndex, EntityService::TRIGGER_BUDGET);
}

void ClientEntities::AimProjectile(Projectile& projectile, int32_t cycle)
{
    // The target comes from the server: an index outside the tables, an
    // empty slot or an entity outside the build area only stops re-aiming.
    const ClientEntity* pTarget = nullptr;
    if (projectile.m_target > 0) {
        pTarget = GetNpc(uint32_t(projectile.m_target - 1));
    } else if (projectile.m_target < 0) {
        const int32_t index = ~projectile.m_target;
        pTarget = index == m_localPlayerIndex && m_localPlayer != nullptr ? m_localPlayer.get()
                                                                           : GetPlayer(uint32_t(index));
    }
    constexpr int32_t AREA_FINE = 13312;
    if (pTarget == nullptr || pTarget->m_fineX < 0 || pTarget->m_fineZ < 0 || pTarget->m_fineX >= AREA_FINE ||
        pTarget->m_fineZ >= AREA_FINE) {
        return;
    }
    const int32_t ground = m_host.GetScene().GetGroundHeight(pTarget->m_fineX, pTarget->m_fineZ, projectile.m_level);
    projectile.SetTarget(pTarget->m_fineX, pTarget->m_fineZ, ground - projectile.m_endHeightOffset, cycle);
}

void ClientEntities::UpdateProjectiles(int32_t cycles)
{
    SceneService& scene = m_host.GetScene();
    const int32_t level = m_host.GetCurrentLevel();
    const int32_t cycle = m_host.GetCycle();
    std::erase_if(m_projectiles, [&](const vmk::shared_ptr<Projectile>& pProjectile) {
        Projectile& projectile = *pProjectile;
        if (projectile.m_level != level || cycle > projectile.m_endCycle) {
            return true;
        }
        if (cycle < projectile.m_startCycle) {
            return false;
        }
        AimProjectile(projectile, cycle);
        projectile.Advance(cycles);
        scene.AddProjectileToScene(pProjectile);
        return false;
    });
}

// Through the build area: a projectile between tiles, a location's
// animation.
const char* Client::HandleProjectileAt(tidemark::CheckedPacket& in)
{
    const int32_t slope = in.GetUInt8Add();
    const int32_t endDelay = in.GetUInt16();
    const int32_t offsetX = int32_t(in.GetUInt8()) - 128;
    const int32_t startDistance = in.GetUInt8Sub();
    const int32_t offsetZ = int32_t(in.GetUInt8()) - 128;
    const int32_t startDelay = in.GetLE<uint16_t>();
    const int32_t endHeight = in.GetUInt8Add() * 4;
    const int32_t startHeight = in.GetUInt8Add() * 4;
    const int32_t target = in.GetInt16();
    const int32_t packed = in.GetUInt24IME();
    const int32_t id = in.GetUInt16();
    if (in.HasFailed()) {
        return WORLD_CUT_SHORT;
    }
    const int32_t x = WorldPackedTileX(packed);
    const int32_t z = WorldPackedTileZ(packed);
    LaunchProjectile(id, x, z, x + offsetX, z + offsetZ, startHeight, endHeight, startDelay, endDelay, slope,
                     startDistance, target);
    return nullptr;
}

const char* Client::HandleLocAnimAt(tidemark::CheckedPacket& in)
{
    const int32_t packed = in.GetUInt24LE();
    const int32_t seqId = static_cast<int32_t>(in.GetUInt16LEAdd());
    const uint32_t shapeAndRotation = in.GetUInt8Neg();
    if (in.HasFailed()) {
        return WORLD_CUT_SHORT;
    }
    const int32_t shape = int32_t(shapeAndRotation >> 2);
    if (shape >= WORLD_SHAPE_COUNT) {
        return "location shape outside 0-22";
    }
    const int32_t x = WorldPackedTileX(packed);
    const int32_t z = WorldPackedTileZ(packed);
    if (x < BUILD_AREA_SIZE - 1 && z < BUILD_AREA_SIZE - 1) {
        AnimateLocAt(x, z, shape, int32_t(shapeAndRotation & 3), seqId);
    }
    return nullptr;
}

} // namespace zun
