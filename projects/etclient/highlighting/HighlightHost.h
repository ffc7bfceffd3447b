#pragma once
// What the highlight manager asks of the client: the region-mode zone table
// and template coordinates, the NPC and player tables, the ground-object
// piles and their stacks, the World, the render level of a square and the
// account's highlight folder. The client answers (ClientHighlightHost);
// tests give their own. Logic thread only.

#include "libs/game/kestrel5/coord/Coord.h"
#include "libs/hal/file/FilePath.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "projects/etclient/buildarea/GroundObject.h"

#include <cstdint>
#include <span>

namespace zun {

class NPC;
class Player;
namespace tidemark {
class World;
} // namespace tidemark

// Where a built zone of a region-mode map was copied from; all -1 when the
// zone is empty.
struct HighlightZoneSource {
    int32_t m_sourceZoneX = -1;
    int32_t m_sourceZoneZ = -1;
    int32_t m_sourceLevel = -1;
    int32_t m_rotation = -1;
    bool IsSet() const
    {
        return m_sourceZoneX != -1 && m_sourceZoneZ != -1 && m_sourceLevel != -1 && m_rotation != -1;
    }
};

class HighlightHost {
public:
    static constexpr int32_t PLAYER_SLOTS = 2048;
    static constexpr int32_t ZONES = 13;

    virtual ~HighlightHost() = default;

    virtual bool IsMapBuildRegionMode() const = 0;
    // The template tile an instance-area coordinate was copied from; any
    // other coordinate comes back unchanged.
    virtual game::Coord GetTemplateCoord(const game::Coord& coord) const = 0;
    // Level 0-3, zone x and z 0-12.
    virtual HighlightZoneSource GetZoneSource(int32_t level, int32_t zoneX, int32_t zoneZ) const = 0;

    // The NPCs in the server's list: the count and the NPC at a position.
    virtual int32_t GetNpcCount() const = 0;
    virtual vmk::shared_ptr<NPC> GetNpcAt(int32_t position) const = 0;
    // The NPC in slot `index`, or null.
    virtual NPC* GetNpc(uint32_t index) const = 0;
    // Every slot of the NPC table, by index (empty ones null); valid until
    // the table changes.
    virtual std::span<const vmk::shared_ptr<NPC>> GetNpcSlots() const = 0;
    // The player in slot `index` (0-2047), or null.
    virtual Player* GetPlayer(uint32_t index) const = 0;

    // The pile of a build-area tile (level 0-3, x and z 0-103).
    virtual GroundObjList& GetGroundObjList(int32_t level, int32_t x, int32_t z) = 0;
    // Rebuilds the drawn stack of a build-area tile.
    virtual void UpdateGroundObjStack(int32_t x, int32_t z) = 0;

    // The scene; null when the client has none.
    virtual tidemark::World* GetWorld() = 0;
    // The level on which square (level, x, z) is drawn (bridges lower it).
    virtual int32_t GetRenderLevel(int32_t level, int32_t x, int32_t z) const = 0;

    // The signed-in account's highlight folder; empty when no account is
    // signed in (nothing is then read or written).
    virtual FilePath GetHighlightFolder() const = 0;
};

} // namespace zun
