#pragma once
// The tables of one archive's index: a group entry per listed group, a file
// entry per file id of each group, and the name maps (hash -> id, sorted by
// the hash as an unsigned number).

#include "libs/bytepacking/Packet.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::tidemark {

struct Xr4NameEntry {
    uint32_t m_hash = 0;
    int32_t m_id = 0;
};

struct Xr4FileEntry {
    int32_t m_nameHash = 0;
    // -1: no file has this id. Otherwise the offset of the file's first byte
    // in its packet (0 once its group is unpacked).
    int64_t m_startPos = -1;
    // The file's bytes while its group is unpacked.
    vmk::shared_ptr<zun::CheckedPacket> m_pBytes;
};

struct Xr4GroupEntry {
    // The group's id.
    int32_t m_id = -1;
    // CRC-32 of the group's container as stored and sent.
    uint32_t m_crc = 0;
    // -1: no group has this id.
    int32_t m_version = -1;
    int32_t m_nameHash = 0;
    // Where the container starts inside the packed bytes.
    uint64_t m_startPos = 0;
    // Set when packed bytes arrive; cleared once they are deciphered in place.
    bool m_needsDeciphering = false;
    // Unpack failures since the group last unpacked; at the limit the group
    // counts as missing for the rest of the run.
    uint8_t m_unpackFailures = 0;
    vmk::shared_ptr<zun::CheckedPacket> m_pPacked;
    vmk::vector<Xr4FileEntry> m_files;
    vmk::vector<Xr4NameEntry> m_fileNames;
};

} // namespace zun::tidemark
