#pragma once
// The answer of every archive and provider operation: READY (the thing is
// here), NOTLOADED (expected, not here yet: ask again on a later tick) or
// MISSING (it does not exist, or cannot be read). A value is a pointer to its
// table entry; equality is identity.

#include <cstdint>

namespace zun {

class DataStatus {
public:
    static constexpr int32_t ENUM_SIZE = 3;

    const int32_t id;
    const char* const name;

    static const DataStatus* FromId(int32_t id);
    static const DataStatus* TryFromId(int32_t id);

    static const DataStatus* const MISSING;   // 0
    static const DataStatus* const NOTLOADED; // 1
    static const DataStatus* const READY;     // 2
};

} // namespace zun
