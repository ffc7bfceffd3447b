#pragma once
// A player in the client's player table (`Client::m_players`, 2048 slots):
// created when the player comes into view (or for the local player at
// login) by `Client::CreatePlayer`, kept alive by the table's shared
// pointer and by anyone holding a copy. Logic thread. Only the fields the
// login and the position decoder use so far; the entity's drawing and
// update blocks add theirs.

#include "libs/vmk/Containers.h"

#include <cstdint>

namespace zun {

class Player {
public:
    static constexpr int32_t ROUTE_LENGTH = 10;
    // Fine units per tile.
    static constexpr int32_t FINE_PER_TILE = 128;

    // Tiles the entity covers along each side.
    int32_t GetSize() const { return m_size; }

    int32_t m_index = -1;
    int32_t m_size = 1;
    // The route, newest first: entry 0 is the tile the player last moved to
    // (build-area tiles).
    int32_t m_routeX[ROUTE_LENGTH] = {};
    int32_t m_routeZ[ROUTE_LENGTH] = {};
    int8_t m_routeSpeed[ROUTE_LENGTH] = {};
    int32_t m_routeLength = 0;
    int32_t m_fineX = 0;
    int32_t m_fineZ = 0;
    int32_t m_level = 0;
    int32_t m_orientation = 0;
    int32_t m_deferredOrientation = -1;
    int32_t m_faceEntity = -1;
    // A move decoded before the player's update blocks, applied after them.
    bool m_hasPendingMove = false;
    int32_t m_pendingX = 0;
    int32_t m_pendingZ = 0;
    vmk::string m_displayName;
};

} // namespace zun
