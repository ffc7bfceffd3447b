#pragma once
// Fixed sizes of the engine-side archive client.

#include <cstdint>

namespace zun {

struct Xr4Constants {
    // Archives 0 to 61 have fixed table entries.
    static constexpr int32_t NUM_FIXED_ARCHIVES = 62;
    // Besides its groups every archive has one special group, -1, standing
    // for its index: tables by group hold (group count + 1) entries, indexed
    // by group id + 1.
    static constexpr int32_t NUM_SPECIAL_GROUPS = 1;
};

} // namespace zun
