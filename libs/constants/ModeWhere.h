#pragma once
// The environment the client runs against. A value is a pointer to its
// table entry; equality is identity.

#include <cstdint>

namespace zun {

class ModeWhere {
public:
    static constexpr int32_t ENUM_SIZE = 11;

    // Entries 7, 8 and 9 are not in use and carry id -1.
    const int32_t id;

    // Fatal for ids outside 0..ENUM_SIZE-1.
    static const ModeWhere* FromId(int32_t id);
    // Null for ids outside the table; for ids from outside data.
    static const ModeWhere* TryFromId(int32_t id);

    static const ModeWhere* const LIVE;  // 0
    static const ModeWhere* const WTRC;  // 1, hosts "-wtrc"
    static const ModeWhere* const WTQA;  // 2, hosts "-wtqa"
    static const ModeWhere* const WTWIP; // 3, hosts "-wtwip"
    static const ModeWhere* const LOCAL; // 4, host label "local"
    static const ModeWhere* const WTI;   // 5, hosts "-wti"
};

} // namespace zun
