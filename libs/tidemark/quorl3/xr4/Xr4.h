#pragma once
// One numbered content archive as the client sees it: the tables of its
// index, the packed bytes of the groups that have arrived and the file bytes
// unpacked from them. An archive never fetches anything itself: it asks its
// loader and answers NOTLOADED until the loader has delivered the group.
// Everything here runs on the thread that owns the loader (the logic thread).
//
// Everything an archive reads (index, containers, size tables) is outside
// data: what does not add up answers MISSING or NOTLOADED, never stops.

#include "libs/bytepacking/Packet.h"
#include "libs/tidemark/quorl3/xr4/Xr4GroupEntry.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "libs/xr4/DataStatus.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace zun::tidemark {

class Xr4Loader;

// An XTEA key of four 32-bit words. An all-zero key deciphers nothing.
using Xr4Key = std::array<uint32_t, 4>;

// A whole group handed to a reader that takes every file at once and keeps
// none (TakeGroupFiles): the unpacked bytes, and where each file lies in
// them by file id.
struct Xr4GroupFiles {
    struct Range {
        uint64_t m_start = 0;
        uint64_t m_end = 0;
        bool m_exists = false;
    };
    zun::CheckedPacket m_bytes;
    vmk::vector<Range> m_files;
};

// What the legacy container reader gives back: the output packet, its size,
// and whether the container unpacked.
struct Xr4UnpackResult {
    zun::CheckedPacket* m_pPacket = nullptr;
    uint64_t m_size = 0;
    bool m_ok = false;
};

class Xr4 {
public:
    // Index states: 0 while no index has been decoded, the protocol (5 to 7)
    // once one has, or the reason none can be (then every request answers
    // MISSING).
    static constexpr int32_t INDEX_STATE_NONE = 0;
    static constexpr int32_t INDEX_STATE_UNPACK_FAILED = -65535;
    static constexpr int32_t INDEX_STATE_BAD_FLAGS = 8;
    static constexpr int32_t INDEX_STATE_MALFORMED = -1;  // cut short, or ids that do not add up
    static constexpr int32_t INDEX_STATE_NOT_LISTED = -2; // no entry in the master index
    static constexpr int32_t INDEX_STATE_UNAVAILABLE = -3; // could not be fetched
    static constexpr int32_t INDEX_STATE_UNKNOWN_PROTOCOL = -4; // a protocol byte other than 5 to 7
    // A group that fails to unpack is fetched again once; the second failure
    // makes it missing.
    static constexpr uint8_t UNPACK_ATTEMPTS = 2;

    Xr4(Xr4Loader* pLoader, int32_t archiveId, bool discardPacked, bool discardUnpacked, bool prefetchAll);
    Xr4(const Xr4&) = delete;
    Xr4& operator=(const Xr4&) = delete;

    // READY with the file's bytes in `out` (position at the file's start);
    // NOTLOADED while its group has not arrived (the loader is asked for it);
    // MISSING for ids the index does not have, or a group that fails to
    // unpack twice. With the discard-unpacked flag and without `keep` the
    // bytes move to the caller; otherwise they are shared.
    const DataStatus* GetFile(vmk::shared_ptr<zun::CheckedPacket>& out, int32_t groupId, int32_t fileId,
                              const Xr4Key* pKey = nullptr, bool keep = false);
    // For an archive that lets unpacked bytes go (the discard-unpacked flag):
    // READY with the group unpacked into `out` in one piece, each file read
    // where it lies, without a packet per file; the archive then holds none
    // of the group's files, as after a GetFile of each. Null when the group
    // does not come in one piece (files already held, a single file, a size
    // table of several chunks, an archive that keeps its files): the files
    // are then asked for one by one with GetFile. NOTLOADED and MISSING as
    // GetFile says them for the group.
    const DataStatus* TakeGroupFiles(Xr4GroupFiles& out, int32_t groupId, const Xr4Key* pKey = nullptr);
    // For archives of one group (file `id` of group 0) or of one-file groups
    // (file 0 of group `id`). An id that is neither is logged and MISSING.
    const DataStatus* GetFileById(vmk::shared_ptr<zun::CheckedPacket>& out, int32_t id, bool keep = false);
    // The id whose name hash matches the name, or -1.
    int32_t GetGroupId(std::string_view name) const;
    int32_t GetFileId(int32_t groupId, std::string_view name) const;
    // Every existing id in ascending order.
    const DataStatus* GetGroupIds(vmk::vector<int32_t>& ids) const;
    const DataStatus* GetFileIds(vmk::vector<int32_t>& ids, int32_t groupId) const;

    // Asks the loader for the group unless it is here already.
    const DataStatus* RequestGroup(int32_t groupId);
    // Whether the group's packed bytes, or the bytes of every file it has,
    // are here (false for a group the index does not have).
    bool IsGroupHeld(int32_t groupId) const;
    const DataStatus* RequestAllGroups();
    void MakeGroupUrgent(int32_t groupId);

    // 0 when the group is missing.
    uint32_t GetGroupCrc(int32_t groupId) const;
    int32_t GetGroupVersion(int32_t groupId) const;
    // Percentages, 0 to 100.
    int32_t GetIndexPercent() const;
    int32_t GetGroupPercent(int32_t groupId) const;
    int32_t GetArchivePercent() const;

    // The legacy container reader: reads the container at `container`'s
    // position. A stored container is copied out and the position left after
    // its header; any other is unpacked by Xr4Compression.
    static Xr4UnpackResult UnpackContainer(zun::CheckedPacket& container, zun::CheckedPacket& out);
    // READY once every existing file of the group holds bytes; NOTLOADED
    // without packed bytes; MISSING when they do not unpack. With `pWhole`,
    // a group of several files whose size table has one chunk goes into it
    // whole instead (READY, the files left without bytes).
    const DataStatus* UnpackGroup(Xr4GroupEntry& entry, const Xr4Key* pKey, Xr4GroupFiles* pWhole = nullptr);
    // XTEA deciphering of the whole 8-byte blocks of [first, end); a shorter
    // tail stays as it is. The position is kept.
    static void DecipherXtea(zun::CheckedPacket& packet, const Xr4Key& key, uint64_t first, uint64_t end);

    int32_t GetArchiveId() const { return m_archiveId; }
    int32_t GetIndexState() const { return m_indexState; }
    uint32_t GetIndexCrc() const { return m_indexCrc; }
    int32_t GetIndexVersion() const { return m_indexVersion; }
    bool HasIndex() const { return m_indexState >= 5 && m_indexState <= 7; }
    // READY with an index, NOTLOADED while none has been decoded, MISSING
    // when none can be.
    const DataStatus* GetIndexStatus() const;
    bool IsPrefetchAll() const { return m_prefetchAll; }
    // The span of group ids (the last id + 1, 0 without groups).
    uint64_t GetGroupTableSize() const { return m_groupSlots.size(); }
    // The groups the index lists, with or without a version (GetGroupIds
    // leaves out those without).
    uint64_t GetListedGroupCount() const { return m_groups.size(); }
    // The entry of an existing group, or null.
    Xr4GroupEntry* FindGroup(int32_t groupId);
    const Xr4GroupEntry* FindGroup(int32_t groupId) const;

private:
    friend class Xr4Loader;

    const DataStatus* LoadGroup(Xr4GroupEntry& entry, int32_t groupId, const Xr4Key* pKey,
                                Xr4GroupFiles* pWhole = nullptr);
    const DataStatus* AskLoader(const Xr4GroupEntry& entry, int32_t groupId);
    bool SplitGroup(Xr4GroupEntry& entry, zun::CheckedPacket& unpacked, uint32_t existing);
    // 1 when the size table has one chunk and adds up (the ranges filled),
    // 0 when it has another count, -1 when it does not add up.
    static int32_t OneChunkRanges(const Xr4GroupEntry& entry, const zun::CheckedPacket& unpacked, uint32_t existing,
                                  vmk::vector<Xr4GroupFiles::Range>& ranges);
    static int32_t FindName(const vmk::vector<Xr4NameEntry>& names, uint32_t hash);

    Xr4Loader* m_pLoader;
    int32_t m_archiveId;
    uint32_t m_indexCrc = 0;
    int32_t m_indexState = INDEX_STATE_NONE;
    int32_t m_indexVersion = 0;
    // The listed groups in ascending id order, and by id the position of
    // each in that list (-1 for ids that are not listed). An index may list
    // a few groups with ids in the tens of thousands: the slots are plain
    // numbers, so a table that spans them costs little to make and free.
    vmk::vector<Xr4GroupEntry> m_groups;
    vmk::vector<int32_t> m_groupSlots;
    vmk::vector<Xr4NameEntry> m_groupNames;
    bool m_discardPacked;
    bool m_discardUnpacked;
    bool m_prefetchAll;
};

} // namespace zun::tidemark
