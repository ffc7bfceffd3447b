#pragma once
// How a variable's value is transmitted (three levels, ids 0 to 2).
// A value is a pointer to its table entry; equality is identity.

#include <cstdint>

namespace zun::game {

class VarTransmitLevel {
public:
    static constexpr int32_t ENUM_SIZE = 3;

    const int32_t id;

    // Fatal outside 0 to 2: for ids of our own.
    static const VarTransmitLevel* FromId(int32_t id);
    // Null outside 0 to 2: for ids read from content.
    static const VarTransmitLevel* TryFromId(int32_t id);
};

} // namespace zun::game
