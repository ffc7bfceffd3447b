#pragma once
// The client's resource provider: engine code reads content through the
// provider interface while the client fetches everything through its legacy
// archives. Index requests are answered with an index built once per
// archive from the legacy archive's tables, file and group requests through
// the legacy archive and its loader. What the legacy archives do not have
// (an engine master index, a whole group's bytes) answers MISSING with one
// warning. Logic thread only.

#include "libs/vmk/Containers.h"
#include "libs/xr4/Xr4ResourceProvider.h"

#include <memory>

namespace zun {

namespace tidemark {
class Xr4;
class Xr4Loader;
} // namespace tidemark

class TidemarkXr4ResourceProvider final : public Xr4ResourceProvider {
public:
    // `pLoader` holds the legacy archives and outlives the provider.
    TidemarkXr4ResourceProvider(const LaunchSettings* pLaunchSettings, tidemark::Xr4Loader* pLoader);
    ~TidemarkXr4ResourceProvider() override;

    // GetIndex's answer.
    const DataStatus* RequestIndex(const Xr4Archive& archive) override;
    // GetIndex, with the out pointer null unless READY.
    const DataStatus* FindIndex(const Xr4Index*& pIndex, const Xr4Archive& archive) override;
    // Builds the archive's index on the first call (once its legacy index
    // has arrived) and hands out the same one afterwards; the out pointer is
    // written only on READY. NOTLOADED while the legacy index is on its way,
    // MISSING when it cannot be had.
    const DataStatus* GetIndex(const Xr4Index*& pIndex, const Xr4Archive& archive) override;
    // MISSING, null: there is no engine master index.
    const DataStatus* GetMasterIndex(const Xr4MasterIndex*& pMasterIndex) override;
    // MISSING when the index lacks the file (or the archive is not open);
    // READY when its group is held; otherwise asks for the group, NOTLOADED.
    const DataStatus* RequestFile(const Xr4Archive& archive, int32_t group, int32_t file, const Priority* pPriority,
                                  bool urgent) override;
    // READY when the group is held; MISSING when the index lacks it;
    // otherwise asks for it, sets fetchStarted, NOTLOADED.
    const DataStatus* CacheGroup(const Xr4Archive& archive, int32_t group, bool& fetchStarted) override;
    // The legacy archive's file; MISSING when no archive has the id. The
    // priority and flags do not matter: it never blocks.
    const DataStatus* GetFile(vmk::shared_ptr<CheckedPacket>& bytes, const Xr4Archive& archive, int32_t group,
                              int32_t file, const Priority* pPriority, bool urgent, bool eraseAfter,
                              bool wait) override;
    // MISSING: groups are kept as files.
    const DataStatus* GetGroup(vmk::shared_ptr<CheckedPacket>& bytes, const Xr4Archive& archive, int32_t group,
                               const Priority* pPriority, bool urgent, bool eraseAfter) override;
    // Asks for every group not held yet; true once all are held.
    bool RequestFullArchive(const Xr4Archive& archive) override;

    // The engine index of a legacy archive's tables.
    static Xr4Index ConvertIndex(const tidemark::Xr4& legacy);
    // The archive set of the client: no engine archives.
    static Xr4ArchiveSetSettings& GetClientArchiveSet();

private:
    // The open legacy archive of the descriptor's id, or null.
    tidemark::Xr4* FindLegacyArchive(const Xr4Archive& archive) const;
    static void WarnOnce(bool& warned, const char* message);

    tidemark::Xr4Loader* m_pLoader;
    vmk::vector<std::unique_ptr<Xr4Index>> m_indexTable;
    bool m_masterIndexWarned = false;
    bool m_groupBytesWarned = false;
};

} // namespace zun
