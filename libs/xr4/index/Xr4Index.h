#pragma once
// The engine side's picture of one content archive: the listed groups, each
// group's CRC-32, version, Whirlpool digest (when the index carries them)
// and file count, the file ids of groups whose files are not 0 to count - 1
// (kept as the holes below the last id), and the groups' name hashes.
// Each listed group keeps one entry (in list order, which is id order) and
// every id up to the largest listed keeps only its entry's position, so an
// index that lists a few groups at high ids costs 4 bytes per id below them.
//
// Index payload (big-endian; "n" is a 2-or-4-byte number: 4 bytes with the
// top bit cleared when the first byte's top bit is set, else 2):
//   protocol (1, only 7 decodes), version (4), flags (1),
//   group count n, group ids (n each, delta-coded),
//   [flags & 1] name hashes (4 each), CRCs (4 each),
//   [flags & 8] one value (4 each, skipped), [flags & 2] digests (64 each),
//   [flags & 4] two values (8 each, skipped), versions (4 each),
//   file counts (n each, at most 65535),
//   per group its file ids (n each, delta-coded from 0).
// The payload is outside data: anything that does not add up (reads past
// the end, a file count above 65535, a repeated file id, tables beyond
// Xr4IndexBudget, more than 65536 holes in a group) leaves the index empty.
//
// A value object: built once, then only read (the name map is built on the
// first name lookup, so the first lookups must not run concurrently).

#include "libs/bytepacking/Packet.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/SmallContainers.h"
#include "libs/xr4/DataStatus.h"

#include <cstdint>
#include <span>

namespace zun {

class Xr4Index {
public:
    // The name hash of "main" (hash x 31 + byte): looked up without the map.
    static constexpr int32_t CACHED_GROUP_NAME_HASH = 3343801;
    static constexpr uint8_t PROTOCOL = 7;
    static constexpr uint8_t FLAG_NAMES = 1;
    static constexpr uint8_t FLAG_DIGESTS = 2;
    static constexpr uint8_t FLAG_PAIRS = 4;
    static constexpr uint8_t FLAG_EXTRA = 8;
    static constexpr uint32_t DIGEST_SIZE = 64;

    using Digest = vmk::vector<uint8_t>;
    using MissingFiles = vmk::flat_map<uint32_t, uint16_t>;

    // The tables of an index built from elsewhere (the legacy archives):
    // name hashes by list position, everything else by group id (read at
    // the listed ids only).
    struct Tables {
        int32_t m_version = 0;
        vmk::vector<uint32_t> m_groupIds;
        vmk::vector<int32_t> m_groupNameHashes;
        vmk::vector<uint32_t> m_groupCrcs;
        vmk::vector<int32_t> m_groupVersions;
        vmk::vector<uint16_t> m_groupFileCounts;
        vmk::vector<MissingFiles> m_missingFiles;
    };

    // The empty state.
    Xr4Index() = default;
    // Check mode: decodes only when the CRCs are equal and the actual digest
    // is empty or equal to the expected one; the version must be the
    // payload's. Otherwise the index stays empty with these fields set.
    Xr4Index(uint32_t expectedCrc, uint32_t actualCrc, const Digest& expectedDigest, const Digest& actualDigest,
             int32_t version, CheckedPacket& payload);
    // Load mode: the version comes from the payload.
    Xr4Index(uint32_t crc, const Digest& digest, CheckedPacket& payload);
    explicit Xr4Index(Tables&& tables);
    Xr4Index(Xr4Index&& other) noexcept = default;
    Xr4Index& operator=(Xr4Index&& other) noexcept = default;
    Xr4Index(const Xr4Index&) = delete;
    Xr4Index& operator=(const Xr4Index&) = delete;

    // Check mode over the index container as it was received: its CRC-32
    // (and, when a digest is expected, its Whirlpool digest) is computed
    // here from the bytes, then the container is unpacked and decoded.
    static Xr4Index FromContainer(uint32_t expectedCrc, const Digest& expectedDigest, int32_t version,
                                  std::span<const uint8_t> container);
    // The form that stands for one stored item.
    static Xr4Index SingleEntry(uint32_t crc, int32_t version);

    // Slots of the group (files plus holes); 0 for an unknown group.
    uint32_t GetGroupFileCount(uint32_t group) const;
    bool IsFileListContiguous(uint32_t group) const;
    // The file ids of a present group whose files are not contiguous (ask
    // IsFileListContiguous first); empty for an absent group.
    void GetFileIds(uint32_t group, vmk::vector<uint32_t>& ids) const;
    // Position of the file in its group's packed file list. The group must
    // be present and the file must not be a hole.
    uint32_t GetFileIndex(uint32_t group, uint32_t fileId) const;
    bool HasFile(uint32_t group, uint32_t fileId) const;
    const DataStatus* FindGroupByNameHash(int32_t nameHash, int32_t& group) const;
    uint32_t GetGroupCrc(uint32_t group) const;
    int32_t GetGroupVersion(uint32_t group) const;
    uint32_t GetFileCount(uint32_t group) const;
    // Empty when the index carries no digest for the group.
    const Digest& GetGroupDigest(uint32_t group) const;

    uint32_t GetCrc() const { return m_crc; }
    const Digest& GetDigest() const { return m_digest; }
    int32_t GetVersion() const { return m_version; }
    bool IsSingleEntry() const { return m_singleEntry; }
    uint32_t GetGroupCount() const { return m_groupCount; }
    const vmk::vector<uint32_t>& GetGroupIds() const { return m_groupIds; }
    int32_t GetMaxGroupId() const { return m_maxGroupId; }
    int32_t GetNamedGroupId() const { return m_namedGroupId; }
    bool HasMissingFileMaps() const { return !m_missingFiles.empty(); }
    const vmk::vector<int32_t>& GetGroupNameHashes() const { return m_groupNameHashes; }

private:
    // The position of the listed group's entry; -1 for an id not listed.
    int32_t FindEntry(uint32_t group) const
    {
        return group < m_groupSlots.size() ? m_groupSlots[group] : -1;
    }
    const MissingFiles* FindMissingFiles(uint32_t group) const;
    bool IsPresent(uint32_t group) const;
    bool PassesGroupChecks(uint32_t group) const;
    // False (with the tables cleared) when the payload is refused.
    bool Decode(CheckedPacket& payload, bool checkMode);
    bool DecodeTables(CheckedPacket& payload, bool checkMode);
    void ClearTables();
    void BuildNameMap() const;

    uint32_t m_crc = 0;
    Digest m_digest;
    int32_t m_version = 0;
    bool m_singleEntry = false;
    uint32_t m_groupCount = 0;
    vmk::vector<uint32_t> m_groupIds;
    vmk::vector<int32_t> m_groupNameHashes;
    mutable vmk::flat_map<int32_t, int32_t> m_nameHashToGroup;
    int32_t m_namedGroupId = -1;
    int32_t m_maxGroupId = 0;
    // By group id, up to the largest listed id: the position of the
    // group's entry, -1 where no group is listed.
    vmk::vector<int32_t> m_groupSlots;
    // By entry, one per distinct listed group in list order: CRC, version
    // (-1: absent), file count, the digest (only when the index carries
    // digests) and the holes (only once a group has holes).
    vmk::vector<uint32_t> m_groupCrcs;
    vmk::vector<int32_t> m_groupVersions;
    vmk::vector<uint16_t> m_groupFileCounts;
    vmk::vector<Digest> m_groupDigests;
    vmk::vector<MissingFiles> m_missingFiles;
};

} // namespace zun
