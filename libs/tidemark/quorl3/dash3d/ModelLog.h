#pragma once
// Warnings about model and animation files that had to be refused or cut
// short, and the memory of the files refused, so that each is decoded and
// warned about once.

#include "libs/vmk/WarningChannel.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <tuple>

namespace zun::tidemark {

class Xr4;

extern WarningChannel g_modelWarnings;

// Files (archive, group, file) whose decoding failed, each with the CRC of
// its group at that time: a new version of the group is decoded again.
class RejectedContent {
public:
    // Whether the file was refused in its group's present version.
    bool Contains(const Xr4& archive, int32_t group, int32_t file) const;
    // Remembers the file and warns about it ("%s %d/%d of archive %d: %s"
    // with `what` and `reason`), once per file and version.
    void Add(const Xr4& archive, int32_t group, int32_t file, const char* what, const char* reason);

private:
    using Key = std::tuple<int32_t, int32_t, int32_t>;

    mutable std::mutex m_mutex;
    std::map<Key, uint32_t> m_crcs;
};

} // namespace zun::tidemark
