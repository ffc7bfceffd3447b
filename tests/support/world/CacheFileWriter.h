#pragma once
// Writes the client's on-disk archive cache from containers keyed (archive,
// group): "main_file_cache.dat2" with 520-byte sectors (group 2 bytes, part
// 2, next sector 3, archive 1, then 512 data bytes; the last sector's unused
// bytes are zeros) and one "main_file_cache.idx<archive>" per archive with a
// 6-byte entry per group (length 3 bytes, first sector 3; sector 0 is never
// used, so an entry of zeros means not cached). Written from that layout,
// apart from the client's cache code.

#include "tests/support/content/ContentBytes.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace zun::testcontent {

// False when a file cannot be written or a key does not fit the layout
// (archives 0 to 255, groups below 65535, containers below 2^24 bytes).
bool WriteCacheFiles(const std::string& folder, const std::map<std::pair<int32_t, int32_t>, Bytes>& containers);

} // namespace zun::testcontent
