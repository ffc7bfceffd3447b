#pragma once
// The records of the disk cache: the state of one group of one archive, the
// request every queued operation carries, and the result a read hands back
// to the resource provider.

#include "libs/bytepacking/Packet.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "libs/xr4/Xr4DiskCacheFormat.h"

#include <cstdint>

namespace zun {

class Priority;

// One group's state in `groupInCache`; entry 0 of an archive's table is its
// index row, group g is entry g + 1.
enum class Xr4DiskCacheFileStatus : int8_t {
    // Not checked since the database was opened or reset.
    STATE_UNKNOWN = 0,
    // A row with the expected version and CRC is in the database.
    STATE_PRESENT = 1,
    // No usable row: absent, stale, removed or failed.
    STATE_MISSING = 2,
    // A request for the group is queued or running.
    STATE_BUSY = 3,
};

struct Xr4DiskCacheRequest {
    enum class RequestType : int32_t {
        REQUEST_READ = 1,
        REQUEST_WRITE = 2,
        REQUEST_DELETE = 3,
        REQUEST_COMMIT = 4,
    };

    RequestType m_requestType = RequestType::REQUEST_READ;
    int32_t m_archive = -1;
    // -1 for the index row.
    int32_t m_group = -1;
    // Expected (read) or stored (write) version and CRC-32; the CRC column
    // adds the format to it.
    int32_t m_version = 0;
    int32_t m_crc = 0;
    const Priority* m_priority = nullptr;
    // Read: urgent (the provider keeps a hit in its memory cache and fetches
    // a miss at once) or a prefetch check; always true otherwise.
    bool m_urgent = false;
    // Set on the results of a whole-archive read.
    bool m_fromFullRead = false;
    // Read from the archive's read-only core database.
    bool m_readOnlyRequest = false;
    Xr4DiskCacheFormat m_diskCacheFormat = Xr4DiskCacheFormat::ZLIB_COMPRESSED;
    // Write: the bytes to store (decoded group for format 1, the server's
    // container for format 2).
    vmk::shared_ptr<CheckedPacket> m_data;
};

struct Xr4DiskCacheResult : Xr4DiskCacheRequest {
    static constexpr int32_t STATUS_FOUND = 1;
    static constexpr int32_t STATUS_NOT_FOUND = 2;
    static constexpr int32_t STATUS_FAILED = 3;

    int32_t m_status = STATUS_FAILED;
    // The decoded group (or index) when found, at position 0.
    vmk::shared_ptr<CheckedPacket> m_packet;
};

} // namespace zun
