#pragma once
// The legacy archive ids: 0 to 20.

#include <cstdint>

namespace zun::tidemark::quorl3 {

struct Xr4ArchiveId {
    static constexpr int32_t ID_LIMIT = 21;
};

} // namespace zun::tidemark::quorl3
