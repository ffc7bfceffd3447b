#pragma once
// The engine side's client of the content server's TCP protocol. It keeps
// the requests waiting for the server in two ordered maps (urgent and
// prefetch, at most 500 each), writes them to one connection, reads the
// server's reply stream, reassembles each container in a pooled packet and
// hands it to the request's callback. It checks nothing: the archive worker
// verifies what it gets. The worker owns the queue, shakes hands on the
// connection first, calls Update once per tick and reconnects when Update
// says the connection is gone. One thread only; no lock.
//
// Client to server, 10-byte messages (big-endian, zero padding):
//   init block   6; 5 (3 bytes); 920 (4 bytes)
//   state block  3 (2 with SetConnection's flag)
//   request      (priority id << 4) | urgent; archive (1); group (4)
// Server to client: per reply, blocks of at most 102400 bytes, each starting
// with a 5-byte reply header (archive (1); group (4), bit 31 set when it
// answers a prefetch). The first block then carries the container from its
// type byte and length on; further blocks carry its next bytes. Blocks of
// different replies may alternate (an urgent reply between the blocks of a
// prefetch one).
//
// The reply stream is outside data: a reply for a request that is not
// waiting or not sent, a container header that is not one, or a container
// longer than the cap closes the connection (Update answers false, the
// requests wait for the next connection); nothing the server sends stops
// the program. Reply buffers are sized once from the container header and
// start zeroed, so the trailing space after the container holds zeros.

#include "libs/bytepacking/Packet.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/SmallContainers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace zun {

class ClientConnection;
class Priority;
class Xr4NetLink;

class Xr4NetQueue {
public:
    static constexpr uint32_t MAP_CAPACITY = 500;
    static constexpr uint32_t MESSAGE_SIZE = 10;
    static constexpr uint32_t HEADER_SIZE = 5;
    static constexpr uint32_t BLOCK_SIZE = 102400;
    static constexpr uint32_t MAX_READ_PASSES = 500;
    static constexpr int64_t IDLE_CUT_MS = 30000;
    // The value the init block carries (and the HTTP queue's "k").
    static constexpr uint32_t INIT_VALUE = 920;
    static constexpr uint8_t INIT_KIND = 6;
    static constexpr uint32_t INIT_VERSION = 5;
    static constexpr uint8_t STATE_KIND = 3;
    static constexpr uint8_t STATE_KIND_FLAGGED = 2;
    static constexpr uint32_t PREFETCH_BIT = 0x80000000u;
    // Largest container (type, length and payload) the queue takes; a
    // longer one closes the connection before anything is allocated.
    static constexpr uint32_t DEFAULT_MAX_CONTAINER_BYTES = 64u << 20;

    // (archive id, group id, reply buffer, user data, urgent). The buffer
    // holds the container from its type byte, its position at the end of
    // the container, the trailing space (zeros) after it.
    using Callback = std::function<void(int32_t archiveId, int32_t groupId, vmk::shared_ptr<CheckedPacket>& reply,
                                        vmk::vector<uint8_t>& userData, bool urgent)>;

    struct Settings {
        // Monotonic milliseconds; null: the steady clock.
        int64_t (*m_pClockMs)() = nullptr;
        // Without bytes for this long the connection is cut.
        int64_t m_idleCutMs = IDLE_CUT_MS;
        uint32_t m_maxContainerBytes = DEFAULT_MAX_CONTAINER_BYTES;
    };

    class RequestData {
    public:
        int32_t GetArchiveID() const { return m_archiveId; }
        int32_t GetGroupID() const { return m_groupId; }
        const Priority* GetPriority() const { return m_pPriority; }
        bool IsRequested() const { return m_requested; }
        bool IsUrgent() const { return m_urgent; }
        const vmk::shared_ptr<CheckedPacket>& GetReplyBuffer() const { return m_replyBuffer; }
        const vmk::vector<uint8_t>& GetUserData() const { return m_userData; }

    private:
        friend class Xr4NetQueue;

        int32_t m_archiveId = 0;
        int32_t m_groupId = 0;
        bool m_urgent = false;
        int32_t m_trailingSpace = 0;
        vmk::vector<uint8_t> m_userData;
        const Priority* m_pPriority = nullptr;
        Callback m_callback;
        vmk::shared_ptr<CheckedPacket> m_replyBuffer;
        bool m_requested = false;
    };

    // Archive id | group id << 8 in 32 bits (the group's top 8 bits do not
    // take part).
    static int32_t KeyOf(int32_t archiveId, int32_t groupId)
    {
        return int32_t(uint32_t(archiveId) | (uint32_t(groupId) << 8));
    }

    Xr4NetQueue();
    explicit Xr4NetQueue(const Settings& settings);
    // Drops every waiting request without calling its callback.
    ~Xr4NetQueue();
    Xr4NetQueue(const Xr4NetQueue&) = delete;
    Xr4NetQueue& operator=(const Xr4NetQueue&) = delete;

    // False only when the request's map holds 500 entries. True also when
    // the request was absorbed by one waiting for the same group: a waiting
    // urgent one, a sent one, or one of equal or better priority. An unsent
    // prefetch gives way to an urgent request for its group.
    bool AddRequest(int32_t archiveId, int32_t groupId, int32_t trailingSpace, bool urgent, Callback callback,
                    vmk::vector<uint8_t>&& userData, const Priority* pPriority);

    // Takes the connection once its handshake has succeeded: sends the init
    // and state blocks, and every waiting request goes out again on it (a
    // reply half read starts again from its header).
    void SetConnection(vmk::shared_ptr<ClientConnection> connection, bool flag);
    void SetLink(std::unique_ptr<Xr4NetLink> link, bool flag);

    // Sends what is unsent and reads what has arrived (at most 500 read
    // passes, never waiting). False when requests wait without an open
    // connection, and when the server's bytes made the queue close it.
    bool Update();

    // Every waiting request, urgent ones first, in key order.
    void ForEachRequest(const std::function<void(const RequestData&)>& visit) const;
    const RequestData* Find(int32_t archiveId, int32_t groupId, bool urgent) const;
    uint32_t GetUrgentCount() const { return uint32_t(m_urgentMap.size()); }
    uint32_t GetPrefetchCount() const { return uint32_t(m_prefetchMap.size()); }
    bool HasConnection() const { return m_pLink != nullptr; }
    bool IsConnectionOpen() const;

private:
    using Map = vmk::flat_map<int32_t, RequestData>;

    int64_t NowMs() const;
    bool IsEmpty() const { return m_urgentMap.empty() && m_prefetchMap.empty(); }
    // Closes the link and answers what Update answers for a connection the
    // queue gave up on.
    bool CloseConnection();
    void SendMessage();
    void SendRequest(RequestData& request);
    void CompleteReply();
    void ResetReplyState();

    Settings m_settings;
    Map m_urgentMap;
    Map m_prefetchMap;
    std::unique_ptr<Xr4NetLink> m_pLink;
    int64_t m_lastActivityMs = 0;
    uint8_t m_sendBuffer[MESSAGE_SIZE] = {};
    uint8_t m_replyHeader[HEADER_SIZE] = {};
    uint32_t m_replyHeaderPos = 0;
    uint8_t m_containerHeader[HEADER_SIZE] = {};
    uint32_t m_containerHeaderPos = 0;
    uint32_t m_blockCount = 0;
    int32_t m_currentKey = -1;
    Map* m_inProgressReplyMap = nullptr;
};

} // namespace zun
