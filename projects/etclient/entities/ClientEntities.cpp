// The entities area's tables, the local player and the effects' lists; the
// messages that change them live in ClientNpcInfo.cpp and
// ClientWorldMessages.cpp.

#include "projects/etclient/entities/ClientEntities.h"

#include "libs/vmk/Assert.h"
#include "projects/etclient/ClientConstants.h"
#include "projects/etclient/entities/EntitiesHost.h"
#include "projects/etclient/entities/Projectile.h"
#include "projects/etclient/entities/SpotAnimEntity.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace zun {

ClientEntities::ClientEntities(EntitiesHost& host) : m_host(host) {}

ClientEntities::~ClientEntities() = default;

vmk::shared_ptr<Player> ClientEntities::GetPlayerRef(int32_t index) const
{
    if (uint32_t(index) >= uint32_t(PLAYER_SLOT_COUNT)) {
        return nullptr;
    }
    return m_players[size_t(index)];
}

void ClientEntities::SetNpc(int32_t index, vmk::shared_ptr<NPC> pNpc)
{
    ZUN_ASSERT(uint32_t(index) < uint32_t(NPC_SLOT_COUNT));
    if (pNpc != nullptr) {
        NoteNpcSlot(index);
    }
    m_npc[size_t(index)] = std::move(pNpc);
}

void ClientEntities::SetPlayer(int32_t index, vmk::shared_ptr<Player> pPlayer)
{
    ZUN_ASSERT(uint32_t(index) < uint32_t(PLAYER_SLOT_COUNT));
    if (pPlayer != nullptr) {
        NotePlayerSlot(index);
    }
    m_players[size_t(index)] = std::move(pPlayer);
}

vmk::shared_ptr<Player> ClientEntities::CreatePlayer(int32_t index)
{
    ZUN_ASSERT(index >= 0 && index < PLAYER_SLOT_COUNT);
    vmk::shared_ptr<Player> pPlayer = vmk::make_shared<Player>();
    ZUN_ASSERT(pPlayer != nullptr);
    NotePlayerSlot(index);
    m_players[size_t(index)] = pPlayer;
    return pPlayer;
}

void ClientEntities::MoveEntitiesBy(int32_t dx, int32_t dz)
{
    for (const int32_t index : m_npcSlotsUsed) {
        if (NPC* const pNpc = m_npc[size_t(index)].get()) {
            pNpc->MoveBy(dx, dz);
        }
    }
    for (const int32_t index : m_playerSlotsUsed) {
        if (Player* const pPlayer = m_players[size_t(index)].get()) {
            pPlayer->MoveBy(dx, dz);
        }
    }
}

void ClientEntities::RebaseTileEntries(int32_t dx, int32_t dz)
{
    const int32_t fineDx = dx * 128;
    const int32_t fineDz = dz * 128;
    const uint32_t area = uint32_t(ClientConstants::BUILD_AREA_SIZE);
    std::erase_if(m_spotAnims, [&](const vmk::shared_ptr<SpotAnimEntity>& pSpotAnim) {
        SpotAnimEntity& spotAnim = *pSpotAnim;
        spotAnim.m_x -= fineDx;
        spotAnim.m_z -= fineDz;
        return uint32_t(spotAnim.m_x >> 7) >= area || uint32_t(spotAnim.m_z >> 7) >= area;
    });
    // (0, 0) is "no flag".
    if (m_mapFlagX != 0 || m_mapFlagZ != 0) {
        m_mapFlagX -= dx;
        m_mapFlagZ -= dz;
        if (uint32_t(m_mapFlagX) >= area || uint32_t(m_mapFlagZ) >= area) {
            m_mapFlagX = 0;
            m_mapFlagZ = 0;
        }
    }
}

void ClientEntities::ClearPlayers()
{
    // As for the NPCs: the slots that took a record, in index order.
    std::sort(m_playerSlotsUsed.begin(), m_playerSlotsUsed.end());
    for (const int32_t index : m_playerSlotsUsed) {
        vmk::shared_ptr<Player>& pPlayer = m_players[size_t(index)];
        if (pPlayer != nullptr) {
            FreeEntityOverlays(*pPlayer);
            pPlayer = nullptr;
        }
        m_playerSlotNoted[size_t(index)] = 0;
    }
    m_playerSlotsUsed.clear();
    m_localPlayer = nullptr;
}

void ClientEntities::ClearNpcs()
{
    // Only the slots that took a record are visited, in index order as a
    // walk of the whole table would free their overlays: the table has
    // 32,768 slots and seldom more than a few hundred records.
    std::sort(m_npcSlotsUsed.begin(), m_npcSlotsUsed.end());
    for (const int32_t index : m_npcSlotsUsed) {
        vmk::shared_ptr<NPC>& pNpc = m_npc[size_t(index)];
        if (pNpc != nullptr) {
            FreeEntityOverlays(*pNpc);
            pNpc = nullptr;
        }
        m_npcSlotNoted[size_t(index)] = 0;
    }
    m_npcSlotsUsed.clear();
    m_npcCount = 0;
}

void ClientEntities::ReleasePlayers()
{
    m_localPlayer = nullptr;
    for (vmk::shared_ptr<Player>& pPlayer : m_players) {
        pPlayer = nullptr;
    }
}

void ClientEntities::AddSpotAnim(vmk::shared_ptr<SpotAnimEntity> pSpotAnim)
{
    m_spotAnims.push_back(std::move(pSpotAnim));
}

void ClientEntities::AddProjectile(vmk::shared_ptr<Projectile> pProjectile)
{
    m_projectiles.push_back(std::move(pProjectile));
}

void ClientEntities::ClearSpotAnims()
{
    m_spotAnims.clear();
}

void ClientEntities::ClearProjectiles()
{
    m_projectiles.clear();
}

void ClientEntities::Reset()
{
    ClearPlayers();
    ClearNpcs();
    m_npcUpdateCount = 0;
    m_npcRemovalCount = 0;
    m_extendedNpcInfo = false;
    m_localPlayerIndex = -1;
    m_priorityPlayerIndex = -1;
    m_spotAnims.clear();
    m_projectiles.clear();
    m_targetMarker = TargetMarker();
    m_mapFlagX = 0;
    m_mapFlagZ = 0;
}

bool ClientEntities::ListNpc(int32_t index)
{
    if (index < 0 || index >= NPC_SLOT_COUNT || m_npcCount >= NPC_SLOT_COUNT) {
        return false;
    }
    m_npcList[size_t(m_npcCount++)] = index;
    return true;
}

} // namespace zun
