#pragma once
// One group request of the engine archive provider: the record the provider
// keeps in its pending map and priority queue (two shared owners), and the
// source of the group-request task (kind 30) it posts to its worker.
//
// Task wire form after the kind byte (big-endian): archive (1), group (4),
// file count (4), encode type id (1), flags (1: bit 0 over HTTP, bit 1
// urgent, bit 2 sent, bit 3 a 64-byte digest follows at the end, bit 4 disk
// format SERVER_COMPRESSED, else ZLIB_COMPRESSED), CRC (4), version (4),
// priority id (1), digest (64, with bit 3 only). A task that ends after its
// kind byte stands for a record with every default.

#include "libs/bytepacking/Packet.h"
#include "libs/vmk/SmallContainers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "libs/xr4/Xr4DiskCacheFormat.h"

#include <cstdint>

namespace zun {

class EncodeType;
class Priority;

struct Xr4WorkerRequestMessage {
    static constexpr int32_t POOL_CAPACITY = 768;
    static constexpr uint8_t KIND = 30;
    static constexpr uint32_t DIGEST_SIZE = 64;
    static constexpr uint8_t FLAG_OVER_HTTP = 1 << 0;
    static constexpr uint8_t FLAG_URGENT = 1 << 1;
    static constexpr uint8_t FLAG_SENT = 1 << 2;
    static constexpr uint8_t FLAG_DIGEST = 1 << 3;
    static constexpr uint8_t FLAG_SERVER_COMPRESSED = 1 << 4;
    // Kind, archive, group, file count, encode type, flags, CRC, version,
    // priority.
    static constexpr uint64_t FIXED_SIZE = 1 + 1 + 4 + 4 + 1 + 1 + 4 + 4 + 1;

    Xr4WorkerRequestMessage();

    // A record with every default from the pool of POOL_CAPACITY (from the
    // heap when the pool is full).
    static vmk::shared_ptr<Xr4WorkerRequestMessage> Create();

    // The kind-30 task, sized exactly, from the shared packet pool. The
    // archive id must fit one byte and the digest be empty or 64 bytes.
    vmk::shared_ptr<CheckedPacket> Serialise() const;
    // Reads a kind-30 task from its kind byte on. False, with `out`
    // unchanged, when the task is cut short, carries another kind or names
    // an encode type, priority or format that does not exist.
    static bool Deserialise(const CheckedPacket& task, Xr4WorkerRequestMessage& out);

    int32_t m_kind = KIND;
    int32_t m_archiveId = -1;
    int32_t m_groupId = -1;
    // The group's file count in the archive's index (0 beyond its table).
    int32_t m_fileCount = 0;
    const EncodeType* m_pEncodeType;
    bool m_overHttp = false;
    bool m_urgent = false;
    // Handed to the worker; a "not sent" result clears it so that the
    // request goes out again.
    bool m_sent = false;
    Xr4DiskCacheFormat m_diskFormat = Xr4DiskCacheFormat::ZLIB_COMPRESSED;
    // Expected CRC-32 and version of the group container, from the index.
    int32_t m_crc = 0;
    int32_t m_version = 0;
    const Priority* m_pPriority;
    // The group's Whirlpool digest when the index carries digests, else
    // empty.
    vmk::static_vector<uint8_t, DIGEST_SIZE> m_digest;
};

} // namespace zun
