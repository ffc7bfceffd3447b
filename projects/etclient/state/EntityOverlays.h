#pragma once
// The interface components that scripts attach to things in the world, so
// that a label, a bar or an icon is drawn over a location, a tile or a
// moving entity. Each overlay is a numbered slot holding the root component
// of its tree (a new layer marked as an overlay, whose combined id is the
// slot number); scripts build the contents as dynamic children of the root
// and address it by its slot number.
//
// Every overlay takes its slot from one pool. Overlays of locations and
// tiles are also keyed per build-area tile: five maps from key to slot per
// tile (maps 0-3: the location in that layer; map 4: the tile itself).
// Overlays of NPCs and players keep their slot numbers in the entity, and
// the entity's removal gives them back with Remove.
//
// The client holds one for its lifetime; the map build and logout clear the
// tile overlays. Numbers and coordinates come from scripts: a coordinate
// outside the build area, a map index outside 0-4, or a slot that is free
// or outside the pool is answered as absent (find -1, remove nothing) and
// warned about. Logic thread only.

#include "libs/game/kestrel5/coord/Coord.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/SmallContainers.h"
#include "libs/vmk/WarningChannel.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "projects/etclient/ClientConstants.h"
#include "projects/etclient/interfaces/IfType.h"
#include "projects/etclient/state/RandomAccessPool.h"

#include <cstdint>
#include <memory>

namespace zun {

extern constinit WarningChannel g_overlayWarnings;

struct OverlaySlot {
    // The root component while the slot is in use; empty while free. The
    // interface walks take it as it is (a component list), and a freed slot
    // keeps the list's room for its next use.
    vmk::vector<vmk::shared_ptr<IfType>> m_components;
    bool m_free = true;

    void Clear() { m_components.clear(); }
};

// The overlays of one tile: key -> slot, per map.
struct TileOverlays {
    static constexpr int32_t MAP_COUNT = 5;

    vmk::flat_map<int32_t, int32_t> m_maps[MAP_COUNT];

    bool IsEmpty() const;
};

class EntityOverlays {
public:
    static constexpr int32_t MAP_COUNT = TileOverlays::MAP_COUNT;
    // The map of overlays placed on the tile rather than on a location.
    static constexpr int32_t TILE_MAP = 4;
    static constexpr size_t INLINE_SLOTS = 64;
    // Slots in use at once: scripts choose the keys, so a loop of new keys
    // would grow the pool without end (docs/client-script-world-ops.md).
    static constexpr int32_t MAX_SLOTS = 8192;

    EntityOverlays();
    ~EntityOverlays();

    // Attaches a new overlay for the key to the tile's map and returns its
    // slot; a key already there gets a new root in a new slot. -1 when the
    // coordinate or map index is refused or every slot is taken.
    int32_t Add(int32_t key, const game::Coord& coord, int32_t mapIndex);
    // The key's slot, or -1.
    int32_t Find(int32_t key, const game::Coord& coord, int32_t mapIndex) const;
    // Frees the key's slot and removes the key.
    void RemoveKey(int32_t key, const game::Coord& coord, int32_t mapIndex);
    // Frees every slot of the map and empties it.
    void RemoveMap(const game::Coord& coord, int32_t mapIndex);
    bool HasOverlaysAt(const game::Coord& coord) const;
    // The tile's maps (null: none, or a refused coordinate).
    const TileOverlays* GetTile(const game::Coord& coord) const;
    // Frees every slot the tiles hold (entity overlays stay).
    void Clear();

    // A slot with a new root component; its number, or -1 (warned) when
    // MAX_SLOTS are in use.
    int32_t AllocateSlot();
    // Frees one slot (an entity's overlay).
    void Remove(int32_t slot) { FreeSlot(slot); }
    void FreeSlot(int32_t slot);
    bool IsValid(int32_t slot) const { return m_pool.IsInUse(slot); }
    // The slot's root component; empty outside the pool or for a free slot.
    vmk::shared_ptr<IfType> GetComponent(int32_t slot) const;
    // The slot record; null outside the pool.
    const OverlaySlot* GetSlot(int32_t slot) const { return m_pool.Get(slot); }
    // Calls `function` (slot number, slot) for every slot in use, in
    // ascending order.
    template <class F>
    void ForEachActive(F&& function) const
    {
        for (int32_t slot = 0; slot < m_pool.GetSize(); ++slot) {
            if (m_pool.IsInUse(slot)) {
                function(slot, *m_pool.Get(slot));
            }
        }
    }

    int32_t GetSlotCount() const { return m_pool.GetSize(); }
    int32_t GetFreeSlotCount() const { return m_pool.GetFreeCount(); }

private:
    // The tile's record (null: none); warns and gives false for a refused
    // coordinate or map index.
    bool CheckTile(const game::Coord& coord, int32_t mapIndex, const char* operation) const;
    static size_t TileIndex(const game::Coord& coord)
    {
        return (size_t(coord.level) * ClientConstants::BUILD_AREA_SIZE + size_t(coord.x)) *
                   ClientConstants::BUILD_AREA_SIZE +
               size_t(coord.z);
    }
    void DropIfEmpty(size_t tile);

    RandomAccessPool<OverlaySlot, INLINE_SLOTS> m_pool;
    // [level][x][z]; null for a tile without overlays.
    vmk::vector<std::unique_ptr<TileOverlays>> m_tiles;
    // The tiles that took a record since the last clear, each once (a tile
    // dropped since stays): a clear visits these rather than all 43,264
    // tiles, of which a session fills a few.
    vmk::vector<uint32_t> m_tilesMade;
    vmk::vector<uint8_t> m_tileNoted;
};

} // namespace zun
