#pragma once
// A TCP connection for the archive request queue that never waits on reads:
// Read takes only the bytes the system already holds, through a receive
// ring; Send gathers into a send buffer that Flush sends once per update.
// Each Flush refreshes the connection's ping from the process's PingService.
// A connection belongs to one thread; it is not reopened once closed.

#include "libs/hal/network/ClientSocket.h"
#include "libs/vmk/Containers.h"

#include <cstdint>

namespace zun {

// Process-wide counters of every connection.
struct ConnectionStatistics {
    uint64_t m_readCalls = 0;
    uint64_t m_bytesRead = 0;
    uint64_t m_sendCalls = 0;
    uint64_t m_bytesSent = 0;
    uint64_t m_sendMilliseconds = 0;
    // What the system last reported as waiting to be received.
    uint32_t m_lastAvailable = 0;
};

class ClientConnection {
public:
    static constexpr int32_t STATE_CLOSED = 0;
    static constexpr int32_t STATE_CONNECTING = 1;
    static constexpr int32_t STATE_CONNECTED = 2;
    // Ring size meaning "no ring".
    static constexpr int32_t NO_RING = -1;

    // Resolves `address` ("host:port") and connects before returning, with
    // the socket buffer sizes given (-1 leaves the system's). Connected, it
    // asks the process's PingService (created when there is none) about the
    // peer. Failure leaves the state closed and the error in GetLastError.
    ClientConnection(const char* address, int32_t ringSize, uint32_t sendBufferCapacity,
                     int32_t socketReceiveBufferSize, int32_t socketSendBufferSize, bool buffered);
    // Stops the process's PingService (for every connection), then closes.
    ~ClientConnection();
    ClientConnection(const ClientConnection&) = delete;
    ClientConnection& operator=(const ClientConnection&) = delete;

    // Up to `length` bytes from the ring, topping it up first from what the
    // system holds; 0 when nothing is there. Never waits. The peer closing
    // closes the connection. Needs a ring.
    uint32_t Read(void* pBuffer, uint32_t length);
    // Buffered: all `length` bytes gathered, or 0 when they do not fit (the
    // connection stays open). Unbuffered: sent at once; a failed send closes
    // the connection and returns what was sent. 0 when closed.
    uint32_t Send(const void* pBytes, uint32_t length);
    // Sends every gathered byte (a failure closes the connection), then
    // refreshes the ping.
    void Flush();
    // Closes the socket and empties the ring and the send buffer.
    void Close();

    int32_t GetState() const { return m_state; }
    int GetLastError() const { return m_lastError; }
    // Last known round trip to the peer in milliseconds; -1 when unknown.
    int32_t GetPing() const { return m_ping; }
    // Unread bytes in the ring, and its capacity.
    uint32_t GetRingCount() const { return m_ringCount; }
    uint32_t GetRingCapacity() const;
    uint32_t GetPendingSendBytes() const { return static_cast<uint32_t>(m_sendBuffer.size()); }
    uint32_t GetSendCapacity() const { return m_sendCapacity; }
    const ClientSocket& GetSocket() const { return m_socket; }

    static ConnectionStatistics GetStatistics();

private:
    void Fill();

    int32_t m_state = STATE_CONNECTING;
    ClientSocket m_socket;
    vmk::vector<uint8_t> m_ring;
    uint32_t m_ringRead = 0;
    uint32_t m_ringWrite = 0;
    uint32_t m_ringCount = 0;
    int32_t m_ping = -1;
    vmk::vector<uint8_t> m_staging;
    vmk::vector<uint8_t> m_sendBuffer;
    uint32_t m_sendCapacity = 0;
    bool m_buffered = false;
    int m_lastError = 0;
};

} // namespace zun
