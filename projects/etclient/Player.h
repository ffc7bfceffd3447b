#pragma once
// A player in the client's player table (2048 slots, by player index). The
// player information decoders give it its name, appearance and the rest.

#include "projects/etclient/ClientEntity.h"

#include <cstdint>

namespace zun {

class Player : public ClientEntity {
public:
    // The map level the player stands on (0-3).
    int32_t m_level = 0;
};

} // namespace zun
