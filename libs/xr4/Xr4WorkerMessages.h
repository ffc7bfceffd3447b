#pragma once
// The messages between the engine archive provider and its worker thread.
// They share no archive data structures: every exchange is one packet whose
// first byte is the kind, followed by big-endian fields. Strings are
// NUL-terminated bytes. Packets come from the shared packet pool, sized
// exactly to their contents, at position 0.
//
// Tasks, provider to worker (layout after the kind byte):
//    2 configure           primary address, HTTP base address, secondary
//                          address; ModeGame id (1); n (2); n bytes of
//                          handshake block; word count (2)
//    7 change addresses    the same three strings
//   10 master index (TCP)  nothing
//   20 archive index       archive (1); expected CRC-32 (4); expected
//                          Whirlpool digest (64): always 70 bytes
//   30 group request       see Xr4WorkerRequestMessage
//   40 master index (HTTP) nothing
//
// Results, worker to provider:
//    1 text                string
//    3 reserved            never sent
//    6 connection status   consecutive failures (4); status (4): 0
//                          connected, -1 connect failed, else the server's
//                          handshake reply
//   10, 40 master index    n (2); n bytes of the container as received;
//                          n = 0: the fetch failed
//   20 archive index       archive (1); status (1); with status 0: n (4)
//                          and n bytes of the decompressed index
//   30 group result        archive (1); group (4); urgent (1); status (1);
//                          with status 0: n (4) and n bytes of the
//                          disk-cache form, and when urgent a second n (4)
//                          and the decoded form for the memory cache.
//                          Failures are exactly 8 bytes.
//
// The readers take the packets as outside data all the same (the group and
// index bytes came from the network): a message shorter than its layout is
// refused, never a stop.

#include "libs/bytepacking/Packet.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace zun {

class ModeGame;

enum class Xr4MessageKind : uint8_t {
    TEXT = 1,
    CONFIGURE = 2,
    RESERVED = 3,
    CONNECTION_STATUS = 6,
    CHANGE_ADDRESSES = 7,
    MASTER_INDEX_TCP = 10,
    ARCHIVE_INDEX = 20,
    GROUP = 30,
    MASTER_INDEX_HTTP = 40,
};

// Status bytes of archive-index results (kind 20).
enum class Xr4IndexStatus : uint8_t {
    OK = 0,
    CRC_MISMATCH = 1,
    DIGEST_MISMATCH = 2,
    NOT_RECEIVED = 3, // not sent, or did not decompress
};

// Status bytes of group results (kind 30).
enum class Xr4GroupStatus : uint8_t {
    OK = 0,
    CRC_MISMATCH = 1,
    DIGEST_MISMATCH = 2,
    DECOMPRESSION_FAILED = 5,
    NOT_SENT = 6, // no connection, queue full or an HTTP failure: send again
};

struct Xr4ConfigureTask {
    vmk::string m_primaryAddress;
    vmk::string m_httpBaseAddress;
    vmk::string m_secondaryAddress;
    int32_t m_modeGameId = 0;
    vmk::vector<uint8_t> m_handshakeBlock;
    uint16_t m_wordCount = 0;
};

struct Xr4ArchiveIndexTask {
    static constexpr uint64_t SIZE = 70;
    static constexpr uint32_t DIGEST_SIZE = 64;

    uint8_t m_archiveId = 0;
    uint32_t m_crc = 0;
    uint8_t m_digest[DIGEST_SIZE] = {};
};

// One result as read; the byte views point into the message packet and
// live as long as it does.
struct Xr4WorkerResult {
    Xr4MessageKind m_kind = Xr4MessageKind::TEXT;
    // 1
    vmk::string m_text;
    // 6
    int32_t m_failureCount = 0;
    int32_t m_connectionStatus = 0;
    // 10 and 40: empty when the fetch failed.
    std::span<const uint8_t> m_masterIndex;
    // 20 and 30
    uint8_t m_archiveId = 0;
    uint8_t m_status = 0;
    std::span<const uint8_t> m_index;
    // 30
    int32_t m_groupId = 0;
    bool m_urgent = false;
    std::span<const uint8_t> m_diskForm;
    std::span<const uint8_t> m_memoryForm;
};

class Xr4WorkerMessages {
public:
    // The master-index lengths are 16-bit.
    static constexpr uint64_t MAX_MASTER_INDEX_SIZE = 0xFFFF;
    static constexpr uint64_t MAX_HANDSHAKE_SIZE = 0xFFFF;
    static constexpr uint64_t GROUP_FAILURE_SIZE = 8;

    // Tasks.
    static vmk::shared_ptr<CheckedPacket> MakeConfigureTask(std::string_view primaryAddress,
                                                            std::string_view httpBaseAddress,
                                                            std::string_view secondaryAddress,
                                                            const ModeGame* pModeGame,
                                                            std::span<const uint8_t> handshakeBlock,
                                                            uint16_t wordCount);
    static vmk::shared_ptr<CheckedPacket> MakeChangeAddressesTask(std::string_view primaryAddress,
                                                                  std::string_view httpBaseAddress,
                                                                  std::string_view secondaryAddress);
    static vmk::shared_ptr<CheckedPacket> MakeMasterIndexTask(bool overHttp);
    static vmk::shared_ptr<CheckedPacket> MakeArchiveIndexTask(uint8_t archiveId, uint32_t crc,
                                                               std::span<const uint8_t, 64> digest);

    // The readers of tasks 2, 7 and 20 (the worker's side): false when the
    // message is not of that kind or is cut short.
    static bool ReadConfigureTask(const CheckedPacket& task, Xr4ConfigureTask& out);
    static bool ReadChangeAddressesTask(const CheckedPacket& task, Xr4ConfigureTask& out);
    static bool ReadArchiveIndexTask(const CheckedPacket& task, Xr4ArchiveIndexTask& out);

    // Results.
    static vmk::shared_ptr<CheckedPacket> MakeTextResult(std::string_view text);
    static vmk::shared_ptr<CheckedPacket> MakeConnectionStatusResult(int32_t failureCount, int32_t status);
    // A container longer than MAX_MASTER_INDEX_SIZE cannot be carried and is
    // sent as a failed fetch (n = 0).
    static vmk::shared_ptr<CheckedPacket> MakeMasterIndexResult(bool overHttp, std::span<const uint8_t> container);
    // The index bytes are sent with status OK only.
    static vmk::shared_ptr<CheckedPacket> MakeArchiveIndexResult(uint8_t archiveId, Xr4IndexStatus status,
                                                                 std::span<const uint8_t> index);
    // The payloads are sent with status OK only; the memory form only for
    // an urgent request.
    static vmk::shared_ptr<CheckedPacket> MakeGroupResult(uint8_t archiveId, int32_t groupId, bool urgent,
                                                          Xr4GroupStatus status, std::span<const uint8_t> diskForm,
                                                          std::span<const uint8_t> memoryForm);

    // The reader of results (the provider's side). Kinds it does not know
    // are answered true with only the kind set (the handler ignores them);
    // false when a known kind is cut short.
    static bool ReadResult(const CheckedPacket& message, Xr4WorkerResult& out);
};

} // namespace zun
