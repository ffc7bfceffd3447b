#pragma once
// The common record of players and NPCs: where the entity stands and the
// route it walks, its base animations and current sequence, spot animation,
// forced movement, overhead text, four hit mark slots, at most four head
// bars and tint. Held by shared pointers in the client's player and NPC
// tables (and by scripts and the minimenu while they use it); logic thread
// only. The server-update decoders call the operations below; the movement
// and animation steps and the drawing read the fields.

#include "libs/vmk/Containers.h"
#include "libs/vmk/SmallContainers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <utility>

namespace zun {

namespace tidemark {
class HeadbarType;
}

// One change of a head bar: from `m_startFill` to `m_endFill` over
// `m_duration` cycles from `m_startCycle`.
struct HeadBarUpdate {
    int32_t m_startCycle = 0;
    int32_t m_startFill = 0;
    int32_t m_endFill = 0;
    int32_t m_duration = 0;
};

// A head bar of one type with its updates, at most four, by ascending cycle.
class HeadBar {
public:
    static constexpr size_t MAX_UPDATES = 4;

    explicit HeadBar(vmk::shared_ptr<tidemark::HeadbarType> pType) : m_pType(std::move(pType)) {}

    // An update of the same cycle is overwritten; otherwise it goes after the
    // last earlier one (dropping the oldest of four), or in front of them
    // all while there is room.
    void AddUpdate(int32_t cycle, int32_t startFill, int32_t endFill, int32_t duration);

    const vmk::shared_ptr<tidemark::HeadbarType>& GetType() const { return m_pType; }
    // The update to show at `cycle`, or null; updates whose display ended
    // before it are dropped (drawing/ClientEntityOverlays.cpp).
    const HeadBarUpdate* GetCurrentUpdate(int32_t cycle);
    // One spare place: an update goes in before the oldest comes out.
    const vmk::static_vector<HeadBarUpdate, MAX_UPDATES + 1>& GetUpdates() const { return m_updates; }

private:
    vmk::shared_ptr<tidemark::HeadbarType> m_pType;
    vmk::static_vector<HeadBarUpdate, MAX_UPDATES + 1> m_updates;
};

class ClientEntity {
public:
    static constexpr int32_t ROUTE_CAPACITY = 10;
    // The route holds at most this many steps; a further step drops the
    // oldest.
    static constexpr int32_t MAX_ROUTE_LENGTH = 9;
    // Fine units per tile.
    static constexpr int32_t FINE_PER_TILE = 128;
    static constexpr int32_t HITMARK_SLOTS = 4;
    static constexpr size_t MAX_HEAD_BARS = 4;
    // Further from the route head than this in either axis, PlaceAt
    // teleports instead of walking.
    static constexpr int32_t MAX_WALK_DISTANCE = 8;
    // A sequence whose standing mode is this stops when the entity moves.
    static constexpr int32_t SEQ_CANCELLED_BY_MOVEMENT = 1;

    virtual ~ClientEntity() = default;

    // The client's cycle counter, which the tint interval is measured in;
    // the client points this at its counter while it lives (null: cycle 0).
    static void SetCycleSource(const int32_t* pCycle);
    static int32_t GetCycle();

    // The drawable-entity interface: none of the entities is a lit, unlit or
    // location model.
    virtual bool IsLit() const { return false; }
    virtual bool IsUnlit() const { return false; }
    virtual bool IsLocEntity() const { return false; }
    virtual bool IsNpc() const { return false; }
    virtual bool IsReady() const { return false; }

    // Shifts the entity by (dx, dz) tiles: its route and its fine position.
    // The rebuilt area moves under it by the opposite amount.
    void MoveBy(int32_t dx, int32_t dz)
    {
        for (int32_t i = 0; i < ROUTE_CAPACITY; ++i) {
            m_routeX[i] += dx;
            m_routeZ[i] += dz;
        }
        m_fineX += dx * FINE_PER_TILE;
        m_fineZ += dz * FINE_PER_TILE;
    }

    // Direction codes 0-7: (dx, dz) of one step, x east, z north.
    static constexpr int32_t DIRECTION_DX[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
    static constexpr int32_t DIRECTION_DZ[8] = {1, 1, 1, 0, 0, -1, -1, -1};

    // Queues one step from the route head in `direction` (0-7) at `speed`
    // (0 crawl, 1 walk, 2 run).
    void Step(int32_t direction, int32_t speed);
    // Places the entity on a tile: a walk from the route head when the tile
    // is within MAX_WALK_DISTANCE of it in both axes, else (or with
    // `teleport`) a jump there with the route reset.
    void PlaceAt(int32_t x, int32_t z, bool teleport);
    // Puts a hit mark into one of the four slots by the type's replace mode;
    // it shows until cycle + delay + the type's duration. False when no
    // slot took it.
    bool AddHitmark(int32_t type, int32_t value, int32_t type2, int32_t value2, int32_t cycle, int32_t delay);
    // Adds an update to the bar of that type, or a new bar placed by its
    // type's sort order, replacing a bar of lower priority when four are
    // shown already. False when the update was dropped.
    bool AddHeadBar(int32_t id, int32_t cycle, int32_t duration, int32_t delay, int32_t startFill, int32_t endFill);
    // Removes every bar of that type.
    void RemoveHeadBar(int32_t id);

    // Pushes a route step: the route keeps at most MAX_ROUTE_LENGTH steps,
    // the oldest dropping out; entry 0 becomes the new destination.
    void PushRouteStep(int32_t x, int32_t z, int32_t speed);
    // Empties the route and stands the entity on the tile for its size.
    void ResetRouteAt(int32_t x, int32_t z, int32_t size);
    // A sequence that movement interrupts stops.
    void CancelSequenceOnMove();

    // Position in fine units (128 per tile); at rest tile x 128 + size x 64.
    int32_t m_fineX = 0;
    int32_t m_fineZ = 0;
    // Current facing, 0-2047 (0 south, 512 west, 1024 north, 1536 east).
    int32_t m_orientation = 0;
    // Side length in tiles.
    int32_t m_size = 1;
    // Base animations (sequence ids), -1 for none.
    int32_t m_readyAnim = -1;
    int32_t m_turnLeftAnim = -1;
    int32_t m_turnRightAnim = -1;
    int32_t m_walkAnim = -1;
    int32_t m_walkBackAnim = -1;
    int32_t m_walkLeftAnim = -1;
    int32_t m_walkRightAnim = -1;
    int32_t m_runAnim = -1;
    // Overhead chat (UTF-8) and the cycles it stays.
    vmk::string m_overheadText;
    int32_t m_overheadTextCycles = 100;
    // Hit mark slots and the next slot to try (0-3).
    int8_t m_hitmarkNext = 0;
    int32_t m_hitmarkType[HITMARK_SLOTS] = {};
    int32_t m_hitmarkValue[HITMARK_SLOTS] = {};
    int32_t m_hitmarkEndCycle[HITMARK_SLOTS] = {};
    int32_t m_hitmarkType2[HITMARK_SLOTS] = {};
    int32_t m_hitmarkValue2[HITMARK_SLOTS] = {};
    // At most MAX_HEAD_BARS, front first.
    vmk::list<vmk::shared_ptr<HeadBar>> m_headBars;
    // Entity to keep facing: -1 none, 0-32767 an NPC, 32768 + i player i.
    int32_t m_faceEntity = -1;
    bool m_faceEntityClear = false;
    // Facing asked for by a face-coordinate update, -1 none.
    int32_t m_faceCoordAngle = -1;
    bool m_instantTurn = false;
    int32_t m_movementAnim = -1;
    int32_t m_movementAnimFrame = 0;
    // Ticks spent in the base animation's current frame.
    int32_t m_movementAnimFrameCycle = 0;
    // The current sequence: its frame, cycles into it, cycles until it
    // starts, loops done.
    int32_t m_seq = -1;
    int32_t m_seqFrame = 0;
    int32_t m_seqFrameCycle = 0;
    int32_t m_seqDelay = 0;
    int32_t m_seqLoops = 0;
    // The playing classic sequence's footprint flag, set by each tick's
    // animation step (0 otherwise).
    uint8_t m_seqFlag = 0;
    // The spot animation (effect animation id); frame -1 until it starts.
    int32_t m_spotAnim = -1;
    int32_t m_spotAnimFrame = 0;
    int32_t m_spotAnimFrameCycle = 0;
    int32_t m_spotAnimStartCycle = 0;
    int32_t m_spotAnimHeight = 0;
    // Forced movement: tiles, cycles and facing.
    int32_t m_forceMoveStartX = 0;
    int32_t m_forceMoveEndX = 0;
    int32_t m_forceMoveStartZ = 0;
    int32_t m_forceMoveEndZ = 0;
    int32_t m_forceMoveStartCycle = 0;
    int32_t m_forceMoveEndCycle = 0;
    int32_t m_forceMoveDirection = 0;
    // Client cycle of the last NPC information that listed the entity.
    int32_t m_lastUpdateCycle = 0;
    int32_t m_modelHeight = 200;
    int32_t m_targetOrientation = 0;
    int32_t m_turnTicks = 0;
    int32_t m_turnSpeed = 32;
    // Route steps queued (0 to 9); entry 0 is the newest, the destination.
    int32_t m_routeLength = 0;
    int32_t m_routeX[ROUTE_CAPACITY] = {};
    int32_t m_routeZ[ROUTE_CAPACITY] = {};
    // Speed of each step: 0 crawl, 1 walk, 2 run.
    uint8_t m_routeSpeed[ROUTE_CAPACITY] = {};
    // Moves held back by an action sequence, caught up later.
    int32_t m_catchUpSteps = 0;
    // The route length when the sequence started.
    int32_t m_seqRouteLength = 0;
    // Tint over [start, end) in client cycles; amount 0 is none.
    int32_t m_tintStartCycle = -1;
    int32_t m_tintEndCycle = -1;
    uint8_t m_tintHue = 0;
    uint8_t m_tintSaturation = 0;
    uint8_t m_tintLightness = 0;
    uint8_t m_tintAmount = 0;
    // Interface overlays attached to the entity, by id.
    vmk::set<int32_t> m_overlays;
    // The scripts' keys of those overlays: key -> slot (also in m_overlays).
    vmk::map<int32_t, int32_t> m_overlayKeys;
    // The world view's placement: the client cycle it was last placed at,
    // and SHARED_TILE_DRAWN when it stood in the scene itself, else the code
    // of the entity placed earlier on the same tile centre (its overlays
    // are drawn with that entity's).
    static constexpr int32_t SHARED_TILE_DRAWN = -65536;
    int32_t m_lastPlacedCycle = 0;
    int32_t m_sharedTileCode = SHARED_TILE_DRAWN;
};

} // namespace zun
