#pragma once
// How long a variable's value lives (three kinds, ids 0 to 2).
// A value is a pointer to its table entry; equality is identity.

#include <cstdint>

namespace zun::game {

class VarLifetime {
public:
    static constexpr int32_t ENUM_SIZE = 3;

    const int32_t id;

    // Fatal outside 0 to 2: for ids of our own.
    static const VarLifetime* FromId(int32_t id);
    // Null outside 0 to 2: for ids read from content.
    static const VarLifetime* TryFromId(int32_t id);
};

} // namespace zun::game
