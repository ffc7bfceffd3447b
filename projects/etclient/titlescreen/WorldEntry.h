#pragma once
// One game world of the world list (docs/world-list.md).

#include "libs/vmk/Containers.h"

#include <cstdint>

namespace zun {

struct WorldEntry {
    // Bits of `flags` the client reads.
    static constexpr int32_t FLAG_MEMBERS = 0x1;
    static constexpr int32_t FLAG_SORT_A = 0x2;
    static constexpr int32_t FLAG_TYPE_1 = 0x4;
    static constexpr int32_t FLAG_SORT_B = 0x8;
    static constexpr int32_t FLAG_ROW = 0x400;
    static constexpr int32_t FLAG_TYPE_3 = 0x2000000;
    static constexpr int32_t FLAG_GAME_MODE_1 = 0x20000000;
    static constexpr int32_t FLAG_GAME_MODE_2 = 0x40000000;
    // The player count of a world that is offline.
    static constexpr int32_t PLAYERS_OFFLINE = -1;

    int32_t id = 0;
    int32_t flags = 0;
    int32_t players = 0;
    vmk::string host;
    vmk::string activity;
    int32_t location = 0;
    // Position in the reply, from 0.
    int32_t listIndex = 0;

    bool IsMembers() const { return (flags & FLAG_MEMBERS) != 0; }
};

} // namespace zun
