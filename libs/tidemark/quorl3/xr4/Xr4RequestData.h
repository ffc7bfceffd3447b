#pragma once
// One request on its way between the remote loader, the cache thread and the
// net thread, and the lock-free stacks that carry it. A record is owned by
// the loader's in-flight map (connection events by whoever holds them) and
// is never copied: it moves from stack to stack by its link.

#include "libs/bytepacking/Packet.h"
#include "libs/tidemark/quorl3/xr4/Xr4Request.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <atomic>
#include <cstdint>

namespace zun::tidemark {

struct Xr4RequestData {
    // Results.
    static constexpr int32_t RESULT_OK = 0;
    static constexpr int32_t RESULT_CACHE_READ_FAILED = 5;
    static constexpr int32_t RESULT_CRC_MISMATCH = 253;
    static constexpr int32_t RESULT_IO_ERROR = 255;
    static constexpr int32_t RESULT_NOT_SENT = -1;
    static constexpr int32_t RESULT_CANCELLED = -2;
    // Sent on a connection that was lost before its reply came; asked again
    // on the next connection without counting as a failure of the group.
    static constexpr int32_t RESULT_CONNECTION_LOST = -3;

    // Origins.
    static constexpr int32_t ORIGIN_MARKER = 0;           // cache flush or stop marker
    static constexpr int32_t ORIGIN_NETWORK = 1;          // a reply, to be written to the cache
    static constexpr int32_t ORIGIN_CACHE_READ = 2;       // a cache lookup
    static constexpr int32_t ORIGIN_CONNECTION_EVENT = 3; // from the net thread

    // Connection events (origin 3); the result holds the error code.
    static constexpr int32_t EVENT_CONNECTED = 0;
    static constexpr int32_t EVENT_LOST = 1;
    // A whole round of hosts could not be connected (or refused the
    // handshake): the content server is not reachable now.
    static constexpr int32_t EVENT_CONNECT_FAILED = 2;

    Xr4RequestData() = default;
    Xr4RequestData(const Xr4RequestData&) = delete;
    Xr4RequestData& operator=(const Xr4RequestData&) = delete;

    Xr4RequestData* m_pNext = nullptr;
    uint32_t m_archive = 0;
    int32_t m_group = 0;
    Xr4RequestRecord m_params;
    int32_t m_result = RESULT_NOT_SENT;
    int32_t m_origin = ORIGIN_MARKER;
    vmk::shared_ptr<zun::CheckedPacket> m_pData;
    // Network progress; written by the net thread, read by the loader.
    std::atomic<uint32_t> m_receivedBytes{0};
    std::atomic<uint32_t> m_totalBytes{0};
    // The index entry (or where a write put the group).
    uint32_t m_block = 0;
    uint32_t m_length = 0;
    bool m_wasInIndex = false;
    bool m_written = false;
    // Markers: the stop marker ends the cache thread.
    bool m_stop = false;
    // Connection events: one of the EVENT_ values.
    int32_t m_event = EVENT_CONNECTED;
    // The connection a request was sent on (net thread's numbering).
    uint32_t m_connection = 0;
    // Loader's own: handed to the cache or net thread and not back yet.
    bool m_busy = false;

    // Clears what a new round trip fills in.
    void ResetForIssue(uint32_t archive, int32_t group, const Xr4RequestRecord& params)
    {
        m_pNext = nullptr;
        m_archive = archive;
        m_group = group;
        m_params = params;
        m_result = RESULT_NOT_SENT;
        m_origin = ORIGIN_CACHE_READ;
        m_pData.reset();
        m_receivedBytes.store(0, std::memory_order_relaxed);
        m_totalBytes.store(0, std::memory_order_relaxed);
        m_block = 0;
        m_length = 0;
        m_wasInIndex = false;
        m_written = false;
        m_connection = 0;
    }
    bool IsUrgent() const { return (m_params.m_priority & Xr4FetchPriority::URGENT) != 0; }
};

// A lock-free stack of records: a push is a compare-and-swap loop on the
// head, the consumer takes the whole stack with one exchange. A record must
// be on at most one stack at a time.
class Xr4RequestStack {
public:
    Xr4RequestStack() = default;
    Xr4RequestStack(const Xr4RequestStack&) = delete;
    Xr4RequestStack& operator=(const Xr4RequestStack&) = delete;

    // True when the stack was empty before (the consumer may need waking).
    bool Push(Xr4RequestData* pRecord)
    {
        Xr4RequestData* pHead = m_head.load(std::memory_order_relaxed);
        do {
            pRecord->m_pNext = pHead;
        } while (!m_head.compare_exchange_weak(pHead, pRecord, std::memory_order_release, std::memory_order_relaxed));
        return pHead == nullptr;
    }
    // Every record, most recently pushed first.
    Xr4RequestData* TakeAll() { return m_head.exchange(nullptr, std::memory_order_acquire); }
    // Every record in the order they were pushed.
    Xr4RequestData* TakeAllInOrder() { return Reverse(TakeAll()); }
    bool IsEmpty() const { return m_head.load(std::memory_order_acquire) == nullptr; }

    static Xr4RequestData* Reverse(Xr4RequestData* pList)
    {
        Xr4RequestData* pReversed = nullptr;
        while (pList != nullptr) {
            Xr4RequestData* pNext = pList->m_pNext;
            pList->m_pNext = pReversed;
            pReversed = pList;
            pList = pNext;
        }
        return pReversed;
    }

private:
    std::atomic<Xr4RequestData*> m_head{nullptr};
};

} // namespace zun::tidemark
