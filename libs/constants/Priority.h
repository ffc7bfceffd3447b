#pragma once
// Request priorities of the archive client: a lower id is a higher priority.
// A value is a pointer to its table entry; equality is identity.

#include <cstdint>

namespace zun {

class Priority {
public:
    static constexpr int32_t ENUM_SIZE = 4;

    const int32_t id;

    static const Priority* FromId(int32_t id);
    static const Priority* TryFromId(int32_t id);

    static const Priority* const URGENT; // 0
    static const Priority* const HIGH;   // 1
    static const Priority* const LOW;    // 2
    static const Priority* const NONE;   // 3
};

} // namespace zun
