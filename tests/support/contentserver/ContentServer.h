#pragma once
// A content server for tests and benchmarks: listens on 127.0.0.1 with a
// port of the system's choice and speaks the legacy content protocol from
// containers it was given, keyed (archive, group) (archive 255 holds each
// archive's index as group `archive` and the master index as group 255).
// Written from the protocol, apart from the client's code:
//
//   client hello:  15, build number (4 bytes, big-endian); answer 0 = accepted
//   request:       urgent (1 byte: 1 or 0), archive (1), group (2, big-endian)
//   reply:         blocks of 512 bytes; the first is archive (1), group (2),
//                  then the container's first 5 bytes (type, length) and
//                  its next 504 bytes; every further block is 0xFF and up to
//                  511 more bytes. The last block is as long as what is left.
//
// Urgent requests are answered first; an urgent request that arrives while
// a prefetch reply is under way interrupts it at a block boundary (the next
// block starts the urgent reply's header instead of 0xFF), and the
// interrupted reply is sent again from its start afterwards.
//
// One connection is served at a time, on the server's own thread. Faults
// are scripted per key and happen once each unless stated otherwise. Every
// wait ends when the server is destroyed.

#include "tests/support/content/ArchiveBuilder.h"
#include "tests/support/content/ContentBytes.h"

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

class ContentServer {
public:
    static constexpr uint32_t BUILD = 204;
    static constexpr uint8_t HELLO = 15;
    static constexpr int32_t INDEX_ARCHIVE = 255;
    static constexpr int32_t MASTER_INDEX_GROUP = 255;

    struct Request {
        bool urgent = false;
        int32_t archive = 0;
        int32_t group = 0;
    };

    ContentServer();
    // A server on the given loopback port (0: any), or null when the port
    // cannot be had.
    static std::unique_ptr<ContentServer> Listen(uint16_t port);
    ~ContentServer();
    ContentServer(const ContentServer&) = delete;
    ContentServer& operator=(const ContentServer&) = delete;

    uint16_t GetPort() const { return m_port; }
    // "127.0.0.1:<port>".
    std::string GetHost() const;

    // Content.
    void SetContainer(int32_t archive, int32_t group, Bytes container);
    void RemoveContainer(int32_t archive, int32_t group);
    // The archive's index (written with `protocol`) and its groups.
    void AddArchive(int32_t id, const ArchiveBuilder& builder, uint8_t protocol = 6);
    // A master index listing the CRC of every index set so far.
    void SetMasterIndexFromIndexes();
    std::optional<Bytes> GetContainer(int32_t archive, int32_t group) const;

    // Faults.
    // The next `count` hellos are answered with `answer` and the connection
    // is closed.
    void RefuseHandshakes(int count, uint8_t answer = 1);
    // When the reply for (archive, group) has sent `afterBlocks` blocks, the
    // reply for (byArchive, byGroup) interrupts it; the server waits for
    // that request to arrive. Scripting the interrupting reply in turn nests.
    void PreemptReply(int32_t archive, int32_t group, int afterBlocks, int32_t byArchive, int32_t byGroup);
    // The next `times` replies for the key carry one flipped byte in the
    // container's last byte, which no CRC-32 survives.
    void CorruptReply(int32_t archive, int32_t group, int times = 1);
    // The next reply for the key stops after `afterBytes` bytes and the
    // connection is closed.
    void CloseMidReply(int32_t archive, int32_t group, uint32_t afterBytes);
    // From now on every reply, on every connection, stops after `afterBytes`
    // bytes and the connection is closed; a negative count ends the fault.
    void CloseEveryReplyAfter(int64_t afterBytes);
    // Before the next reply, a whole reply for a key nobody asked for is
    // sent (its container when there is one, else a small stored one).
    void SendUnaskedReply(int32_t archive, int32_t group);
    // When the reply for the key is due, the server sends nothing more on
    // that connection (it still reads) until ReleaseStall or the client
    // closes. StallEverything does this for every reply.
    void StallReply(int32_t archive, int32_t group);
    void StallEverything(bool stall);
    void ReleaseStall();
    // No reply goes out before this many requests (over all connections)
    // have come in, so that a test knows they all went out first.
    void HoldRepliesUntilRequests(size_t count);
    // Interrupts prefetch replies for urgent requests (on by default).
    void SetPreemptForUrgent(bool preempt);

    // What happened.
    std::vector<Request> GetRequests() const;
    int GetRequestCount(int32_t archive, int32_t group) const;
    int GetReplyCount(int32_t archive, int32_t group) const; // completed replies
    int GetConnectionCount() const;
    std::vector<uint32_t> GetBuildNumbers() const;
    // Requests for keys without a container (never answered).
    int GetUnknownRequestCount() const;
    bool WaitForRequests(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
    bool WaitForConnections(int count, std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

    // The bytes a reply for the container takes on the wire.
    static Bytes WireForm(int32_t archive, int32_t group, const Bytes& container);

private:
    using Key = std::pair<int32_t, int32_t>;

    ContentServer(uint16_t port, bool abortOnFailure);

    struct Reply {
        Key key;
        bool urgent = false;
        std::shared_ptr<const Bytes> wire;
        size_t sent = 0; // always at a block boundary or the end
        int blocksSent = 0;
    };

    struct Preemption {
        int afterBlocks = 0;
        Key by;
    };

    void ThreadBody();
    void Serve(int connection);
    bool ReadHello(int connection);
    // Reads what requests have arrived; false when the client went away.
    bool TakeRequests(int connection, Bytes& pending, bool wait);
    bool SendAll(int connection, const uint8_t* pBytes, size_t length);
    std::optional<Reply> MakeReply(const Key& key, bool urgent);
    bool IsStopping() const;

    int m_listener = -1;
    uint16_t m_port = 0;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_stop = false;
    std::map<Key, Bytes> m_containers;
    // Wire forms made so far, dropped when a container changes.
    std::map<Key, std::shared_ptr<const Bytes>> m_wireForms;
    int m_refusals = 0;
    uint8_t m_refusalAnswer = 1;
    std::map<Key, Preemption> m_preemptions;
    std::map<Key, int> m_corruptions;
    std::map<Key, uint32_t> m_closeMidReply;
    int64_t m_closeEveryReplyAfter = -1;
    std::deque<Key> m_unasked;
    std::map<Key, bool> m_stallKeys;
    bool m_stallEverything = false;
    bool m_stalled = false;
    size_t m_holdRepliesUntil = 0;
    bool m_preemptForUrgent = true;

    std::vector<Request> m_requests;
    std::map<Key, int> m_requestCounts;
    std::map<Key, int> m_replyCounts;
    int m_connections = 0;
    std::vector<uint32_t> m_builds;
    int m_unknownRequests = 0;

    // Per connection, on the server thread only.
    std::deque<Request> m_urgentQueue;
    std::deque<Request> m_prefetchQueue;
    std::vector<Reply> m_interrupted;

    std::thread m_thread;
};

} // namespace zun::testcontent
