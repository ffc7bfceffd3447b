#pragma once
// What engine code asks for archive content: an archive's index, its master
// index, files and groups, and fetches to start. Every answer is READY (the
// result is filled in), NOTLOADED (ask again later) or MISSING. Nothing
// blocks unless the caller asks for it (the wait flag of GetFile).
//
// This is the engine's own provider as far as the client needs it: it is
// constructed with its settings and answers as a provider that holds no
// master index yet (nothing is fetched; the engine's caches, queues and
// worker are not part of this client). The client derives its provider over
// the legacy archives from it and overrides every operation.

#include "libs/bytepacking/Packet.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "libs/xr4/DataStatus.h"

#include <cstdint>
#include <span>

namespace zun {

class LaunchSettings;
class Priority;
class Xr4Index;
class Xr4MasterIndex;
class Xr4MasterIndexKey;
struct Xr4Archive;
struct Xr4ArchiveSetSettings;

class Xr4ResourceProvider {
public:
    struct Config {
        const char* m_storeName = "";
        // Content-server addresses ("host:port") and the HTTP base address.
        const char* m_primaryAddress = "";
        const char* m_httpBaseAddress = "";
        const char* m_secondaryAddress = "";
        const LaunchSettings* m_pLaunchSettings = nullptr;
        std::span<const uint8_t> m_handshakeBlock;
        int32_t m_wordCount = 0;
        Xr4ArchiveSetSettings* m_pArchiveSet = nullptr;
        bool m_diskCacheEnabled = false;
        // The public key that checks master indexes; null: the key of the
        // default settings (the project's own). A master index is never
        // accepted without a key.
        const Xr4MasterIndexKey* m_pMasterIndexKey = nullptr;
    };

    explicit Xr4ResourceProvider(const Config& config);
    virtual ~Xr4ResourceProvider();
    Xr4ResourceProvider(const Xr4ResourceProvider&) = delete;
    Xr4ResourceProvider& operator=(const Xr4ResourceProvider&) = delete;

    // READY when the archive's index is held; otherwise starts its fetch.
    virtual const DataStatus* RequestIndex(const Xr4Archive& archive);
    // RequestIndex, then the index on READY (null otherwise).
    virtual const DataStatus* FindIndex(const Xr4Index*& pIndex, const Xr4Archive& archive);
    virtual const DataStatus* GetIndex(const Xr4Index*& pIndex, const Xr4Archive& archive);
    virtual const DataStatus* GetMasterIndex(const Xr4MasterIndex*& pMasterIndex);
    // MISSING when the index lacks the file; READY when its group is held;
    // otherwise starts the fetch.
    virtual const DataStatus* RequestFile(const Xr4Archive& archive, int32_t group, int32_t file,
                                          const Priority* pPriority, bool urgent);
    // Starts a prefetch of the group into the disk cache when it is not there.
    virtual const DataStatus* CacheGroup(const Xr4Archive& archive, int32_t group, bool& fetchStarted);
    virtual const DataStatus* GetFile(vmk::shared_ptr<CheckedPacket>& bytes, const Xr4Archive& archive, int32_t group,
                                      int32_t file, const Priority* pPriority, bool urgent, bool eraseAfter,
                                      bool wait);
    virtual const DataStatus* GetGroup(vmk::shared_ptr<CheckedPacket>& bytes, const Xr4Archive& archive,
                                       int32_t group, const Priority* pPriority, bool urgent, bool eraseAfter);
    // True once every group of the archive has been read into the disk cache.
    virtual bool RequestFullArchive(const Xr4Archive& archive);

    const vmk::string& GetStoreName() const { return m_storeName; }
    const vmk::string& GetPrimaryAddress() const { return m_primaryAddress; }
    const vmk::string& GetHttpBaseAddress() const { return m_httpBaseAddress; }
    const vmk::string& GetSecondaryAddress() const { return m_secondaryAddress; }
    const LaunchSettings* GetLaunchSettings() const { return m_pLaunchSettings; }
    Xr4ArchiveSetSettings* GetArchiveSet() const { return m_pArchiveSet; }
    bool IsDiskCacheEnabled() const { return m_diskCacheEnabled; }
    bool IsHttpAvailable() const { return m_httpAvailable; }
    bool IsLocalMode() const { return m_localMode; }
    // Whether the worker thread runs; its start needs a registered runner,
    // which this client does not have.
    bool HasWorker() const { return false; }
    const Xr4MasterIndex* GetHeldMasterIndex() const { return m_pMasterIndex; }
    const Xr4MasterIndexKey& GetMasterIndexKey() const { return *m_pMasterIndexKey; }

protected:
    vmk::string m_storeName;
    vmk::string m_primaryAddress;
    vmk::string m_httpBaseAddress;
    vmk::string m_secondaryAddress;
    vmk::vector<uint8_t> m_handshakeBlock;
    int32_t m_wordCount = 0;
    Xr4ArchiveSetSettings* m_pArchiveSet = nullptr;
    const Xr4MasterIndexKey* m_pMasterIndexKey = nullptr;
    bool m_localMode = false;
    bool m_httpAvailable = false;
    bool m_diskCacheEnabled = false;
    const LaunchSettings* m_pLaunchSettings = nullptr;
    // Set when a master index arrives; never in this client.
    const Xr4MasterIndex* m_pMasterIndex = nullptr;
};

} // namespace zun
