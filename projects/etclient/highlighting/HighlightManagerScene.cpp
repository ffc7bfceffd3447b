// The scene half of the highlight manager: which style each highlighted
// thing shows, put where the scene draws it, when things are added, when an
// entry or a channel changes and after a region-mode build.

#include "libs/tidemark/quorl3/dash3d/GroundDecor.h"
#include "libs/tidemark/quorl3/dash3d/Loc.h"
#include "libs/tidemark/quorl3/dash3d/Wall.h"
#include "libs/tidemark/quorl3/dash3d/WallDecor.h"
#include "libs/tidemark/quorl3/dash3d/World.h"
#include "libs/tidemark/quorl3/graphics/TypeCode.h"
#include "libs/tidemark/sv2lib/configdecoder/NpcType.h"
#include "projects/etclient/buildarea/GroundObject.h"
#include "projects/etclient/entities/NPC.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/highlighting/HighlightHost.h"
#include "projects/etclient/highlighting/HighlightManager.h"
#include "projects/etclient/state/Coord.h"

namespace zun {

namespace {

constexpr bool InBuildArea(const game::Coord& position)
{
    return uint32_t(position.level) < uint32_t(HighlightManager::LEVELS) &&
           uint32_t(position.x) < uint32_t(HighlightManager::BUILD_AREA_SIZE) &&
           uint32_t(position.z) < uint32_t(HighlightManager::BUILD_AREA_SIZE);
}

uint32_t PackedOf(int32_t level, int32_t x, int32_t z)
{
    return uint32_t(game::Coord{level & 3, x & 0x3fff, z & 0x3fff}.ToPacked());
}

void AddNpcRef(HighlightManager::NpcTypeEntry& entry, const vmk::shared_ptr<NPC>& pNpc)
{
    entry.m_npcs.push_back(HighlightManager::NpcRef{pNpc.GetControlBlock(), uint32_t(pNpc->m_index)});
    entry.m_pins.emplace_back(pNpc);
}

uint32_t NpcKeyLow(const NPC& npc)
{
    return uint32_t(npc.m_index) + (uint32_t(npc.m_type != nullptr ? npc.m_type->id : 0) << 16);
}

// Drops the gone elements of a reference list, calling `visit` for each live
// one, in one pass.
template <class List, class Visit>
void WalkLive(List& list, Visit&& visit)
{
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        auto pLive = list[i].second.lock();
        if (pLive == nullptr) {
            continue;
        }
        visit(list[i].first, *pLive);
        if (kept != i) {
            list[kept] = std::move(list[i]);
        }
        ++kept;
    }
    list.resize(kept);
}

// Calls `visit` for each NPC of a type's list that is still in its slot and
// drops the others, in one pass. Kept out of line: a style change runs it
// over every NPC of a type, and alone it keeps its loop in registers.
template <class Visit>
[[gnu::noinline]] void WalkNpcRefs(HighlightManager::NpcTypeEntry& entry, std::span<const vmk::shared_ptr<NPC>> slots,
                                   Visit&& visit)
{
    HighlightManager::NpcRef* pRefs = entry.m_npcs.data();
    const size_t count = entry.m_npcs.size();
    const vmk::shared_ptr<NPC>* pSlots = slots.data();
    const size_t slotCount = slots.size();
    auto live = [&](const HighlightManager::NpcRef& ref) {
        return ref.m_index < slotCount && pSlots[ref.m_index].GetControlBlock() == ref.m_pOwner;
    };
    // Most walks find every NPC still there: nothing moves until the first
    // gone one.
    size_t i = 0;
    for (; i < count; ++i) {
        if (!live(pRefs[i])) [[unlikely]] {
            break;
        }
        visit(*pSlots[pRefs[i].m_index].get());
    }
    if (i == count) {
        return;
    }
    size_t kept = i;
    for (++i; i < count; ++i) {
        if (!live(pRefs[i])) {
            continue;
        }
        visit(*pSlots[pRefs[i].m_index].get());
        pRefs[kept] = pRefs[i];
        entry.m_pins[kept] = std::move(entry.m_pins[i]);
        ++kept;
    }
    entry.m_npcs.resize(kept);
    entry.m_pins.resize(kept);
}

} // namespace

game::Coord HighlightManager::NextBuildCoord(const game::Coord& coord, const game::Coord& previous,
                                             bool first) const
{
    if (m_host.IsMapBuildRegionMode() && coord.x < SOURCE_TILES_X) {
        const int32_t sourceZoneX = coord.x >> 3;
        const int32_t sourceZoneZ = coord.z >> 3;
        const int32_t startLevel = std::max(previous.level, 0);
        const int32_t startX = previous.x >> 3;
        const int32_t startZ = (previous.z >> 3) + (first ? 0 : 1);
        for (int32_t level = startLevel; level < LEVELS; ++level) {
            for (int32_t zoneX = level == startLevel ? startX : 0; zoneX < HighlightHost::ZONES; ++zoneX) {
                const bool startRow = level == startLevel && zoneX == startX;
                for (int32_t zoneZ = startRow ? startZ : 0; zoneZ < HighlightHost::ZONES; ++zoneZ) {
                    const HighlightZoneSource source = m_host.GetZoneSource(level, zoneX, zoneZ);
                    if (!source.IsSet() || source.m_sourceZoneX != sourceZoneX ||
                        source.m_sourceZoneZ != sourceZoneZ) {
                        continue;
                    }
                    const int32_t x = coord.x & 7;
                    const int32_t z = coord.z & 7;
                    return game::Coord{level, zoneX * 8 + RotateZoneTileX(x, z, source.m_rotation),
                                       zoneZ * 8 + RotateZoneTileZ(x, z, source.m_rotation)};
                }
            }
        }
        return game::Coord{};
    }
    if (!first) {
        return game::Coord{};
    }
    return game::Coord{coord.level, coord.x - m_originX, coord.z - m_originZ};
}

const HighlightChannel* HighlightManager::SingleStyleAt(HighlightCategory category, const game::Coord& absolute,
                                                        uint32_t id) const
{
    const uint64_t key = uint64_t(PackedOf(absolute.level, absolute.x, absolute.z)) | (uint64_t(id) << 32);
    const KeyTable& table = *FindKeyTable(category, absolute);
    const auto found = table.find(key);
    int32_t channel = found != table.end() ? GetEffectiveChannel(category, found->second) : -1;
    if (GetSquareIndex(absolute) < 0) {
        // An instance tile also shows its template tile's highlight.
        const game::Coord source = m_host.GetTemplateCoord(absolute);
        if (GetSquareIndex(source) >= 0) {
            const KeyTable& sourceTable = *FindKeyTable(category, source);
            const uint64_t sourceKey = uint64_t(PackedOf(source.level, source.x, source.z)) | (uint64_t(id) << 32);
            const auto sourceFound = sourceTable.find(sourceKey);
            if (sourceFound != sourceTable.end()) {
                const int32_t sourceChannel = GetEffectiveChannel(category, sourceFound->second);
                if (sourceChannel >= 0 && (channel < 0 || sourceChannel < channel)) {
                    channel = sourceChannel;
                }
            }
        }
    }
    return channel >= 0 ? &m_channels[size_t(category)][size_t(channel)] : nullptr;
}

void HighlightManager::ApplyLoc(uint64_t key)
{
    tidemark::World* pWorld = m_host.GetWorld();
    if (pWorld == nullptr) {
        return;
    }
    const game::Coord coord = game::Coord::FromPacked(int32_t(uint32_t(key)));
    const uint32_t locId = uint32_t(key >> 32);
    game::Coord position;
    for (bool first = true;; first = false) {
        position = NextBuildCoord(coord, first ? game::Coord{0, 0, 0} : position, first);
        if (position.level < 0) {
            break;
        }
        if (!InBuildArea(position)) {
            continue;
        }
        const game::Coord absolute{position.level, position.x + m_originX, position.z + m_originZ};
        const HighlightChannel* pStyle = SingleStyleAt(HighlightCategory::LOC, absolute, locId);
        if (pStyle == nullptr) {
            const auto type = m_locTypes.find(locId);
            if (type != m_locTypes.end()) {
                pStyle = GetEffective(HighlightCategory::LOC_TYPE, type->second.m_mask);
            }
        }
        const tidemark::HighlightRecord record = pStyle != nullptr ? pStyle->ToRecord() : tidemark::HighlightRecord{};
        const int32_t id = int32_t(locId);
        if (auto pWall = pWorld->GetWall(position.level, position.x, position.z);
            pWall != nullptr && tidemark::TypeCode::GetId(pWall->m_typecode) == id) {
            pWall->m_highlight = record;
        }
        if (auto pDecor = pWorld->GetDecor(position.level, position.x, position.z);
            pDecor != nullptr && tidemark::TypeCode::GetId(pDecor->m_typecode) == id) {
            pDecor->m_highlight = record;
        }
        if (auto pLoc = pWorld->GetLoc(position.level, position.x, position.z);
            pLoc != nullptr && tidemark::TypeCode::GetId(pLoc->m_typecode) == id) {
            pLoc->m_highlight = record;
        }
        if (auto pGround = pWorld->GetGroundDecor(position.level, position.x, position.z);
            pGround != nullptr && tidemark::TypeCode::GetId(pGround->m_typecode) == id) {
            pGround->m_highlight = record;
        }
    }
}

void HighlightManager::SetObjHighlight(GroundObject& object, const HighlightChannel* pStyle)
{
    if (pStyle != nullptr) {
        object.m_highlight = MakeGroundObjHighlight(*pStyle);
    } else {
        object.m_highlight.reset();
    }
}

void HighlightManager::ApplyObj(uint64_t key)
{
    const game::Coord coord = game::Coord::FromPacked(int32_t(uint32_t(key)));
    const uint32_t objId = uint32_t(key >> 32);
    game::Coord position;
    for (bool first = true;; first = false) {
        position = NextBuildCoord(coord, first ? game::Coord{0, 0, 0} : position, first);
        if (position.level < 0) {
            break;
        }
        if (!InBuildArea(position)) {
            continue;
        }
        const game::Coord absolute{position.level, position.x + m_originX, position.z + m_originZ};
        const HighlightChannel* pStyle = SingleStyleAt(HighlightCategory::OBJ, absolute, objId);
        if (pStyle == nullptr) {
            const auto type = m_objTypes.find(objId);
            if (type != m_objTypes.end()) {
                pStyle = GetEffective(HighlightCategory::OBJ_TYPE, type->second.m_mask);
            }
        }
        for (const vmk::shared_ptr<GroundObject>& pObject :
             m_host.GetGroundObjList(position.level, position.x, position.z)) {
            if (pObject != nullptr && pObject->m_id == int32_t(objId)) {
                SetObjHighlight(*pObject, pStyle);
                m_host.UpdateGroundObjStack(position.x, position.z);
            }
        }
    }
}

const HighlightChannel* HighlightManager::TileStyleAt(const game::Coord& absolute) const
{
    return SingleStyleAt(HighlightCategory::TILE, absolute, 0);
}

void HighlightManager::ApplyTile(uint32_t key)
{
    tidemark::World* pWorld = m_host.GetWorld();
    if (pWorld == nullptr) {
        return;
    }
    const game::Coord coord = game::Coord::FromPacked(int32_t(key));
    game::Coord position;
    for (bool first = true;; first = false) {
        position = NextBuildCoord(coord, first ? game::Coord{0, 0, 0} : position, first);
        if (position.level < 0) {
            break;
        }
        if (!InBuildArea(position)) {
            continue;
        }
        const game::Coord absolute{position.level, position.x + m_originX, position.z + m_originZ};
        const HighlightChannel* pStyle = TileStyleAt(absolute);
        pWorld->SetSquareHighlight(m_host.GetRenderLevel(position.level, position.x, position.z), position.x,
                                   position.z, pStyle != nullptr ? pStyle->ToRecord() : tidemark::HighlightRecord{});
    }
}

void HighlightManager::RefreshNpc(uint64_t key)
{
    NPC* pNpc = m_host.GetNpc(uint32_t(key) & 0xffff);
    if (pNpc == nullptr) {
        return;
    }
    if (uint32_t(pNpc->m_spawnId) != uint32_t(key >> 32)) {
        // The index now belongs to another NPC.
        if (m_npcs.erase(key) != 0) {
            --m_entryCounts[size_t(HighlightCategory::NPC)];
        }
        return;
    }
    const HighlightChannel* pStyle = nullptr;
    const auto found = m_npcs.find(key);
    if (found != m_npcs.end()) {
        pStyle = GetEffective(HighlightCategory::NPC, found->second);
    }
    if (pStyle == nullptr && pNpc->m_type != nullptr) {
        const auto type = m_npcTypes.find(uint32_t(pNpc->m_type->id));
        if (type != m_npcTypes.end()) {
            pStyle = GetEffective(HighlightCategory::NPC_TYPE, type->second.m_mask);
        }
    }
    pNpc->m_pHighlight = pStyle;
}

void HighlightManager::RefreshNpcType(int32_t typeId, NpcTypeEntry& entry)
{
    const HighlightChannel* pStyle = GetEffective(HighlightCategory::NPC_TYPE, entry.m_mask);
    const std::span<const vmk::shared_ptr<NPC>> slots = m_host.GetNpcSlots();
    if (m_npcs.empty()) {
        // Usually no single NPC is highlighted: every NPC of the list then
        // shows the type's style.
        WalkNpcRefs(entry, slots, [pStyle](NPC& npc) { npc.m_pHighlight = pStyle; });
        return;
    }
    WalkNpcRefs(entry, slots, [&](NPC& npc) {
        const uint64_t own =
            uint64_t(uint32_t(npc.m_index) + (uint32_t(typeId) << 16)) | (uint64_t(uint32_t(npc.m_spawnId)) << 32);
        const auto found = m_npcs.find(own);
        if (found == m_npcs.end() || GetEffectiveChannel(HighlightCategory::NPC, found->second) < 0) {
            npc.m_pHighlight = pStyle;
        }
    });
}

void HighlightManager::RefreshLocType(int32_t locId, LocTypeEntry& entry)
{
    const HighlightChannel* pStyle = GetEffective(HighlightCategory::LOC_TYPE, entry.m_mask);
    const tidemark::HighlightRecord record = pStyle != nullptr ? pStyle->ToRecord() : tidemark::HighlightRecord{};
    auto write = [&](uint32_t packed, auto& object) {
        const game::Coord coord = game::Coord::FromPacked(int32_t(packed));
        const KeyTable& table = *FindKeyTable(HighlightCategory::LOC, coord);
        const auto found = table.find(uint64_t(packed) | (uint64_t(uint32_t(locId)) << 32));
        if (found == table.end() || GetEffectiveChannel(HighlightCategory::LOC, found->second) < 0) {
            object.m_highlight = record;
        }
    };
    WalkLive(entry.m_walls, write);
    WalkLive(entry.m_wallDecors, write);
    WalkLive(entry.m_groundDecors, write);
    WalkLive(entry.m_scenery, write);
}

void HighlightManager::RefreshObjType(int32_t objId, ObjTypeEntry& entry)
{
    const HighlightChannel* pStyle = GetEffective(HighlightCategory::OBJ_TYPE, entry.m_mask);
    WalkLive(entry.m_objects, [&](uint32_t packed, GroundObject& object) {
        const game::Coord coord = game::Coord::FromPacked(int32_t(packed));
        const KeyTable& table = *FindKeyTable(HighlightCategory::OBJ, coord);
        const auto found = table.find(uint64_t(packed) | (uint64_t(uint32_t(objId)) << 32));
        if (found != table.end() && GetEffectiveChannel(HighlightCategory::OBJ, found->second) >= 0) {
            return;
        }
        SetObjHighlight(object, pStyle);
        const int32_t x = coord.x - m_originX;
        const int32_t z = coord.z - m_originZ;
        if (uint32_t(x) < uint32_t(BUILD_AREA_SIZE) && uint32_t(z) < uint32_t(BUILD_AREA_SIZE)) {
            m_host.UpdateGroundObjStack(x, z);
        }
    });
}

void HighlightManager::RefreshPlayers(std::string_view name)
{
    const HighlightChannel* pStyle = nullptr;
    const auto found = m_players.find(vmk::string(name));
    if (found != m_players.end()) {
        pStyle = GetEffective(HighlightCategory::PLAYER, found->second);
    }
    for (int32_t index = 0; index < HighlightHost::PLAYER_SLOTS; ++index) {
        Player* pPlayer = m_host.GetPlayer(uint32_t(index));
        if (pPlayer != nullptr && std::string_view(pPlayer->m_displayName) == name) {
            pPlayer->m_pHighlight = pStyle;
        }
    }
}

void HighlightManager::OnPlayerAdded(Player& player)
{
    const auto found = m_players.find(player.m_displayName);
    player.m_pHighlight = found != m_players.end() ? GetEffective(HighlightCategory::PLAYER, found->second) : nullptr;
}

void HighlightManager::ReapplyRegion()
{
    if (!m_host.IsMapBuildRegionMode()) {
        return;
    }
    for (int32_t level = 0; level < LEVELS; ++level) {
        for (int32_t zoneX = 0; zoneX < HighlightHost::ZONES; ++zoneX) {
            for (int32_t zoneZ = 0; zoneZ < HighlightHost::ZONES; ++zoneZ) {
                const HighlightZoneSource source = m_host.GetZoneSource(level, zoneX, zoneZ);
                if (!source.IsSet()) {
                    continue;
                }
                const int32_t squareX = source.m_sourceZoneX >> 3;
                const int32_t squareZ = source.m_sourceZoneZ >> 3;
                if (uint32_t(squareX) >= uint32_t(SQUARES_X) || uint32_t(squareZ) >= uint32_t(SQUARES_Z)) {
                    continue;
                }
                const size_t square = size_t(squareZ * SQUARES_X + squareX);
                for (const auto& [key, mask] : m_tileSquares[square]) {
                    ApplyTile(uint32_t(key));
                }
                for (const auto& [key, mask] : m_locSquares[square]) {
                    ApplyLoc(key);
                }
                for (const auto& [key, mask] : m_objSquares[square]) {
                    ApplyObj(key);
                }
            }
        }
    }
}

void HighlightManager::OnNpcAdded(const vmk::shared_ptr<NPC>& pNpc)
{
    if (pNpc == nullptr || pNpc->m_type == nullptr) {
        return;
    }
    NPC& npc = *pNpc;
    const uint32_t low = NpcKeyLow(npc);
    const uint32_t tag = uint32_t(npc.m_spawnId);
    // Every entry of this index and type with another tag belongs to an NPC
    // that has gone.
    for (auto it = m_npcs.begin(); it != m_npcs.end();) {
        if (uint32_t(it->first) == low && uint32_t(it->first >> 32) != tag) {
            it = m_npcs.erase(it);
            --m_entryCounts[size_t(HighlightCategory::NPC)];
        } else {
            ++it;
        }
    }
    const HighlightChannel* pStyle = nullptr;
    const auto found = m_npcs.find(uint64_t(low) | (uint64_t(tag) << 32));
    if (found != m_npcs.end()) {
        pStyle = GetEffective(HighlightCategory::NPC, found->second);
    }
    const auto type = m_npcTypes.find(uint32_t(npc.m_type->id));
    if (type != m_npcTypes.end()) {
        AddNpcRef(type->second, pNpc);
        if (pStyle == nullptr) {
            pStyle = GetEffective(HighlightCategory::NPC_TYPE, type->second.m_mask);
        }
    }
    if (pStyle != nullptr) {
        npc.m_pHighlight = pStyle;
    }
}

void HighlightManager::OnObjAdded(const vmk::shared_ptr<GroundObject>& pObject, int32_t level, int32_t x, int32_t z)
{
    if (pObject == nullptr) {
        return;
    }
    const game::Coord absolute{level & 3, x + m_originX, z + m_originZ};
    const uint32_t packed = PackedOf(absolute.level, absolute.x, absolute.z);
    const uint32_t objId = uint32_t(pObject->m_id);
    const KeyTable& table = *FindKeyTable(HighlightCategory::OBJ, absolute);
    const auto found = table.find(uint64_t(packed) | (uint64_t(objId) << 32));
    const HighlightChannel* pStyle =
        found != table.end() ? GetEffective(HighlightCategory::OBJ, found->second) : nullptr;
    const auto type = m_objTypes.find(objId);
    if (type != m_objTypes.end()) {
        type->second.m_objects.emplace_back(packed, pObject);
        if (pStyle == nullptr) {
            pStyle = GetEffective(HighlightCategory::OBJ_TYPE, type->second.m_mask);
        }
    }
    if (pStyle != nullptr) {
        SetObjHighlight(*pObject, pStyle);
    }
}

const HighlightChannel* HighlightManager::LocStyleForHook(uint32_t locId, int32_t level, int32_t x, int32_t z,
                                                          LocTypeEntry** ppTypeEntry)
{
    const game::Coord absolute{level & 3, x + m_originX, z + m_originZ};
    const uint32_t packed = PackedOf(absolute.level, absolute.x, absolute.z);
    const KeyTable& table = *FindKeyTable(HighlightCategory::LOC, absolute);
    const auto found = table.find(uint64_t(packed) | (uint64_t(locId) << 32));
    const HighlightChannel* pStyle =
        found != table.end() ? GetEffective(HighlightCategory::LOC, found->second) : nullptr;
    const auto type = m_locTypes.find(locId);
    *ppTypeEntry = type != m_locTypes.end() ? &type->second : nullptr;
    if (pStyle == nullptr && *ppTypeEntry != nullptr) {
        pStyle = GetEffective(HighlightCategory::LOC_TYPE, (*ppTypeEntry)->m_mask);
    }
    return pStyle;
}

void HighlightManager::ApplyToWall(const vmk::shared_ptr<tidemark::Wall>& pWall, int32_t locId, int32_t level,
                                   int32_t x, int32_t z)
{
    if (pWall == nullptr) {
        return;
    }
    LocTypeEntry* pType = nullptr;
    const HighlightChannel* pStyle = LocStyleForHook(uint32_t(locId), level, x, z, &pType);
    if (pType != nullptr) {
        pType->m_walls.emplace_back(PackedOf(level, x + m_originX, z + m_originZ), pWall);
    }
    if (pStyle != nullptr) {
        pWall->m_highlight = pStyle->ToRecord();
    }
}

void HighlightManager::ApplyToWallDecor(const vmk::shared_ptr<tidemark::WallDecor>& pDecor, int32_t locId,
                                        int32_t level, int32_t x, int32_t z)
{
    if (pDecor == nullptr) {
        return;
    }
    LocTypeEntry* pType = nullptr;
    const HighlightChannel* pStyle = LocStyleForHook(uint32_t(locId), level, x, z, &pType);
    if (pType != nullptr) {
        pType->m_wallDecors.emplace_back(PackedOf(level, x + m_originX, z + m_originZ), pDecor);
    }
    if (pStyle != nullptr) {
        pDecor->m_highlight = pStyle->ToRecord();
    }
}

void HighlightManager::ApplyToGroundDecor(const vmk::shared_ptr<tidemark::GroundDecor>& pGroundDecor, int32_t locId,
                                          int32_t level, int32_t x, int32_t z)
{
    if (pGroundDecor == nullptr) {
        return;
    }
    LocTypeEntry* pType = nullptr;
    const HighlightChannel* pStyle = LocStyleForHook(uint32_t(locId), level, x, z, &pType);
    if (pType != nullptr) {
        pType->m_groundDecors.emplace_back(PackedOf(level, x + m_originX, z + m_originZ), pGroundDecor);
    }
    if (pStyle != nullptr) {
        pGroundDecor->m_highlight = pStyle->ToRecord();
    }
}

void HighlightManager::ApplyToLoc(const vmk::shared_ptr<tidemark::Loc>& pScenery, int32_t locId, int32_t level,
                                  int32_t x, int32_t z)
{
    if (pScenery == nullptr) {
        return;
    }
    LocTypeEntry* pType = nullptr;
    const HighlightChannel* pStyle = LocStyleForHook(uint32_t(locId), level, x, z, &pType);
    if (pType != nullptr) {
        pType->m_scenery.emplace_back(PackedOf(level, x + m_originX, z + m_originZ), pScenery);
    }
    if (pStyle != nullptr) {
        pScenery->m_highlight = pStyle->ToRecord();
    }
}

void HighlightManager::ApplyToTile(int32_t level, int32_t x, int32_t z)
{
    uint32_t mask = 0;
    if (InBuildArea(game::Coord{level, x, z})) {
        mask = m_buildTileMasks[(size_t(level) * BUILD_AREA_SIZE + size_t(x)) * BUILD_AREA_SIZE + size_t(z)];
    } else {
        const game::Coord absolute{level & 3, x + m_originX, z + m_originZ};
        const KeyTable& table = *FindKeyTable(HighlightCategory::TILE, absolute);
        const auto found = table.find(PackedOf(absolute.level, absolute.x, absolute.z));
        mask = found != table.end() ? found->second : 0;
    }
    if (mask == 0) {
        return;
    }
    const HighlightChannel* pStyle = GetEffective(HighlightCategory::TILE, mask);
    tidemark::World* pWorld = m_host.GetWorld();
    if (pStyle != nullptr && pWorld != nullptr) {
        pWorld->SetSquareHighlight(m_host.GetRenderLevel(level, x, z), x, z, pStyle->ToRecord());
    }
}

void HighlightManager::FillNpcType(int32_t typeId, NpcTypeEntry& entry)
{
    const int32_t count = m_host.GetNpcCount();
    for (int32_t position = 0; position < count; ++position) {
        vmk::shared_ptr<NPC> pNpc = m_host.GetNpcAt(position);
        if (pNpc != nullptr && pNpc->m_type != nullptr && pNpc->m_type->id == typeId) {
            AddNpcRef(entry, pNpc);
        }
    }
}

void HighlightManager::FillLocType(int32_t locId, LocTypeEntry& entry)
{
    tidemark::World* pWorld = m_host.GetWorld();
    if (pWorld == nullptr) {
        return;
    }
    for (int32_t level = 0; level < LEVELS; ++level) {
        for (int32_t x = 0; x < BUILD_AREA_SIZE; ++x) {
            for (int32_t z = 0; z < BUILD_AREA_SIZE; ++z) {
                const uint32_t packed = PackedOf(level, x + m_originX, z + m_originZ);
                if (auto pWall = pWorld->GetWall(level, x, z);
                    pWall != nullptr && tidemark::TypeCode::GetId(pWall->m_typecode) == locId) {
                    entry.m_walls.emplace_back(packed, pWall);
                }
                if (auto pDecor = pWorld->GetDecor(level, x, z);
                    pDecor != nullptr && tidemark::TypeCode::GetId(pDecor->m_typecode) == locId) {
                    entry.m_wallDecors.emplace_back(packed, pDecor);
                }
                if (auto pLoc = pWorld->GetLoc(level, x, z);
                    pLoc != nullptr && tidemark::TypeCode::GetId(pLoc->m_typecode) == locId) {
                    entry.m_scenery.emplace_back(packed, pLoc);
                }
                if (auto pGround = pWorld->GetGroundDecor(level, x, z);
                    pGround != nullptr && tidemark::TypeCode::GetId(pGround->m_typecode) == locId) {
                    entry.m_groundDecors.emplace_back(packed, pGround);
                }
            }
        }
    }
}

void HighlightManager::FillObjType(int32_t objId, ObjTypeEntry& entry)
{
    for (int32_t level = 0; level < LEVELS; ++level) {
        for (int32_t x = 0; x < BUILD_AREA_SIZE; ++x) {
            for (int32_t z = 0; z < BUILD_AREA_SIZE; ++z) {
                for (const vmk::shared_ptr<GroundObject>& pObject : m_host.GetGroundObjList(level, x, z)) {
                    if (pObject != nullptr && pObject->m_id == objId) {
                        entry.m_objects.emplace_back(PackedOf(level, x + m_originX, z + m_originZ), pObject);
                    }
                }
            }
        }
    }
}

} // namespace zun
