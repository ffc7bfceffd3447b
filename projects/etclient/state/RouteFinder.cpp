#include "projects/etclient/state/RouteFinder.h"

#include "projects/etclient/state/CollisionMap.h"

#include <algorithm>
#include <cstring>

namespace zun {

namespace {

constexpr int32_t ROUTE_SOURCE = 99;
constexpr int32_t ROUTE_CENTRE = RouteFinder::WINDOW / 2;
// The fallback looks this far around the target, at tiles at most this many
// moves from the source.
constexpr int32_t ROUTE_NEAREST_REACH = 10;
constexpr int32_t ROUTE_NEAREST_MOVES = 99;

// Masks of the tile entered (and, for a diagonal, the tiles beside the
// corner): every one holds NOT_LOADED, BLOCKED_FLOOR, FLOOR_DECOR and LOC,
// plus the walls that face the mover.
constexpr int32_t ROUTE_W = 0x1240108;
constexpr int32_t ROUTE_E = 0x1240180;
constexpr int32_t ROUTE_S = 0x1240102;
constexpr int32_t ROUTE_N = 0x1240120;
constexpr int32_t ROUTE_SW = 0x124010e;
constexpr int32_t ROUTE_SE = 0x1240183;
constexpr int32_t ROUTE_NW = 0x1240138;
constexpr int32_t ROUTE_NE = 0x12401e0;
// Sides of a wide footprint: the west, east, south and north edges.
constexpr int32_t ROUTE_SIDE_W = 0x124013e;
constexpr int32_t ROUTE_SIDE_E = 0x12401e3;
constexpr int32_t ROUTE_SIDE_S = 0x124018f;
constexpr int32_t ROUTE_SIDE_N = 0x12401f8;

} // namespace

bool ExactTileTarget::HasArrived(int32_t size, int32_t x, int32_t z, const CollisionMap& map) const
{
    (void)size;
    (void)map;
    return x == m_x && z == m_z;
}

int32_t RouteFinder::GetDistance(int32_t x, int32_t z) const
{
    const int64_t gx = int64_t(x) - m_baseX;
    const int64_t gz = int64_t(z) - m_baseZ;
    if (gx < 0 || gx >= WINDOW || gz < 0 || gz >= WINDOW) {
        return NOT_VISITED;
    }
    return m_distances[gx * WINDOW + gz];
}

void RouteFinder::LoadWindow(const CollisionMap& map)
{
    const int64_t firstColumn = int64_t(m_baseX) - map.GetOriginX();
    const int64_t firstRow = int64_t(m_baseZ) - map.GetOriginZ();
    for (int32_t gx = 0; gx < WINDOW; ++gx) {
        int32_t* pColumn = m_words + gx * WINDOW;
        const int64_t column = firstColumn + gx;
        const int32_t* pSource = column >= 0 && column < map.GetWidth() ? map.GetColumn(int32_t(column)) : nullptr;
        if (pSource == nullptr) {
            std::fill(pColumn, pColumn + WINDOW, CollisionMap::BORDER);
            continue;
        }
        // Rows [from, to) of the window lie on the map.
        const int64_t from = std::clamp<int64_t>(-firstRow, 0, WINDOW);
        const int64_t to = std::clamp<int64_t>(int64_t(map.GetHeight()) - firstRow, from, WINDOW);
        std::fill(pColumn, pColumn + from, CollisionMap::BORDER);
        std::memcpy(pColumn + from, pSource + (firstRow + from), size_t(to - from) * sizeof(int32_t));
        std::fill(pColumn + to, pColumn + WINDOW, CollisionMap::BORDER);
    }
}

// N is the footprint for the fixed searches (1 and 2), 0 for any size.
template <int32_t N>
bool RouteFinder::Search(int32_t size, const RouteTarget& target, const CollisionMap& map)
{
    const int32_t n = N > 0 ? N : size;
    const int32_t far = WINDOW - n;
    const int32_t* const w = m_words;
    int32_t* const dir = m_directions;
    int32_t* const dist = m_distances;
    const int32_t source = ROUTE_CENTRE * WINDOW + ROUTE_CENTRE;
    dir[source] = ROUTE_SOURCE;
    dist[source] = 0;
    m_queue[0] = uint16_t(source);
    int32_t read = 0;
    int32_t write = 1;
    // Whether the word of the tile (dx, dz) from cell c is free of the mask.
    auto freeAt = [w](int32_t c, int32_t dx, int32_t dz, int32_t mask) {
        return (w[c + dx * WINDOW + dz] & mask) == 0;
    };
    while (true) {
        const int32_t c = m_queue[read];
        const int32_t gx = c / WINDOW;
        const int32_t gz = c % WINDOW;
        m_lastX = m_baseX + gx;
        m_lastZ = m_baseZ + gz;
        if (target.HasArrived(size, m_lastX, m_lastZ, map)) {
            return true;
        }
        const int32_t next = dist[c] + 1;
        auto take = [&](int32_t cell, int32_t code) {
            m_queue[write++] = uint16_t(cell);
            dir[cell] = code;
            dist[cell] = next;
        };
        const bool west = gx > 0;
        const bool east = gx < far;
        const bool south = gz > 0;
        const bool north = gz < far;
        if constexpr (N == 1) {
            if (west && dir[c - WINDOW] == 0 && freeAt(c, -1, 0, ROUTE_W)) {
                take(c - WINDOW, 2);
            }
            if (east && dir[c + WINDOW] == 0 && freeAt(c, 1, 0, ROUTE_E)) {
                take(c + WINDOW, 8);
            }
            if (south && dir[c - 1] == 0 && freeAt(c, 0, -1, ROUTE_S)) {
                take(c - 1, 1);
            }
            if (north && dir[c + 1] == 0 && freeAt(c, 0, 1, ROUTE_N)) {
                take(c + 1, 4);
            }
            if (west && south && dir[c - WINDOW - 1] == 0 && freeAt(c, -1, -1, ROUTE_SW) &&
                freeAt(c, -1, 0, ROUTE_W) && freeAt(c, 0, -1, ROUTE_S)) {
                take(c - WINDOW - 1, 3);
            }
            if (east && south && dir[c + WINDOW - 1] == 0 && freeAt(c, 1, -1, ROUTE_SE) &&
                freeAt(c, 1, 0, ROUTE_E) && freeAt(c, 0, -1, ROUTE_S)) {
                take(c + WINDOW - 1, 9);
            }
            if (west && north && dir[c - WINDOW + 1] == 0 && freeAt(c, -1, 1, ROUTE_NW) &&
                freeAt(c, -1, 0, ROUTE_W) && freeAt(c, 0, 1, ROUTE_N)) {
                take(c - WINDOW + 1, 6);
            }
            if (east && north && dir[c + WINDOW + 1] == 0 && freeAt(c, 1, 1, ROUTE_NE) &&
                freeAt(c, 1, 0, ROUTE_E) && freeAt(c, 0, 1, ROUTE_N)) {
                take(c + WINDOW + 1, 12);
            }
        } else {
            // The mover covers columns gx..gx+n-1 and rows gz..gz+n-1.
            auto column = [&](int32_t dx, int32_t from, int32_t to, int32_t mask) {
                for (int32_t k = from; k <= to; ++k) {
                    if (!freeAt(c, dx, k, mask)) {
                        return false;
                    }
                }
                return true;
            };
            auto row = [&](int32_t dz, int32_t from, int32_t to, int32_t mask) {
                for (int32_t k = from; k <= to; ++k) {
                    if (!freeAt(c, k, dz, mask)) {
                        return false;
                    }
                }
                return true;
            };
            if (west && dir[c - WINDOW] == 0 && freeAt(c, -1, 0, ROUTE_SW) && freeAt(c, -1, n - 1, ROUTE_NW) &&
                column(-1, 1, n - 2, ROUTE_SIDE_W)) {
                take(c - WINDOW, 2);
            }
            if (east && dir[c + WINDOW] == 0 && freeAt(c, n, 0, ROUTE_SE) && freeAt(c, n, n - 1, ROUTE_NE) &&
                column(n, 1, n - 2, ROUTE_SIDE_E)) {
                take(c + WINDOW, 8);
            }
            if (south && dir[c - 1] == 0 && freeAt(c, 0, -1, ROUTE_SW) && freeAt(c, n - 1, -1, ROUTE_SE) &&
                row(-1, 1, n - 2, ROUTE_SIDE_S)) {
                take(c - 1, 1);
            }
            if (north && dir[c + 1] == 0 && freeAt(c, 0, n, ROUTE_NW) && freeAt(c, n - 1, n, ROUTE_NE) &&
                row(n, 1, n - 2, ROUTE_SIDE_N)) {
                take(c + 1, 4);
            }
            if (west && south && dir[c - WINDOW - 1] == 0 && freeAt(c, -1, -1, ROUTE_SW) &&
                column(-1, 0, n - 2, ROUTE_SIDE_W) && row(-1, 0, n - 2, ROUTE_SIDE_S)) {
                take(c - WINDOW - 1, 3);
            }
            if (east && south && dir[c + WINDOW - 1] == 0 && freeAt(c, n, -1, ROUTE_SE) &&
                column(n, 0, n - 2, ROUTE_SIDE_E) && row(-1, 1, n - 1, ROUTE_SIDE_S)) {
                take(c + WINDOW - 1, 9);
            }
            if (west && north && dir[c - WINDOW + 1] == 0 && freeAt(c, -1, n, ROUTE_NW) &&
                column(-1, 1, n - 1, ROUTE_SIDE_W) && row(n, 0, n - 2, ROUTE_SIDE_N)) {
                take(c - WINDOW + 1, 6);
            }
            if (east && north && dir[c + WINDOW + 1] == 0 && freeAt(c, n, n, ROUTE_NE) &&
                row(n, 1, n - 1, ROUTE_SIDE_N) && column(n, 1, n - 1, ROUTE_SIDE_E)) {
                take(c + WINDOW + 1, 12);
            }
        }
        if (++read == write) {
            return false;
        }
    }
}

bool RouteFinder::FindNearest(const RouteTarget& target, int32_t& endGx, int32_t& endGz) const
{
    int64_t bestSquare = INT32_MAX;
    int32_t bestDistance = INT32_MAX;
    bool found = false;
    const int64_t tx = target.m_x;
    const int64_t tz = target.m_z;
    for (int64_t x = tx - ROUTE_NEAREST_REACH; x <= tx + ROUTE_NEAREST_REACH; ++x) {
        for (int64_t z = tz - ROUTE_NEAREST_REACH; z <= tz + ROUTE_NEAREST_REACH; ++z) {
            const int64_t gx = x - m_baseX;
            const int64_t gz = z - m_baseZ;
            if (gx < 0 || gx >= WINDOW || gz < 0 || gz >= WINDOW) {
                continue;
            }
            const int32_t distance = m_distances[gx * WINDOW + gz];
            if (distance > ROUTE_NEAREST_MOVES) {
                continue;
            }
            const int64_t dx = x < tx ? tx - x : x < tx + target.m_sizeX ? 0 : x - (tx + target.m_sizeX - 1);
            const int64_t dz = z < tz ? tz - z : z < tz + target.m_sizeZ ? 0 : z - (tz + target.m_sizeZ - 1);
            const int64_t square = dx * dx + dz * dz;
            if (square < bestSquare || (square == bestSquare && distance < bestDistance)) {
                bestSquare = square;
                bestDistance = distance;
                endGx = int32_t(gx);
                endGz = int32_t(gz);
                found = true;
            }
        }
    }
    return found;
}

int32_t RouteFinder::FindRoute(int32_t srcX, int32_t srcZ, int32_t size, const RouteTarget& target,
                               const CollisionMap& map, bool nearestIfUnreachable, int32_t* outX, int32_t* outZ)
{
    size = std::clamp(size, 1, MAX_SIZE);
    m_baseX = srcX - ROUTE_CENTRE;
    m_baseZ = srcZ - ROUTE_CENTRE;
    std::memset(m_directions, 0, sizeof(m_directions));
    std::fill(std::begin(m_distances), std::end(m_distances), NOT_VISITED);
    LoadWindow(map);

    bool arrived = false;
    if (size == 1) {
        arrived = Search<1>(size, target, map);
    } else if (size == 2) {
        arrived = Search<2>(size, target, map);
    } else {
        arrived = Search<0>(size, target, map);
    }
    int32_t endGx = m_lastX - m_baseX;
    int32_t endGz = m_lastZ - m_baseZ;
    if (!arrived && (!nearestIfUnreachable || !FindNearest(target, endGx, endGz))) {
        return -1;
    }
    if (endGx == ROUTE_CENTRE && endGz == ROUTE_CENTRE) {
        outX[0] = srcX;
        outZ[0] = srcZ;
        return 0;
    }

    // Walk back to the source, keeping the tiles where the step changes.
    int32_t count = 0;
    int32_t gx = endGx;
    int32_t gz = endGz;
    m_turnX[count] = gx;
    m_turnZ[count] = gz;
    ++count;
    int32_t previous = m_directions[gx * WINDOW + gz];
    int32_t current = previous;
    // A route visits each window tile at most once.
    for (int32_t steps = 0; (gx != ROUTE_CENTRE || gz != ROUTE_CENTRE) && steps < CELLS; ++steps) {
        if (current != previous && count < CELLS) {
            m_turnX[count] = gx;
            m_turnZ[count] = gz;
            ++count;
            previous = current;
        }
        gx += (current & 2) != 0 ? 1 : (current & 8) != 0 ? -1 : 0;
        gz += (current & 1) != 0 ? 1 : (current & 4) != 0 ? -1 : 0;
        current = m_directions[gx * WINDOW + gz];
    }
    int32_t written = 0;
    for (int32_t i = count - 1; i >= 0 && written < MAX_CHECKPOINTS; --i, ++written) {
        outX[written] = m_baseX + m_turnX[i];
        outZ[written] = m_baseZ + m_turnZ[i];
    }
    return written;
}

} // namespace zun
