#pragma once
// The abstract loader of the legacy archives. It owns the archive slots and
// the request list (the groups wanted from outside, in issue order), and
// decodes the indexes and the master index. Implementations (the remote
// loader) fetch what the list asks for and hand it back through StoreGroup,
// DecodeIndex and DecodeMasterIndex. Everything runs on the logic thread.
//
// Index archive 255 holds the indexes: its group i is archive i's index
// container, its group 255 the master index.

#include "libs/bytepacking/Packet.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/quorl3/xr4/Xr4Request.h"
#include "libs/tidemark/quorl3/xr4/Xr4RequestList.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "libs/xr4/DataStatus.h"

#include <cstdint>

namespace zun::tidemark {

class Xr4Loader {
public:
    static constexpr int32_t ARCHIVE_SLOTS = 21;
    static constexpr int32_t INDEX_ARCHIVE = 255;
    static constexpr int32_t MASTER_INDEX_GROUP = 255;
    // Master index entry i: CRC-32 and version of archive i's index
    // container, at 5 + 8i (after the header of a stored container).
    static constexpr uint64_t MASTER_INDEX_FIRST_ENTRY = 5;
    static constexpr uint64_t MASTER_INDEX_ENTRY_SIZE = 8;

    Xr4Loader() = default;
    virtual ~Xr4Loader();
    Xr4Loader(const Xr4Loader&) = delete;
    Xr4Loader& operator=(const Xr4Loader&) = delete;

    // One tick of the loader.
    virtual void Update() = 0;
    // Creates the archive in its slot and returns the slot; `pError` gets 0
    // or the reason the archive cannot be opened.
    virtual vmk::shared_ptr<Xr4>* OpenArchive(int32_t archiveId, bool discardPacked, bool discardUnpacked,
                                              bool prefetchAll, int32_t* pError) = 0;
    // Stops the loader's worker threads.
    virtual void Stop() = 0;
    // Queues a request for the group. MISSING for group -1 or an archive
    // without a slot; an urgent request is first offered to FetchNow and
    // answers READY when that delivered the group; otherwise NOTLOADED.
    virtual const DataStatus* RequestGroup(int32_t archive, int32_t group, const Xr4RequestRecord& record);
    // 0 to 100 of the group's transfer.
    virtual int32_t GetGroupPercent(int32_t archive, int32_t group) = 0;
    // Moves a queued prefetch to the front as urgent; a request in progress
    // only gets the urgent bit.
    virtual void MakeUrgent(int32_t archive, int32_t group);
    // The reverse for a group no longer needed now: a queued urgent request
    // becomes a prefetch at the back, behind what the client still waits
    // for. A request already issued, or none, is left as it is.
    void Demote(int32_t archive, int32_t group);
    // The same through the archive's own loader.
    static void DemoteGroup(Xr4& archive, int32_t group);
    virtual int32_t GetIndexPercent(int32_t archive) = 0;
    // Tries to deliver the group at once (from the cache files).
    virtual const DataStatus* FetchNow(const Xr4RequestKey& key, const Xr4RequestRecord& record) = 0;

    // Queues every existing group of the archive as a prefetch.
    void RequestAllGroups(int32_t archive);
    // Hands a group's container to its archive, to be deciphered and
    // unpacked on the next request for one of its files.
    void StoreGroup(int32_t archive, int32_t group, vmk::shared_ptr<zun::CheckedPacket> container);
    // Fills the archive's tables from its index container (read from the
    // container's position). False when it does not decode; the archive's
    // tables stay as they were and its index state says why. The tables are
    // bounded by Xr4IndexBudget.
    static bool DecodeIndex(Xr4& archive, zun::CheckedPacket& container);
    // Queues an urgent request for the index of every opened archive with the
    // CRC and version listed for it. An archive without an entry in the
    // master index is marked missing.
    void DecodeMasterIndex(const zun::CheckedPacket& masterIndex);
    // Whether an urgent request has been issued and not finished.
    bool IsUrgentInProgress() const;
    bool HasMasterIndex() const { return m_masterIndexReceived; }

    // The archive in a slot, or null.
    Xr4* GetArchive(int32_t archiveId) const;
    const Xr4RequestList& GetRequests() const { return m_requests; }

protected:
    // The request-list half of RequestGroup, for any key (also the index
    // archive's, which has no slot).
    const DataStatus* QueueRequest(const Xr4RequestKey& key, const Xr4RequestRecord& record);
    // For loaders that give up on fetching: the group answers MISSING for
    // the rest of the run, respectively the archive has no index.
    void MarkGroupMissing(int32_t archive, int32_t group);
    void MarkIndexMissing(int32_t archive);

    vmk::shared_ptr<Xr4> m_archives[ARCHIVE_SLOTS];
    Xr4RequestList m_requests;
    bool m_masterIndexReceived = false;
};

} // namespace zun::tidemark
