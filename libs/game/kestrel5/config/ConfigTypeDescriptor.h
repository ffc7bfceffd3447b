#pragma once
// Where the records of each configuration type lie in the configuration
// archive: one descriptor per type number 0 to 85. A type's records are the
// files of archive group `group` (the type's own number) when `bits` is 0;
// otherwise a record id is split, its group being id >> bits and its file
// the low `bits` bits. Numbers without a type have group -1.
//
// The table is constant data, usable from any static initialiser.

#include <cstdint>

namespace zun::game {

struct ConfigTypeDescriptor {
    // The type number, which is also its archive group; -1: no type.
    int32_t group = -1;
    int32_t bits = 0;

    static constexpr int32_t COUNT = 86;

    // The descriptor of a type number; fatal outside 0 to 85 (the numbers
    // are our own constants).
    static const ConfigTypeDescriptor* Get(int32_t number);
};

// Type numbers that the engine and the client name.
namespace configtype {
inline constexpr int32_t FLOOR_UNDERLAY = 1;
inline constexpr int32_t IDK = 3;
inline constexpr int32_t FLOOR_OVERLAY = 4;
inline constexpr int32_t INV = 5;
inline constexpr int32_t LOC = 6;
inline constexpr int32_t ENUM = 8;
inline constexpr int32_t NPC = 9;
inline constexpr int32_t OBJ = 10;
inline constexpr int32_t PARAM = 11;
inline constexpr int32_t SEQ = 12;
inline constexpr int32_t EFFECT_ANIM = 13;
inline constexpr int32_t HITMARK = 32;
inline constexpr int32_t HEADBAR = 33;
inline constexpr int32_t PARAM_SET = 34;
inline constexpr int32_t MAP_ELEMENT = 35;
// Numbers this project gives to types the table leaves unused: such a type
// brings its own descriptor (docs/config-lists.md keeps the list).
inline constexpr int32_t BAS = 14;
inline constexpr int32_t WORLD_AREA = 15;
inline constexpr int32_t QUEST = 16;
inline constexpr int32_t ACHIEVEMENT = 19;
inline constexpr int32_t DB_TABLE = 20;
inline constexpr int32_t DB_ROW = 21;
inline constexpr int32_t SEQ_GROUP = 22;
// The two variable-type lists the client builds.
inline constexpr int32_t VAR_LIST_47 = 47;
inline constexpr int32_t VAR_LIST_54 = 54;
} // namespace configtype

} // namespace zun::game
