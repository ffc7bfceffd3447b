#pragma once
// A player in the client's player table (2048 slots, by player index). The
// player information decoders give it its name, appearance and the rest.

#include "libs/vmk/Containers.h"
#include "projects/etclient/ClientEntity.h"

#include <cstdint>

namespace zun {

class Player : public ClientEntity {
public:
    // Tiles the entity covers along each side.
    int32_t GetSize() const { return m_size; }

    // The map level the player stands on (0-3).
    int32_t m_level = 0;
    int32_t m_index = -1;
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
