#pragma once
// A content server for the engine side's TCP protocol, for tests and
// benchmarks: listens on 127.0.0.1 with a port of the system's choice and
// serves containers it was given, keyed (archive, group); archive 255 holds
// archive a's index container as group a and the master index as group
// 255. Written from the protocol, apart from the client's code:
//
//   handshake     the client's block (as many bytes as the server is told
//                 to expect); answer one byte, 0 = accepted, then
//                 `wordCount` 4-byte words
//   messages      10 bytes each: init block (6, 5 in 3 bytes, 920 in 4),
//                 state block (3 or 2), requests: (priority << 4) | urgent,
//                 archive (1), group (4, big-endian); padding after them
//   replies       per reply, blocks of at most 102400 bytes, each opened by
//                 a 5-byte header: archive (1), group (4) with bit 31 set
//                 for a prefetch; the first block goes on with the
//                 container from its type byte, the others with its next
//                 bytes
//
// Urgent replies go first: between two blocks of a prefetch reply the
// server looks for urgent requests and sends their blocks before going on.
// One connection is served at a time on the server's own thread. Faults are
// scripted per key and happen once each. Every wait ends when the server is
// destroyed.

#include "tests/support/content/ContentBytes.h"
#include "tests/support/contentserver/EngineContent.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zun::testcontent {

class EngineContentServer {
public:
    static constexpr int32_t INDEX_ARCHIVE = 255;
    static constexpr int32_t MASTER_INDEX_GROUP = 255;
    static constexpr size_t MESSAGE_SIZE = 10;
    static constexpr size_t HEADER_SIZE = 5;
    static constexpr size_t BLOCK_SIZE = 102400;
    static constexpr uint32_t PREFETCH_BIT = 0x80000000u;

    struct Request {
        int priority = 0;
        bool urgent = false;
        int32_t archive = 0;
        int32_t group = 0;
        // The whole 10-byte message, padding included.
        Bytes message;
    };

    EngineContentServer();
    ~EngineContentServer();
    EngineContentServer(const EngineContentServer&) = delete;
    EngineContentServer& operator=(const EngineContentServer&) = delete;

    uint16_t GetPort() const { return m_port; }
    // "127.0.0.1:<port>".
    std::string GetAddress() const;

    // Content.
    void SetContainer(int32_t archive, int32_t group, Bytes container);
    void RemoveContainer(int32_t archive, int32_t group);
    std::optional<Bytes> GetContainer(int32_t archive, int32_t group) const;
    // The archive's groups and its index container.
    void AddArchive(const EngineArchiveBuilder& archive);
    void SetMasterIndex(Bytes masterIndex);

    // Handshake: the block length the server reads and the words it sends.
    void SetHandshake(size_t blockLength, uint32_t wordCount);
    // The next `count` handshakes are answered with `answer` and closed.
    void RefuseHandshakes(int count, uint8_t answer = 1);

    // Faults, each once.
    // The reply for the key carries this container type byte instead.
    void BadContainerType(int32_t archive, int32_t group, uint8_t type = 7);
    // The reply for the key declares this container length instead (its
    // bytes are sent as they are).
    void DeclareLength(int32_t archive, int32_t group, uint32_t length);
    // Before the next reply a reply header for (archive, groupWord) goes
    // out, with a small container behind it.
    void SendUnaskedReply(int32_t archive, uint32_t groupWord);
    // The reply for the key stops after `afterBytes` bytes and the
    // connection is closed.
    void CloseMidReply(int32_t archive, int32_t group, size_t afterBytes);
    // The reply for the key stops after `afterBytes` bytes and the server
    // sends nothing more on this connection (it still reads) until the
    // client closes or ReleaseStall.
    void StallReply(int32_t archive, int32_t group, size_t afterBytes);
    void ReleaseStall();
    // When the reply for the key has sent `afterBlocks` blocks, the server
    // waits for a request for `by` and serves it before going on.
    void PreemptReply(int32_t archive, int32_t group, int afterBlocks, int32_t byArchive, int32_t byGroup);
    // The reply for the key carries one flipped byte in its container's
    // last byte.
    void CorruptReply(int32_t archive, int32_t group);
    // No reply goes out before this many requests (over all connections)
    // have come in.
    void HoldRepliesUntilRequests(size_t count);

    // What happened.
    std::vector<Request> GetRequests() const;
    int GetRequestCount(int32_t archive, int32_t group) const;
    int GetReplyCount(int32_t archive, int32_t group) const;
    int GetConnectionCount() const;
    std::vector<Bytes> GetHandshakes() const;
    // Non-request messages (init and state blocks) in arrival order.
    std::vector<Bytes> GetControlMessages() const;
    // Keys of replies in the order their blocks went out, one per block.
    std::vector<std::pair<int32_t, int32_t>> GetBlockOrder() const;
    bool WaitForRequests(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
    bool WaitForConnections(int count, std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
    bool WaitForStall(std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

    // The bytes a reply takes on the wire.
    static Bytes WireForm(int32_t archive, uint32_t groupWord, const Bytes& container);

private:
    using Key = std::pair<int32_t, int32_t>;

    struct Reply {
        Key key;
        bool urgent = false;
        std::shared_ptr<const Bytes> wire;
        size_t sent = 0;
        int blocksSent = 0;
        size_t stopAfter = SIZE_MAX;
        bool closeAtStop = false;
    };

    struct Preemption {
        int afterBlocks = 0;
        Key by;
    };

    void ThreadBody();
    void Serve(int connection);
    bool Handshake(int connection);
    // Reads the messages that have arrived; false when the client went
    // away. Waits up to a slice when `wait` is set.
    bool TakeMessages(int connection, Bytes& pending, bool wait);
    bool SendAll(int connection, const uint8_t* pBytes, size_t length);
    std::optional<Reply> MakeReply(const Key& key, bool urgent);
    bool IsStopping() const;
    bool RepliesHeld() const;

    int m_listener = -1;
    uint16_t m_port = 0;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_stop = false;
    std::map<Key, Bytes> m_containers;
    size_t m_handshakeLength = 0;
    uint32_t m_wordCount = 0;
    int m_refusals = 0;
    uint8_t m_refusalAnswer = 1;
    std::map<Key, uint8_t> m_badTypes;
    std::map<Key, uint32_t> m_declaredLengths;
    std::deque<std::pair<int32_t, uint32_t>> m_unasked;
    std::map<Key, size_t> m_closeMidReply;
    std::map<Key, size_t> m_stallReply;
    bool m_stalled = false;
    bool m_releaseStall = false;
    std::map<Key, Preemption> m_preemptions;
    std::map<Key, int> m_corruptions;
    size_t m_holdRepliesUntil = 0;

    std::vector<Request> m_requests;
    std::map<Key, int> m_requestCounts;
    std::map<Key, int> m_replyCounts;
    int m_connections = 0;
    std::vector<Bytes> m_handshakes;
    std::vector<Bytes> m_controlMessages;
    std::vector<Key> m_blockOrder;

    // Per connection, on the server thread only.
    std::deque<Reply> m_urgentReplies;
    std::deque<Reply> m_prefetchReplies;
    std::optional<Key> m_awaitedPreemption;

    std::thread m_thread;
};

} // namespace zun::testcontent
