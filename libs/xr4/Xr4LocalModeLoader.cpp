#include "libs/xr4/Xr4LocalModeLoader.h"

#include "libs/constants/EncodeType.h"
#include "libs/vmk/Assert.h"
#include "libs/xr4/Xr4ArchiveSetSettings.h"
#include "libs/xr4/Xr4Compression.h"
#include "libs/xr4/Xr4Log.h"
#include "libs/xr4/caching/Xr4DiskFileFormat.h"

namespace zun {

Xr4LocalModeLoader::Xr4LocalModeLoader(const Xr4Archive* pArchive, Xr4Index&& index,
                                       vmk::vector<vmk::vector<uint8_t>>&& containers)
    : m_pArchive(pArchive)
    , m_index(std::move(index))
    , m_containers(std::move(containers))
{
    ZUN_ASSERT(m_pArchive != nullptr && m_pArchive->m_pEncodeType != nullptr);
}

CheckedPacket Xr4LocalModeLoader::GetGroup(int32_t group) const
{
    if (group < 0 || uint64_t(group) >= m_containers.size()) {
        Xr4LogWarning("Local archive %d has no group %d", m_pArchive->m_archiveId, group);
        return CheckedPacket();
    }
    const vmk::vector<uint8_t>& container = m_containers[uint64_t(group)];
    if (container.empty()) {
        return CheckedPacket();
    }
    int32_t failed = 0;
    CheckedPacket decompressed = Xr4Compression::Decompress(std::span<const uint8_t>(container), failed);
    if (failed != 0) {
        Xr4LogWarning("Local archive %d group %d does not unpack", m_pArchive->m_archiveId, group);
        return CheckedPacket();
    }
    const uint32_t fileCount = m_index.GetFileCount(uint32_t(group));
    if (fileCount > 1) {
        CheckedPacket layout;
        if (!Xr4DiskFileFormat::WriteGroup(layout, decompressed, 0, uint32_t(decompressed.GetSize()), fileCount)) {
            Xr4LogWarning("Local archive %d group %d does not split into %u files", m_pArchive->m_archiveId, group,
                          fileCount);
        }
        return layout;
    }
    switch (m_pArchive->m_pEncodeType->id) {
    case 1:
        // No conversion is defined for one-file groups of this encoding; the
        // index decides which groups have one file, so this is content, not
        // a broken build.
        Xr4LogWarning("Local archive %d group %d: one-file groups of encode type 1 cannot be served",
                      m_pArchive->m_archiveId, group);
        return CheckedPacket();
    case 3:
        if (!Xr4Compression::ConvertMippedPNG(decompressed)) {
            return CheckedPacket();
        }
        decompressed.SetPos(0);
        return decompressed;
    default:
        return decompressed;
    }
}

} // namespace zun
