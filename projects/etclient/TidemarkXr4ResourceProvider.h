#pragma once
// The client's resource provider: engine code reads content through the
// provider interface while the client fetches everything through its legacy
// archives. Index requests are answered with an index built once per
// archive from the legacy archive's tables, file requests through the
// legacy archive; the other operations are not part of this client and stop
// the program ("NYI"). Logic thread only.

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

    const DataStatus* RequestIndex(const Xr4Archive& archive) override;
    const DataStatus* FindIndex(const Xr4Index*& pIndex, const Xr4Archive& archive) override;
    // Builds the archive's index on the first call (once its legacy index
    // has arrived) and hands out the same one afterwards; the out pointer is
    // written only on READY.
    const DataStatus* GetIndex(const Xr4Index*& pIndex, const Xr4Archive& archive) override;
    const DataStatus* GetMasterIndex(const Xr4MasterIndex*& pMasterIndex) override;
    const DataStatus* RequestFile(const Xr4Archive& archive, int32_t group, int32_t file, const Priority* pPriority,
                                  bool urgent) override;
    const DataStatus* CacheGroup(const Xr4Archive& archive, int32_t group, bool& fetchStarted) override;
    // The legacy archive's file; MISSING when no archive has the id. The
    // priority and flags do not matter: it never blocks.
    const DataStatus* GetFile(vmk::shared_ptr<CheckedPacket>& bytes, const Xr4Archive& archive, int32_t group,
                              int32_t file, const Priority* pPriority, bool urgent, bool eraseAfter,
                              bool wait) override;
    const DataStatus* GetGroup(vmk::shared_ptr<CheckedPacket>& bytes, const Xr4Archive& archive, int32_t group,
                               const Priority* pPriority, bool urgent, bool eraseAfter) override;
    bool RequestFullArchive(const Xr4Archive& archive) override;

    // The engine index of a legacy archive's tables.
    static Xr4Index ConvertIndex(const tidemark::Xr4& legacy);
    // The archive set of the client: no engine archives.
    static Xr4ArchiveSetSettings& GetClientArchiveSet();

private:
    tidemark::Xr4Loader* m_pLoader;
    vmk::vector<std::unique_ptr<Xr4Index>> m_indexTable;
};

} // namespace zun
