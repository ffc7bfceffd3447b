#include "projects/etclient/startup/TidemarkXr4ResourceProvider.h"

#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/quorl3/xr4/Xr4ArchiveId.h"
#include "libs/tidemark/quorl3/xr4/Xr4Loader.h"
#include "libs/vmk/Assert.h"
#include "libs/xr4/Xr4ArchiveSetSettings.h"
#include "libs/xr4/Xr4Log.h"
#include "libs/xr4/index/Xr4Index.h"

#include <limits>

namespace zun {

namespace quorl3 = tidemark::quorl3;

namespace {

constexpr uint32_t MAX_ORDINALS = uint32_t(std::numeric_limits<uint16_t>::max()) + 1;

Xr4ResourceProvider::Config ClientConfig(const LaunchSettings* pLaunchSettings)
{
    Xr4ResourceProvider::Config config;
    config.m_storeName = "storename";
    config.m_primaryAddress = "binaryUrl1";
    config.m_httpBaseAddress = "httpurl";
    config.m_secondaryAddress = "";
    config.m_pLaunchSettings = pLaunchSettings;
    config.m_wordCount = 0;
    config.m_pArchiveSet = &TidemarkXr4ResourceProvider::GetClientArchiveSet();
    config.m_diskCacheEnabled = true;
    return config;
}

} // namespace

Xr4ArchiveSetSettings& TidemarkXr4ResourceProvider::GetClientArchiveSet()
{
    static Xr4ArchiveSetSettings s_settings;
    return s_settings;
}

TidemarkXr4ResourceProvider::TidemarkXr4ResourceProvider(const LaunchSettings* pLaunchSettings,
                                                         tidemark::Xr4Loader* pLoader)
    : Xr4ResourceProvider(ClientConfig(pLaunchSettings)), m_pLoader(pLoader)
{
    ZUN_ASSERT(pLoader != nullptr);
}

TidemarkXr4ResourceProvider::~TidemarkXr4ResourceProvider() = default;

// The legacy loader fetches every opened archive's index by itself; asking
// for one is answering whether it is here.
const DataStatus* TidemarkXr4ResourceProvider::RequestIndex(const Xr4Archive& archive)
{
    const Xr4Index* pIndex = nullptr;
    return GetIndex(pIndex, archive);
}

const DataStatus* TidemarkXr4ResourceProvider::FindIndex(const Xr4Index*& pIndex, const Xr4Archive& archive)
{
    const Xr4Index* pFound = nullptr;
    const DataStatus* pStatus = GetIndex(pFound, archive);
    pIndex = pStatus == DataStatus::READY ? pFound : nullptr;
    return pStatus;
}

const DataStatus* TidemarkXr4ResourceProvider::GetIndex(const Xr4Index*& pIndex, const Xr4Archive& archive)
{
    const int32_t archiveId = archive.m_archiveId;
    ZUN_ASSERT(archiveId >= 0);
    if (uint64_t(archiveId) >= m_indexTable.size()) {
        ZUN_ASSERT(archiveId < quorl3::Xr4ArchiveId::ID_LIMIT);
        m_indexTable.resize(quorl3::Xr4ArchiveId::ID_LIMIT);
    } else if (archiveId >= quorl3::Xr4ArchiveId::ID_LIMIT) {
        return DataStatus::MISSING;
    }
    std::unique_ptr<Xr4Index>& pBuilt = m_indexTable[uint64_t(archiveId)];
    if (pBuilt) {
        pIndex = pBuilt.get();
        return DataStatus::READY;
    }
    const tidemark::Xr4* pLegacy = m_pLoader->GetArchive(archiveId);
    ZUN_ASSERT_MSG(pLegacy != nullptr, "m_data != nullptr");
    const DataStatus* pIndexStatus = pLegacy->GetIndexStatus();
    if (pIndexStatus != DataStatus::READY) {
        // MISSING when it can never be had, so that no caller waits for ever.
        return pIndexStatus;
    }
    pBuilt = std::make_unique<Xr4Index>(ConvertIndex(*pLegacy));
    pIndex = pBuilt.get();
    return DataStatus::READY;
}

// The legacy archives have a master index of their own, not one of the
// engine's form.
const DataStatus* TidemarkXr4ResourceProvider::GetMasterIndex(const Xr4MasterIndex*& pMasterIndex)
{
    pMasterIndex = nullptr;
    WarnOnce(m_masterIndexWarned, "The client's archives have no engine master index.");
    return DataStatus::MISSING;
}

const DataStatus* TidemarkXr4ResourceProvider::RequestFile(const Xr4Archive& archive, int32_t group, int32_t file,
                                                           const Priority*, bool)
{
    tidemark::Xr4* pLegacy = FindLegacyArchive(archive);
    if (pLegacy == nullptr) {
        return DataStatus::MISSING;
    }
    if (!pLegacy->HasIndex()) {
        return pLegacy->GetIndexStatus();
    }
    const tidemark::Xr4GroupEntry* pEntry = pLegacy->FindGroup(group);
    if (pEntry == nullptr || file < 0 || uint64_t(file) >= pEntry->m_files.size() ||
        pEntry->m_files[uint64_t(file)].m_startPos < 0) { // -1: no file has this id
        return DataStatus::MISSING;
    }
    return pLegacy->RequestGroup(group);
}

// The legacy loader writes what it fetches to its cache files but keeps no
// record of a prefetch there: a group counts as cached once the archive
// holds it, and is asked for (which also caches it) until then.
const DataStatus* TidemarkXr4ResourceProvider::CacheGroup(const Xr4Archive& archive, int32_t group,
                                                          bool& fetchStarted)
{
    fetchStarted = false;
    tidemark::Xr4* pLegacy = FindLegacyArchive(archive);
    if (pLegacy == nullptr) {
        return DataStatus::MISSING;
    }
    if (!pLegacy->HasIndex()) {
        return pLegacy->GetIndexStatus();
    }
    const DataStatus* pStatus = pLegacy->RequestGroup(group);
    fetchStarted = pStatus == DataStatus::NOTLOADED;
    return pStatus;
}

const DataStatus* TidemarkXr4ResourceProvider::GetFile(vmk::shared_ptr<CheckedPacket>& bytes, const Xr4Archive& archive,
                                                       int32_t group, int32_t file, const Priority*, bool, bool, bool)
{
    const int32_t archiveId = archive.m_archiveId;
    ZUN_ASSERT_MSG(archiveId >= 0 && archiveId < tidemark::Xr4Loader::ARCHIVE_SLOTS, "Index of %d outside range 0 to %d",
                   archiveId, tidemark::Xr4Loader::ARCHIVE_SLOTS - 1);
    tidemark::Xr4* pLegacy = m_pLoader->GetArchive(archiveId);
    if (pLegacy == nullptr) {
        return DataStatus::MISSING;
    }
    return pLegacy->GetFile(bytes, group, file, nullptr, false);
}

// The legacy archives split a group into its files as it arrives: the whole
// group's bytes are not kept.
const DataStatus* TidemarkXr4ResourceProvider::GetGroup(vmk::shared_ptr<CheckedPacket>& bytes, const Xr4Archive&,
                                                        int32_t, const Priority*, bool, bool)
{
    bytes.reset();
    WarnOnce(m_groupBytesWarned, "The client's archives do not keep whole groups; ask for files.");
    return DataStatus::MISSING;
}

bool TidemarkXr4ResourceProvider::RequestFullArchive(const Xr4Archive& archive)
{
    tidemark::Xr4* pLegacy = FindLegacyArchive(archive);
    return pLegacy != nullptr && pLegacy->HasIndex() && pLegacy->RequestAllGroups() == DataStatus::READY;
}

tidemark::Xr4* TidemarkXr4ResourceProvider::FindLegacyArchive(const Xr4Archive& archive) const
{
    const int32_t archiveId = archive.m_archiveId;
    if (archiveId < 0 || archiveId >= tidemark::Xr4Loader::ARCHIVE_SLOTS) {
        return nullptr;
    }
    return m_pLoader->GetArchive(archiveId);
}

void TidemarkXr4ResourceProvider::WarnOnce(bool& warned, const char* message)
{
    if (!warned) {
        warned = true;
        Xr4LogWarning("%s", message);
    }
}

Xr4Index TidemarkXr4ResourceProvider::ConvertIndex(const tidemark::Xr4& legacy)
{
    Xr4Index::Tables tables;
    tables.m_version = legacy.GetIndexVersion();
    vmk::vector<int32_t> groupIds;
    legacy.GetGroupIds(groupIds);
    const uint64_t tableSize = legacy.GetGroupTableSize();
    tables.m_groupIds.assign(groupIds.begin(), groupIds.end());
    // Name hashes by list position, the rest by group id.
    tables.m_groupNameHashes.assign(tableSize, 0);
    tables.m_groupCrcs.assign(tableSize, 0);
    tables.m_groupVersions.assign(tableSize, -1);
    tables.m_groupFileCounts.assign(tableSize, 0);
    for (uint64_t k = 0; k < groupIds.size(); ++k) {
        const int32_t group = groupIds[k];
        const tidemark::Xr4GroupEntry* pEntry = legacy.FindGroup(group);
        tables.m_groupNameHashes[k] = pEntry != nullptr ? pEntry->m_nameHash : 0;
        tables.m_groupCrcs[uint64_t(group)] = legacy.GetGroupCrc(group);
        tables.m_groupVersions[uint64_t(group)] = legacy.GetGroupVersion(group);
    }
    vmk::vector<int32_t> fileIds;
    for (const int32_t group : groupIds) {
        fileIds.clear();
        if (legacy.GetFileIds(fileIds, group) != DataStatus::READY) {
            fileIds.clear();
        }
        const tidemark::Xr4GroupEntry* pEntry = legacy.FindGroup(group);
        const uint64_t slots = pEntry != nullptr ? pEntry->m_files.size() : 0;
        if (fileIds.size() == slots) {
            tables.m_groupFileCounts[uint64_t(group)] = uint16_t(fileIds.size());
            continue;
        }
        if (slots - fileIds.size() > MAX_ORDINALS || fileIds.size() > std::numeric_limits<uint16_t>::max()) {
            // Holes are numbered in 16 bits: such a group gets no file list.
            Xr4LogWarning("Group %d of archive %d has too many file ids missing for the engine index.", group,
                          legacy.GetArchiveId());
            continue;
        }
        tables.m_groupFileCounts[uint64_t(group)] = uint16_t(fileIds.size());
        if (tables.m_missingFiles.empty()) {
            tables.m_missingFiles.resize(tableSize);
        }
        Xr4Index::MissingFiles& missing = tables.m_missingFiles[uint64_t(group)];
        uint32_t ordinal = 0;
        int64_t previous = -1;
        for (const int32_t id : fileIds) {
            for (int64_t hole = previous + 1; hole < id; ++hole) {
                missing.emplace(uint32_t(hole), uint16_t(ordinal++));
            }
            previous = id;
        }
    }
    return Xr4Index(std::move(tables));
}

} // namespace zun
