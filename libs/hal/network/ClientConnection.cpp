#include "libs/hal/network/ClientConnection.h"

#include "libs/hal/network/AddressInfo.h"
#include "libs/hal/network/PingService.h"
#include "libs/vmk/Assert.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

namespace zun {

namespace {

// Counters only: relaxed atomics, so connections on several threads may
// count at once.
struct Counters {
    std::atomic<uint64_t> m_readCalls{0};
    std::atomic<uint64_t> m_bytesRead{0};
    std::atomic<uint64_t> m_sendCalls{0};
    std::atomic<uint64_t> m_bytesSent{0};
    std::atomic<uint64_t> m_sendMilliseconds{0};
    std::atomic<uint32_t> m_lastAvailable{0};
};

Counters g_counters;

void Count(std::atomic<uint64_t>& counter, uint64_t amount)
{
    counter.fetch_add(amount, std::memory_order_relaxed);
}

} // namespace

ClientConnection::ClientConnection(const char* address, int32_t ringSize, uint32_t sendBufferCapacity,
                                   int32_t socketReceiveBufferSize, int32_t socketSendBufferSize, bool buffered)
    : m_sendCapacity(sendBufferCapacity)
    , m_buffered(buffered)
{
    if (ringSize != NO_RING) {
        ZUN_ASSERT(ringSize >= 0);
        // One byte is never used, so that a full ring differs from an empty one.
        m_ring.resize(static_cast<uint64_t>(ringSize) + 1);
    }
    m_sendBuffer.reserve(sendBufferCapacity);

    AddressInfo list(address);
    bool connected = false;
    if (!list.IsEmpty()) {
        connected = m_socket.Connect(list, &m_lastError, socketReceiveBufferSize, socketSendBufferSize);
    }
    if (!connected) {
        Close();
        return;
    }
    m_state = STATE_CONNECTED;
    // The first question queues the peer's measurement; the answer comes
    // with a later Flush.
    vmk::shared_ptr<PingService> service = PingService::AcquireProcessService();
    IPAddress resultAddress;
    bool failed = false;
    int32_t milliseconds = -1;
    service->GetPing(m_socket.GetPeer(), resultAddress, failed, milliseconds);
}

ClientConnection::~ClientConnection()
{
    PingService::StopProcessService();
    m_socket.Close(nullptr);
}

uint32_t ClientConnection::GetRingCapacity() const
{
    return m_ring.empty() ? 0 : static_cast<uint32_t>(m_ring.size() - 1);
}

void ClientConnection::Close()
{
    m_socket.Close(nullptr);
    m_ringRead = 0;
    m_ringWrite = 0;
    m_ringCount = 0;
    m_sendBuffer.clear();
    m_state = STATE_CLOSED;
}

void ClientConnection::Fill()
{
    if (m_state != STATE_CONNECTED) {
        return;
    }
    const uint32_t available = m_socket.GetAvailableBytes(&m_lastError);
    g_counters.m_lastAvailable.store(available, std::memory_order_relaxed);
    if (available == 0) {
        // Nothing waiting is also what a closed peer looks like; only a
        // non-waiting peek tells the two apart.
        if (m_lastError != 0 || m_socket.HasPeerClosed(&m_lastError)) {
            Close();
        }
        return;
    }
    const uint32_t freeSpace = GetRingCapacity() - m_ringCount;
    const uint32_t wanted = std::min(freeSpace, available);
    if (wanted == 0) {
        return;
    }
    if (m_staging.size() < wanted) {
        m_staging.resize(wanted);
    }
    const uint32_t received = m_socket.Receive(m_staging.data(), wanted, &m_lastError);
    if (received == 0) {
        Close();
        return;
    }
    const uint32_t storage = static_cast<uint32_t>(m_ring.size());
    const uint32_t first = std::min(received, storage - m_ringWrite);
    memcpy(m_ring.data() + m_ringWrite, m_staging.data(), first);
    memcpy(m_ring.data(), m_staging.data() + first, received - first);
    m_ringWrite = (m_ringWrite + received) % storage;
    m_ringCount += received;
}

uint32_t ClientConnection::Read(void* pBuffer, uint32_t length)
{
    Count(g_counters.m_readCalls, 1);
    const vmk::vector<uint8_t>& c = m_ring;
    ZUN_ASSERT(c.size() >= 1);
    const uint32_t capacity = GetRingCapacity();
    if (capacity == 0) {
        return 0;
    }
    if (m_ringCount < length || capacity - m_ringCount > capacity / 10) {
        Fill();
    }
    const uint32_t delivered = std::min(length, m_ringCount);
    const uint32_t storage = static_cast<uint32_t>(m_ring.size());
    const uint32_t first = std::min(delivered, storage - m_ringRead);
    auto* pOut = static_cast<uint8_t*>(pBuffer);
    memcpy(pOut, m_ring.data() + m_ringRead, first);
    memcpy(pOut + first, m_ring.data(), delivered - first);
    m_ringRead = (m_ringRead + delivered) % storage;
    m_ringCount -= delivered;
    if (m_state == STATE_CLOSED && m_ringCount == 0) {
        m_ringRead = 0;
        m_ringWrite = 0;
    }
    Count(g_counters.m_bytesRead, delivered);
    return delivered;
}

uint32_t ClientConnection::Send(const void* pBytes, uint32_t length)
{
    if (m_state == STATE_CLOSED) {
        return 0;
    }
    if (m_buffered) {
        const uint64_t freeSpace = m_sendCapacity - m_sendBuffer.size();
        if (freeSpace < length) {
            return 0;
        }
        const auto* pFirst = static_cast<const uint8_t*>(pBytes);
        m_sendBuffer.insert(m_sendBuffer.end(), pFirst, pFirst + length);
        return length;
    }
    const uint32_t sent = m_socket.Send(pBytes, length, &m_lastError);
    Count(g_counters.m_bytesSent, sent);
    if (sent == length) {
        return length;
    }
    Close();
    return sent;
}

void ClientConnection::Flush()
{
    if (m_state == STATE_CLOSED) {
        return;
    }
    if (!m_sendBuffer.empty()) {
        const auto start = std::chrono::steady_clock::now();
        const auto size = static_cast<uint32_t>(m_sendBuffer.size());
        // Send resumes after partial sends; a shortfall is a failed
        // connection, and the stream cannot go on without the missing bytes.
        const uint32_t sent = m_socket.Send(m_sendBuffer.data(), size, &m_lastError);
        m_sendBuffer.clear();
        if (sent < size) {
            Close();
        }
        const auto elapsed = std::chrono::steady_clock::now() - start;
        Count(g_counters.m_sendCalls, 1);
        Count(g_counters.m_bytesSent, sent);
        Count(g_counters.m_sendMilliseconds,
              static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
    }
    if (m_socket.IsOpen() && m_socket.IsConnected()) {
        bool failed = false;
        int32_t milliseconds = -1;
        if (PingService::GetProcessPing(m_socket.GetPeer(), failed, milliseconds)) {
            m_ping = failed ? -1 : milliseconds;
        } else {
            m_ping = -1;
        }
    }
}

ConnectionStatistics ClientConnection::GetStatistics()
{
    ConnectionStatistics result;
    result.m_readCalls = g_counters.m_readCalls.load(std::memory_order_relaxed);
    result.m_bytesRead = g_counters.m_bytesRead.load(std::memory_order_relaxed);
    result.m_sendCalls = g_counters.m_sendCalls.load(std::memory_order_relaxed);
    result.m_bytesSent = g_counters.m_bytesSent.load(std::memory_order_relaxed);
    result.m_sendMilliseconds = g_counters.m_sendMilliseconds.load(std::memory_order_relaxed);
    result.m_lastAvailable = g_counters.m_lastAvailable.load(std::memory_order_relaxed);
    return result;
}

} // namespace zun
