#pragma once
// The remote loader's connection to the content server. The loader's thread
// writes requests (4 bytes each); the thread "Xr4NetThread" connects, says
// hello with the build number and reads the replies, which come in 512-byte
// blocks and may be interrupted by a more urgent reply.
//
//   hello:    15, build number (4 bytes); the server answers 0 to accept
//   request:  1 if urgent else 0, archive (1), group (2)
//   reply:    archive (1), group (2), container type (1), compressed length
//             (4), then the container's remaining bytes: 504 in the first
//             block, then blocks of the marker 0xFF and up to 511 bytes. A
//             block that starts with anything but 0xFF where a continuation
//             is due is the header of another reply: the first is abandoned
//             and comes again later from its start.
//
// Every reply is checked against the CRC-32 its request expects before it
// goes to the cache. A reply that does not add up (a key nobody asked for,
// a length of 2^24 or more, interruptions nested too deep) ends the
// connection; whenever the connection ends, every request sent on it fails
// with RESULT_CONNECTION_LOST so that the loader asks again.
//
// Attempts that come to nothing back off: a round of hosts that all fail,
// and a connection that ends before it delivered a whole reply, each double
// the pause before the next round (from m_reconnectPauseMs up to
// m_maxReconnectPauseMs). The first good reply ends the back-off, so a
// connection that served and then broke is made again at once.

#include "libs/tidemark/quorl3/core/io/net/BufferedSocket.h"
#include "libs/tidemark/quorl3/xr4/Xr4RequestData.h"
#include "libs/vmk/Containers.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace zun::tidemark {

class Xr4LocalCache;

class Xr4NetThread {
public:
    static constexpr uint8_t HELLO = 15;
    static constexpr uint32_t BUILD_NUMBER = 204;
    static constexpr uint32_t REPLY_HEADER_SIZE = 8;
    static constexpr uint32_t FIRST_BLOCK_PAYLOAD = 504;
    static constexpr uint32_t BLOCK_PAYLOAD = 511;
    static constexpr uint8_t CONTINUATION = 0xFF;
    static constexpr int32_t MAX_PREEMPTION_DEPTH = 10;
    // A container of this size or more is refused before anything is
    // allocated for it.
    static constexpr uint32_t MAX_CONTAINER_SIZE = uint32_t(1) << 24;

    // Why a connection ended (beside the socket's own error numbers).
    static constexpr int32_t ERROR_NO_REQUEST = 53; // a reply for a key nobody asked for
    static constexpr int32_t ERROR_HEADER = 54;
    static constexpr int32_t ERROR_TOO_MANY_PREEMPTIONS = 55;
    static constexpr int32_t ERROR_BAD_LENGTH = 56;
    static constexpr int32_t ERROR_REFUSED = 57; // the server refused the hello
    static constexpr int32_t ERROR_NO_HOSTS = 58;

    struct Settings {
        int32_t m_connectTimeoutMs = 10000;
        // Each wait for reply bytes; a server that stalls longer loses the
        // connection and its requests are asked again.
        int32_t m_ioTimeoutMs = 30000;
        // The pause after one failed attempt; each further one in a row
        // doubles it, up to the ceiling.
        int32_t m_reconnectPauseMs = 1000;
        int32_t m_maxReconnectPauseMs = 16000;
        uint32_t m_buildNumber = BUILD_NUMBER;
        // Waits out a pause between attempts, on the net thread. Empty: the
        // thread waits on its own condition, which a stop ends. Tests put
        // their own clock here.
        std::function<void(int32_t milliseconds)> m_pause;
    };

    // The pause before the next round after `failures` failed attempts in a
    // row (none after none).
    static int32_t GetReconnectPauseMs(const Settings& settings, uint32_t failures);

    // Finished records go to `pDone`, good replies through the cache.
    Xr4NetThread(Xr4RequestStack* pDone, Xr4LocalCache* pCache, const Settings& settings);
    ~Xr4NetThread();
    Xr4NetThread(const Xr4NetThread&) = delete;
    Xr4NetThread& operator=(const Xr4NetThread&) = delete;

    // Keeps the entries without a scheme ("host:port") and those with the
    // scheme "tidemark://" (taken off); false when none is kept. Only while
    // no connection is there or wanted.
    bool SetHosts(const char* const* ppHosts, bool connectNow);
    // Loader's thread: sends the request, or gives the record back with
    // RESULT_NOT_SENT when there is no connection.
    void SendRequest(Xr4RequestData* pRecord);
    // Asks the thread to connect (nothing when it already wants to).
    void WantConnection();
    // Stops and joins the thread; records it still holds come back with
    // RESULT_CANCELLED.
    void Stop();

    bool IsConnected() const { return m_isConnected.load(std::memory_order_acquire); }
    bool IsConnectionWanted() const { return m_wantConnection.load(std::memory_order_acquire); }
    vmk::vector<vmk::string> GetHosts() const;

private:
    void ThreadMain();
    bool TryConnect();
    bool Handshake(int* pError);
    int32_t ReadReply(int32_t depth);
    // Moves what the loader sent into the pending map; records sent on an
    // earlier connection fail.
    void TakeSent();
    Xr4RequestData* TakePending(uint32_t key);
    void Drop(int32_t code);
    void FailAll(int32_t result);
    void PushEvent(int32_t event, int32_t code);
    void Fail(Xr4RequestData* pRecord, int32_t result);
    // A reply that broke off: its request failed, unless the thread stops.
    void FailRead(Xr4RequestData* pRecord);
    void WaitForWake();
    void Pause(int32_t milliseconds);
    bool IsStopping() const { return m_stop.load(std::memory_order_acquire); }
    static uint32_t WireKey(uint32_t archive, uint32_t group) { return ((archive & 0xFF) << 16) | (group & 0xFFFF); }

    Xr4RequestStack* m_pDone;
    Xr4LocalCache* m_pCache;
    const Settings m_settings;
    mutable std::mutex m_hostsMutex;
    vmk::vector<vmk::string> m_hosts;
    BufferedSocket m_socket;
    uint32_t m_hostIndex = 0;
    Xr4RequestStack m_sent;
    std::mutex m_wakeMutex;
    std::condition_variable m_wakeCondition;
    bool m_wake = false;
    // Net thread only.
    vmk::unordered_map<uint32_t, Xr4RequestData*> m_pending;
    uint32_t m_connectionCount = 0;
    // Failed attempts in a row: rounds of hosts that all failed and
    // connections that ended before they delivered a whole reply.
    uint32_t m_failedAttempts = 0;
    bool m_servedOnConnection = false;
    // The current connection's number, 0 while there is none.
    std::atomic<uint32_t> m_connectionId{0};
    std::atomic<bool> m_isConnected{false};
    std::atomic<bool> m_wantConnection{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace zun::tidemark
