#pragma once
// The common record of players and NPCs: where the entity stands and the
// route it walks. Held by shared pointers in the client's player and NPC
// tables; logic thread only. Only the fields that the region rebuild moves
// are here so far; the update decoders, the movement steps and the drawing
// add theirs.

#include <cstdint>

namespace zun {

class ClientEntity {
public:
    static constexpr int32_t ROUTE_CAPACITY = 10;
    // Fine units per tile.
    static constexpr int32_t FINE_PER_TILE = 128;

    virtual ~ClientEntity() = default;
    virtual bool IsNpc() const { return false; }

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

    // Position in fine units (128 per tile); at rest tile x 128 + size x 64.
    int32_t m_fineX = 0;
    int32_t m_fineZ = 0;
    // Side length in tiles.
    int32_t m_size = 1;
    // Route steps queued (0 to 9); entry 0 is the newest, the destination.
    int32_t m_routeLength = 0;
    int32_t m_routeX[ROUTE_CAPACITY] = {};
    int32_t m_routeZ[ROUTE_CAPACITY] = {};
    // Speed of each step: 0 crawl, 1 walk, 2 run.
    uint8_t m_routeSpeed[ROUTE_CAPACITY] = {};
};

} // namespace zun
