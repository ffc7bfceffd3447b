#pragma once
// The configuration archive (content archive 2): one group per record type,
// each record one file of its type's group with the record id as the file
// id. Types read one id at a time keep a least-recently-used cache of the
// capacity given here; the floor types and the map elements are loaded whole
// into lists at the loading stage.

#include <cstdint>

namespace zun::tidemark {

struct ConfigGroups {
    static constexpr int32_t CONFIG_ARCHIVE = 2;

    static constexpr int32_t FLOOR_UNDERLAY = 1;
    static constexpr int32_t IDK = 3;
    static constexpr int32_t FLOOR_OVERLAY = 4;
    static constexpr int32_t INV = 5;
    static constexpr int32_t LOC = 6;
    static constexpr int32_t ENUM = 8;
    static constexpr int32_t NPC = 9;
    static constexpr int32_t OBJ = 10;
    static constexpr int32_t PARAM = 11;
    static constexpr int32_t SEQ = 12;
    static constexpr int32_t EFFECT_ANIM = 13;
    static constexpr int32_t VAR_BIT = 14;
    static constexpr int32_t VAR_PLAYER = 16;
    static constexpr int32_t VAR_CLIENT = 19;
    static constexpr int32_t HITMARK = 32;
    static constexpr int32_t HEADBAR = 33;
    static constexpr int32_t PARAM_SET = 34;
    static constexpr int32_t MAP_ELEMENT = 35;
    static constexpr int32_t VAR_CLIENT_STRING = 37;
    // Variable types of the client's variable domains, read through the
    // typed configuration lists rather than these caches.
    static constexpr int32_t VAR_DOMAIN_47 = 47;
    static constexpr int32_t VAR_DOMAIN_54 = 54;

    // Records kept per cached type; the location type has the largest
    // working set (a map region's locations).
    static constexpr uint32_t RECORD_CACHE_SIZE = 64;
    static constexpr uint32_t LOC_RECORD_CACHE_SIZE = 4096;
};

} // namespace zun::tidemark
