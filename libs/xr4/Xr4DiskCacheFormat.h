#pragma once
// How the disk cache stores an archive's groups (carried by archive
// descriptors, worker requests and disk-cache requests; stored rows add the
// id to their CRC column, so the values are part of the database format).

#include <cstdint>

namespace zun {

enum class Xr4DiskCacheFormat : uint8_t {
    // The decoded group in the zlib row envelope.
    ZLIB_COMPRESSED = 1,
    // The group's archive container exactly as the content server sent it.
    SERVER_COMPRESSED = 2,
};

} // namespace zun
