#pragma once
// The client's build area: its origin (the absolute tile of its south-west
// corner), the level the client shows, the zone base of the zone messages
// and the centre zone of the last rebuild; the map squares of the last
// region rebuild and, for an instanced region, the template of each zone;
// the ground-object piles of the area's tiles by level; the walking flags of
// each level's tiles (the collision maps); the pending location changes;
// whether the last map build had no environment data and whether a build
// finished since the in-game tick last looked; and the value client message
// 6 carries when its caller asks for it.
//
// Owned by the client for its whole life. The region rebuild, the map build
// and the zone messages (buildarea/ClientRegion.cpp, ClientMapBuild.cpp,
// ClientZoneMessages.cpp), the location-change step (ClientLocChanges.cpp),
// the login (which forgets the last rebuild's centre), the player positions
// (which set the level) and the logout change it through the client;
// scripts, the console, the world view, the minimap, the input, the camera,
// the highlights and the entities read it through `Client::GetBuildArea()`
// or the client's forwarders (`Client::GetMapBaseX` and the like). On the
// logic thread only. The environment-absent flag is kept atomic (its store
// sequentially consistent), so that a reader on another thread would see
// the last build's answer; today the map build (its writer) and the world
// view's sky-box colour step (its reader) both run on the logic thread.
//
// It reaches nothing of the rest of the client: what a change means to the
// scene, the scripts or the entities stays a step of `Client`.

#include "libs/bytepacking/Packet.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "projects/etclient/buildarea/GroundObject.h"
#include "projects/etclient/state/LocChangeList.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

namespace zun {

class CollisionMap;

class ClientBuildArea {
public:
    static constexpr int32_t LEVEL_COUNT = 4;
    // The build area: 104 x 104 tiles, 13 x 13 zones of 8 x 8 tiles.
    static constexpr int32_t BUILD_AREA_SIZE = 104;
    static constexpr int32_t BUILD_AREA_ZONES = 13;
    // A tile's pile holds at most this many objects: a new one beyond it
    // pushes out the one that came first.
    static constexpr size_t GROUND_OBJ_PILE_CAP = 128;

    // One map square of the rebuilt region, which the map build loads.
    struct MapSquare {
        int32_t m_squareX = -1;
        int32_t m_squareZ = -1;
        // The 128-bit key of the square's location data, words as sent.
        uint32_t m_locationKey[4] = {};
        // Group ids in the map archive; -1 when the name is absent.
        int32_t m_terrainGroup = 0;
        int32_t m_locationsGroup = 0;
        int32_t m_environmentGroup = 0;
        // What the map build fetched for it (empty until the file arrived);
        // each is read from position 0 and set back there after each read.
        vmk::shared_ptr<CheckedPacket> m_pTerrainData;
        vmk::shared_ptr<CheckedPacket> m_pLocationData;
        vmk::shared_ptr<CheckedPacket> m_pEnvironmentData;
    };
    // Where an instanced zone is copied from; all -1 for an empty zone.
    struct ZoneTemplate {
        int32_t m_sourceZoneX = -1;
        int32_t m_sourceZoneZ = -1;
        int32_t m_sourceLevel = -1;
        int32_t m_rotation = -1;
        bool IsEmpty() const { return m_sourceZoneX == -1; }
    };
    using ZoneTemplateTable = ZoneTemplate[LEVEL_COUNT][BUILD_AREA_ZONES][BUILD_AREA_ZONES];

    // Makes the four levels' collision maps (borders blocked, the rest not
    // loaded).
    ClientBuildArea();
    ~ClientBuildArea();
    ClientBuildArea(const ClientBuildArea&) = delete;
    ClientBuildArea& operator=(const ClientBuildArea&) = delete;

    // ---- The origin, the level and the zone base ----
    // The absolute tile of the build area's south-west corner; the region
    // rebuild moves it (tests and tools set it directly).
    int32_t GetMapBaseX() const { return m_mapBaseX; }
    int32_t GetMapBaseZ() const { return m_mapBaseZ; }
    void SetMapBase(int32_t x, int32_t z)
    {
        m_mapBaseX = x;
        m_mapBaseZ = z;
    }
    // The level the client shows (0-3).
    int32_t GetCurrentLevel() const { return m_currentLevel; }
    void SetCurrentLevel(int32_t level) { m_currentLevel = level; }
    // The build-area tile of the zone the zone messages work on: set by the
    // zone-base messages, added to each message's position in its zone.
    int32_t GetZoneX() const { return m_zoneX; }
    int32_t GetZoneZ() const { return m_zoneZ; }
    void SetZone(int32_t x, int32_t z)
    {
        m_zoneX = x;
        m_zoneZ = z;
    }
    // The centre zone of the last rebuild; -1 (`ForgetLastRebuild`, as the
    // login does) makes the next rebuild run whatever its centre.
    int32_t GetLastRebuildZoneX() const { return m_lastRebuildZoneX; }
    int32_t GetLastRebuildZoneZ() const { return m_lastRebuildZoneZ; }
    void SetLastRebuildZone(int32_t zoneX, int32_t zoneZ)
    {
        m_lastRebuildZoneX = zoneX;
        m_lastRebuildZoneZ = zoneZ;
    }
    void ForgetLastRebuild() { SetLastRebuildZone(-1, -1); }
    // Leaves a few map squares of two areas out of a normal rebuild.
    bool IsSpecialArea() const { return m_specialArea; }
    void SetSpecialArea(bool special) { m_specialArea = special; }

    // ---- The region of the last rebuild ----
    // Its squares, in the order they were listed.
    const vmk::vector<MapSquare>& GetRegionSquares() const { return m_regionSquares; }
    vmk::vector<MapSquare>& GetRegionSquares() { return m_regionSquares; }
    const ZoneTemplate& GetZoneTemplate(int32_t level, int32_t zoneX, int32_t zoneZ) const
    {
        return m_zoneTemplates[level][zoneX][zoneZ];
    }
    bool IsRegionInstanced() const { return m_regionInstanced; }
    // A normal region: its squares; the zone templates stay as they were.
    void SetRegion(vmk::vector<MapSquare>& squares);
    // An instanced region: its squares and every zone's template.
    void SetInstancedRegion(vmk::vector<MapSquare>& squares, const ZoneTemplateTable& templates);

    // ---- Ground objects ----
    // The ground-object list of a build-area tile (level 0-3, x and z 0-103).
    // Scripts and the console pass any coordinate: outside the area the
    // answer is an empty list (warned), emptied again on every such call.
    GroundObjList& GetGroundObjList(int32_t level, int32_t x, int32_t z)
    {
        if (uint32_t(level) >= uint32_t(LEVEL_COUNT) || uint32_t(x) >= uint32_t(BUILD_AREA_SIZE) ||
            uint32_t(z) >= uint32_t(BUILD_AREA_SIZE)) [[unlikely]] {
            return GetGroundObjListOutside(level, x, z);
        }
        return m_groundObjs[(size_t(level) * BUILD_AREA_SIZE + size_t(x)) * BUILD_AREA_SIZE + size_t(z)];
    }
    GroundObjList& GetGroundObjListOutside(int32_t level, int32_t x, int32_t z);
    // An object's place in its pile: count x the object type's unit value,
    // worked out once per count (the pile is walked at every change).
    static int64_t GetGroundObjValue(GroundObject& object)
    {
        return object.m_hasValue && object.m_valueCount == object.m_count ? object.m_value
                                                                          : WorkOutGroundObjValue(object);
    }
    static int64_t WorkOutGroundObjValue(GroundObject& object);
    // Puts an object into a pile at its place (after those of equal value);
    // answers the object the cap pushed out, if any (it has left the pile).
    vmk::shared_ptr<GroundObject> InsertGroundObject(GroundObjList& list, vmk::shared_ptr<GroundObject> pObject);
    // Changes the count of the pile's object at `position`, moving it to
    // its new place.
    static void SetGroundObjCount(GroundObjList& list, size_t position, int32_t count);
    // Puts a pile changed from outside in order (equal values keep theirs);
    // a pile already in order is only checked.
    static void OrderGroundObjList(GroundObjList& list);
    // The area's origin moved by (dx, dz) tiles: each pile moves with its
    // tile, and the piles of tiles new to the area are empty.
    void ShiftGroundObjLists(int32_t dx, int32_t dz);

    // ---- Collision maps ----
    // The walking flags of a level's build-area tiles (104 x 104 from the
    // build area's tile 0, 0); null for a level outside 0-3.
    CollisionMap* GetCollisionMap(int32_t level) const
    {
        return uint32_t(level) < uint32_t(LEVEL_COUNT) ? m_pCollisionMaps[level].get() : nullptr;
    }
    // The four levels' maps, for the route finder; they live as long as
    // this object.
    std::span<const vmk::unique_ptr<CollisionMap>> GetCollisionMaps() const { return m_pCollisionMaps; }
    // The four levels' maps start afresh (borders blocked, the rest not
    // loaded): the region rebuild, the map build and logout.
    void ResetCollisionMaps();

    // ---- Location changes ----
    // The pending changes of the locations on the area's tiles, in the
    // order they came; the location-change step applies and ends them.
    LocChangeList& GetLocChanges() { return m_locChanges; }
    const LocChangeList& GetLocChanges() const { return m_locChanges; }

    // ---- The map build ----
    // Set by every build; the in-game tick clears it after the root
    // interface's input.
    bool IsMapRebuilt() const { return m_mapRebuilt; }
    void SetMapRebuilt(bool rebuilt) { m_mapRebuilt = rebuilt; }
    // No square of the last build had environment data (true before the
    // first build).
    bool IsEnvironmentAbsent() const { return m_environmentAbsent.load(); }
    void SetEnvironmentAbsent(bool absent) { m_environmentAbsent.store(absent); }
    // The value client message 6 carries when its caller asks for it.
    int32_t GetFocusPositionValue() const { return m_focusPositionValue; }
    void SetFocusPositionValue(int32_t value) { m_focusPositionValue = value; }

private:
    int32_t m_mapBaseX = 0;
    int32_t m_mapBaseZ = 0;
    int32_t m_currentLevel = 0;
    int32_t m_zoneX = 0;
    int32_t m_zoneZ = 0;
    int32_t m_lastRebuildZoneX = -1;
    int32_t m_lastRebuildZoneZ = -1;
    bool m_specialArea = false;
    vmk::vector<MapSquare> m_regionSquares;
    ZoneTemplateTable m_zoneTemplates;
    bool m_regionInstanced = false;
    // Numbers the objects the zone messages add, oldest lowest.
    uint64_t m_groundObjArrivals = 0;
    // [level][x][z], 104 x 104 per level.
    vmk::vector<GroundObjList> m_groundObjs =
        vmk::vector<GroundObjList>(size_t(LEVEL_COUNT) * BUILD_AREA_SIZE * BUILD_AREA_SIZE);
    // The empty list answered outside the area.
    GroundObjList m_groundObjsOutside;
    vmk::unique_ptr<CollisionMap> m_pCollisionMaps[LEVEL_COUNT];
    LocChangeList m_locChanges;
    bool m_mapRebuilt = false;
    std::atomic<bool> m_environmentAbsent{true};
    int32_t m_focusPositionValue = 0;
};

} // namespace zun
