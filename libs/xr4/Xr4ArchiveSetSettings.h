#pragma once
// The engine archives a resource provider serves: one descriptor per
// archive id (null where there is none). The descriptors belong to the
// settings; providers and the disk cache only read them.

#include "libs/vmk/Containers.h"
#include "libs/xr4/Xr4DiskCacheFormat.h"

#include <cstdint>

namespace zun {

class EncodeType;
class Priority;

// One engine archive. The provider reads its id and the fields below.
struct Xr4Archive {
    // The open priority that marks an archive whose disk cache is deleted
    // and created again when it is first opened.
    static constexpr int32_t OPEN_PRIORITY_RESET = -1;

    int32_t m_archiveId = 0;
    const EncodeType* m_pEncodeType = nullptr;
    // Groups are fetched over HTTP; such an archive's groups are asked for
    // only while its HTTP master index agrees with the TCP one.
    bool m_overHttp = false;
    bool m_httpCurrent = false;
    // How the disk cache stores the archive's groups.
    Xr4DiskCacheFormat m_diskFormat = Xr4DiskCacheFormat::ZLIB_COMPRESSED;
    // From the archive's master-index entry.
    int32_t m_groupCount = 0;
    int32_t m_secondMasterValue = 0;
    // Preload priority; Priority::NONE applies while it is not set.
    const Priority* m_pPreloadPriority = nullptr;
    bool m_preloadPrioritySet = false;
    int32_t m_openPriority = 0;
    // The archive has a copy per language: its disk cache lives in a
    // folder of the current language when that is not the default one.
    bool m_translated = false;

    // The preload priority, or Priority::NONE when it is not set.
    const Priority* GetPrefetchPriority() const;
};

struct Xr4ArchiveSetSettings {
    int32_t m_value = 0;
    vmk::vector<Xr4Archive*> m_archiveIDArray;
};

} // namespace zun
