#pragma once
// A blocking TCP client socket over POSIX sockets.
//
// Every operation reports the system error number (0 on success) through an
// optional out-parameter and never throws. Waits are bounded: the connect by
// the connect time limit, each receive and send by the I/O time limit; a
// wait that runs out reports ETIMEDOUT.
//
// One reader thread and one writer thread may share a socket, and any thread
// may Close it: Close wakes a thread blocked in a receive or send on it (the
// call then fails) and releases the descriptor only after such calls have
// left, so a descriptor number is never reused under a running call.

#include "libs/hal/network/IPAddress.h"
#include "libs/vmk/SmallString.h"

#include <atomic>
#include <cstdint>

namespace zun {

class AddressInfo;

class ClientSocket {
public:
    static constexpr int32_t DEFAULT_CONNECT_TIMEOUT_MS = 10000;
    static constexpr int32_t DEFAULT_IO_TIMEOUT_MS = 30000;

    ClientSocket() = default;
    // Closes an open descriptor, ignoring errors.
    virtual ~ClientSocket();
    ClientSocket(const ClientSocket&) = delete;
    ClientSocket& operator=(const ClientSocket&) = delete;

    // Tries the entries of `list` in order until one connects. An open socket
    // gives EALREADY and false without being touched; an empty list gives
    // false and leaves the error untouched. Buffer sizes of -1 leave the
    // system's.
    bool Connect(const AddressInfo& list, int* pError, int32_t receiveBufferSize = -1,
                 int32_t sendBufferSize = -1);
    // Takes over `descriptor`, a stream socket already connected elsewhere
    // (one end of a socket pair, for tests and fuzz targets): from here it
    // is this socket's, with TCP_NODELAY where it is TCP and the I/O time
    // limit applied, as after Connect. An open socket gives EALREADY, a
    // descriptor that is not a stream socket the system's error or
    // EPROTOTYPE; the descriptor then stays the caller's.
    bool Adopt(int descriptor, int* pError);
    // Sends all `length` bytes, resuming after partial sends and signals.
    // Returns the bytes sent: `length`, or fewer with the error of the call
    // that failed. The socket must be connected.
    uint32_t Send(const void* pBytes, uint32_t length, int* pError);
    // One receive of up to `size` bytes (a peek while consume is off).
    // 0 means the peer closed (error 0) or the receive failed (the error).
    // The socket must be connected.
    uint32_t Receive(void* pBuffer, uint32_t size, int* pError);
    // Bytes waiting to be received; 0 on failure or with no socket.
    uint32_t GetAvailableBytes(int* pError) const;
    // Without waiting: true when the peer has closed its side (no data left
    // before the end) or the connection has failed (with the error).
    bool HasPeerClosed(int* pError) const;
    // Clears the connection state; false with no socket, or with the error
    // of a failing close.
    bool Close(int* pError = nullptr);

    // Time limits in milliseconds; 0 or less waits without limit. The I/O
    // limit applies to a connected socket at once.
    void SetConnectTimeoutMs(int32_t milliseconds) { m_connectTimeoutMs = milliseconds; }
    void SetIoTimeoutMs(int32_t milliseconds);
    int32_t GetConnectTimeoutMs() const { return m_connectTimeoutMs; }
    int32_t GetIoTimeoutMs() const { return m_ioTimeoutMs; }

    // When false, receives leave the data queued.
    void SetConsume(bool consume) { m_consume = consume; }
    bool GetConsume() const { return m_consume; }

    bool IsConnected() const { return m_Connected.load(std::memory_order_acquire); }
    bool IsOpen() const { return m_descriptor.load(std::memory_order_acquire) != -1; }
    int GetDescriptor() const { return m_descriptor.load(std::memory_order_acquire); }
    int32_t GetSocketType() const { return m_socketType; }
    int32_t GetProtocol() const { return m_protocol; }
    const char* GetAddressText() const { return m_addressText.c_str(); }
    const IPAddress& GetPeer() const { return m_peer; }
    uint16_t GetPort() const { return m_port; }

protected:
    // Send and Receive without the connected check: on a closed socket they
    // fail with ENOTCONN. For callers that check first and may race a Close
    // from another thread.
    uint32_t SendBytes(const void* pBytes, uint32_t length, int* pError);
    uint32_t ReceiveBytes(void* pBuffer, uint32_t size, int* pError);

private:
    // Counts the calls that use the descriptor, so that Close can wait for
    // them to leave before the number is released.
    class DescriptorUse;

    std::atomic<int> m_descriptor{-1};
    mutable std::atomic<int32_t> m_activeCalls{0};
    int32_t m_socketType = 0;
    int32_t m_protocol = 0;
    vmk::SmallString<IPAddress::IPV6_TEXT_SIZE> m_addressText;
    IPAddress m_peer;
    uint16_t m_port = 0;
    std::atomic<bool> m_Connected{false};
    bool m_consume = true;
    int32_t m_connectTimeoutMs = DEFAULT_CONNECT_TIMEOUT_MS;
    int32_t m_ioTimeoutMs = DEFAULT_IO_TIMEOUT_MS;
};

} // namespace zun
