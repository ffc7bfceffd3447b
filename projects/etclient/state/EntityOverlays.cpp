#include "projects/etclient/state/EntityOverlays.h"

#include "libs/vmk/managed_ptr/make_unique.h"

#include <algorithm>
#include <utility>

namespace zun {

constinit WarningChannel g_overlayWarnings{"entity overlays"};

bool TileOverlays::IsEmpty() const
{
    for (const auto& map : m_maps) {
        if (!map.empty()) {
            return false;
        }
    }
    return true;
}

EntityOverlays::EntityOverlays()
    : m_tiles(size_t(ClientConstants::LEVEL_COUNT) * ClientConstants::BUILD_AREA_SIZE *
              ClientConstants::BUILD_AREA_SIZE),
      m_tileNoted(m_tiles.size())
{
}

EntityOverlays::~EntityOverlays() = default;

bool EntityOverlays::CheckTile(const game::Coord& coord, int32_t mapIndex, const char* operation) const
{
    if (!ClientConstants::IsCoordInBuildArea(coord)) {
        g_overlayWarnings.Warn("%s: tile (%d, %d, %d) is outside the build area.", operation,
                               static_cast<int>(coord.level), static_cast<int>(coord.x), static_cast<int>(coord.z));
        return false;
    }
    if (uint32_t(mapIndex) >= uint32_t(MAP_COUNT)) {
        g_overlayWarnings.Warn("%s: map %d does not exist.", operation, static_cast<int>(mapIndex));
        return false;
    }
    return true;
}

void EntityOverlays::DropIfEmpty(size_t tile)
{
    if (m_tiles[tile] != nullptr && m_tiles[tile]->IsEmpty()) {
        m_tiles[tile] = nullptr;
    }
}

int32_t EntityOverlays::Add(int32_t key, const game::Coord& coord, int32_t mapIndex)
{
    if (!CheckTile(coord, mapIndex, "Add")) {
        return -1;
    }
    const size_t tile = TileIndex(coord);
    std::unique_ptr<TileOverlays>& pTile = m_tiles[tile];
    if (pTile == nullptr) {
        pTile = std::make_unique<TileOverlays>();
        if (m_tileNoted[tile] == 0) {
            m_tileNoted[tile] = 1;
            m_tilesMade.push_back(uint32_t(tile));
        }
    }
    auto& map = pTile->m_maps[mapIndex];
    const auto found = map.find(key);
    if (found != map.end()) {
        // A new root either way, even when the slot number comes back.
        FreeSlot(found->second);
        found->second = AllocateSlot();
        return found->second;
    }
    const int32_t slot = AllocateSlot();
    if (slot < 0) {
        DropIfEmpty(TileIndex(coord));
        return -1;
    }
    map.emplace(key, slot);
    return slot;
}

int32_t EntityOverlays::Find(int32_t key, const game::Coord& coord, int32_t mapIndex) const
{
    if (!CheckTile(coord, mapIndex, "Find")) {
        return -1;
    }
    const TileOverlays* pTile = m_tiles[TileIndex(coord)].get();
    if (pTile == nullptr) {
        return -1;
    }
    const auto found = pTile->m_maps[mapIndex].find(key);
    return found != pTile->m_maps[mapIndex].end() ? found->second : -1;
}

void EntityOverlays::RemoveKey(int32_t key, const game::Coord& coord, int32_t mapIndex)
{
    if (!CheckTile(coord, mapIndex, "RemoveKey")) {
        return;
    }
    const size_t tile = TileIndex(coord);
    if (m_tiles[tile] == nullptr) {
        return;
    }
    auto& map = m_tiles[tile]->m_maps[mapIndex];
    const auto found = map.find(key);
    if (found == map.end()) {
        return;
    }
    FreeSlot(found->second);
    map.erase(found);
    DropIfEmpty(tile);
}

void EntityOverlays::RemoveMap(const game::Coord& coord, int32_t mapIndex)
{
    if (!CheckTile(coord, mapIndex, "RemoveMap")) {
        return;
    }
    const size_t tile = TileIndex(coord);
    if (m_tiles[tile] == nullptr) {
        return;
    }
    auto& map = m_tiles[tile]->m_maps[mapIndex];
    for (const auto& [key, slot] : map) {
        FreeSlot(slot);
    }
    map.clear();
    DropIfEmpty(tile);
}

bool EntityOverlays::HasOverlaysAt(const game::Coord& coord) const
{
    if (!CheckTile(coord, TILE_MAP, "HasOverlaysAt")) {
        return false;
    }
    const TileOverlays* pTile = m_tiles[TileIndex(coord)].get();
    return pTile != nullptr && !pTile->IsEmpty();
}

const TileOverlays* EntityOverlays::GetTile(const game::Coord& coord) const
{
    if (!CheckTile(coord, TILE_MAP, "GetTile")) {
        return nullptr;
    }
    return m_tiles[TileIndex(coord)].get();
}

void EntityOverlays::Clear()
{
    // In tile order, as a walk of the whole table frees the slots (the
    // order the pool hands them out again).
    std::sort(m_tilesMade.begin(), m_tilesMade.end());
    for (const uint32_t tile : m_tilesMade) {
        m_tileNoted[tile] = 0;
        std::unique_ptr<TileOverlays>& pTile = m_tiles[tile];
        if (pTile == nullptr) {
            continue;
        }
        for (const auto& map : pTile->m_maps) {
            for (const auto& [key, slot] : map) {
                FreeSlot(slot);
            }
        }
        pTile = nullptr;
    }
    m_tilesMade.clear();
}

int32_t EntityOverlays::AllocateSlot()
{
    if (m_pool.GetFreeCount() == 0 && m_pool.GetSize() >= MAX_SLOTS) {
        g_overlayWarnings.Warn("All %d overlay slots are in use: no overlay added.", static_cast<int>(MAX_SLOTS));
        return -1;
    }
    const int32_t slot = m_pool.Acquire();
    vmk::shared_ptr<IfType> pRoot = vmk::make_shared<IfType>(slot);
    pRoot->m_isNewFormat = true;
    pRoot->m_type = IfType::TYPE_LAYER;
    pRoot->m_isOverlay = true;
    pRoot->m_layer = -1;
    OverlaySlot& record = *m_pool.Get(slot);
    record.m_components.clear();
    record.m_components.push_back(std::move(pRoot));
    return slot;
}

void EntityOverlays::FreeSlot(int32_t slot)
{
    if (!m_pool.Release(slot)) {
        g_overlayWarnings.Warn("Slot %d is %s: nothing freed.", static_cast<int>(slot),
                               slot >= 0 && slot < m_pool.GetSize() ? "free already" : "outside the pool");
    }
}

vmk::shared_ptr<IfType> EntityOverlays::GetComponent(int32_t slot) const
{
    if (!m_pool.IsInUse(slot)) {
        return nullptr;
    }
    const OverlaySlot& record = *m_pool.Get(slot);
    return record.m_components.empty() ? nullptr : record.m_components.front();
}

} // namespace zun
