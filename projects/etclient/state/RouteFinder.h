#pragma once
// Walking routes over one level's collision map: a breadth-first search over
// a 128 x 128 tile window centred on the mover, eight moves of equal cost
// tried west, east, south, north, then south-west, south-east, north-west,
// north-east, with the footprint of a size x size mover; optionally the
// reachable tile nearest to an unreachable target. The result is the
// route's turning points (checkpoints).
//
// The client's entity service owns one; its grids (about 200 KB) are made
// with it and reused by every search, so a search allocates nothing. Not
// re-entrant; logic thread only.
//
// The search queue holds the whole window, so no frontier wraps over live
// entries, and the trace-back is bounded by it. Tiles of the window beyond
// the map read as blocked. Sizes below 1 count as 1 and above MAX_SIZE as
// MAX_SIZE, so every search is bounded in time (docs/route-finding.md).

#include <cstdint>

namespace zun {

class CollisionMap;

// What a search looks for: the target rectangle (south-west tile and size,
// used by the nearest-tile fallback) and when a mover has arrived.
class RouteTarget {
public:
    RouteTarget(int32_t x, int32_t z, int32_t sizeX, int32_t sizeZ) : m_x(x), m_z(z), m_sizeX(sizeX), m_sizeZ(sizeZ)
    {
    }
    virtual ~RouteTarget() = default;

    virtual bool HasArrived(int32_t size, int32_t x, int32_t z, const CollisionMap& map) const = 0;

    int32_t m_x;
    int32_t m_z;
    int32_t m_sizeX;
    int32_t m_sizeZ;
};

// Arrived exactly on the target tile, whatever the mover's size.
class ExactTileTarget final : public RouteTarget {
public:
    ExactTileTarget(int32_t x, int32_t z) : RouteTarget(x, z, 1, 1) {}

    bool HasArrived(int32_t size, int32_t x, int32_t z, const CollisionMap& map) const override;
};

class RouteFinder {
public:
    static constexpr int32_t WINDOW = 128;
    static constexpr int32_t MAX_CHECKPOINTS = 50;
    // The largest mover a search takes; larger sizes search as this one.
    static constexpr int32_t MAX_SIZE = 16;

    RouteFinder() = default;
    RouteFinder(const RouteFinder&) = delete;
    RouteFinder& operator=(const RouteFinder&) = delete;

    // The route from (srcX, srcZ) for a size x size mover: its checkpoints in
    // walking order in outX/outZ (room for MAX_CHECKPOINTS each, the nearest
    // ones kept when there are more) and their count; 0 when the route ends
    // on the source (written as the one entry), -1 when there is none. With
    // nearestIfUnreachable an unreachable target routes to the reachable tile
    // nearest its rectangle (within 10 tiles and 99 moves).
    int32_t FindRoute(int32_t srcX, int32_t srcZ, int32_t size, const RouteTarget& target, const CollisionMap& map,
                      bool nearestIfUnreachable, int32_t* outX, int32_t* outZ);

    // The tile at which the last search stopped.
    int32_t GetLastX() const { return m_lastX; }
    int32_t GetLastZ() const { return m_lastZ; }
    // Moves from the last search's source to a window tile (absolute), or
    // NOT_VISITED.
    static constexpr int32_t NOT_VISITED = 99999999;
    int32_t GetDistance(int32_t x, int32_t z) const;

private:
    static constexpr int32_t CELLS = WINDOW * WINDOW;

    // Copies the window's collision words; blocked beyond the map.
    void LoadWindow(const CollisionMap& map);
    template <int32_t N>
    bool Search(int32_t size, const RouteTarget& target, const CollisionMap& map);
    bool SearchAnySize(int32_t size, const RouteTarget& target, const CollisionMap& map);
    bool FindNearest(const RouteTarget& target, int32_t& endGx, int32_t& endGz) const;

    int32_t m_baseX = 0;
    int32_t m_baseZ = 0;
    int32_t m_lastX = 0;
    int32_t m_lastZ = 0;
    // [gx * WINDOW + gz]: the step back towards the source (1 +z, 2 +x,
    // 4 -z, 8 -x, 99 the source, 0 not visited), the moves from the source,
    // and the collision word.
    int32_t m_directions[CELLS] = {};
    int32_t m_distances[CELLS] = {};
    int32_t m_words[CELLS] = {};
    // The search queue (window cells) and then the trace-back's turning
    // points; each holds every cell of the window.
    uint16_t m_queue[CELLS] = {};
    int32_t m_turnX[CELLS] = {};
    int32_t m_turnZ[CELLS] = {};
};

} // namespace zun
