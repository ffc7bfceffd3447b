#include "libs/hal/network/ClientSocket.h"

#include "libs/hal/network/AddressInfo.h"
#include "libs/vmk/Assert.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zun {

namespace {

void SetError(int* pError, int value)
{
    if (pError != nullptr) {
        *pError = value;
    }
}

// A send or receive whose I/O time limit ran out.
int TranslateError(int error)
{
    return (error == EAGAIN || error == EWOULDBLOCK) ? ETIMEDOUT : error;
}

void ApplyIoTimeout(int descriptor, int32_t milliseconds)
{
    timeval limit{};
    if (milliseconds > 0) {
        limit.tv_sec = milliseconds / 1000;
        limit.tv_usec = static_cast<suseconds_t>(milliseconds % 1000) * 1000;
    }
    setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    setsockopt(descriptor, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
}

// Connects without blocking past the limit: a non-blocking connect, then a
// wait for writability. Returns 0 or the error number.
int ConnectWithTimeout(int descriptor, const sockaddr* pAddress, socklen_t length, int32_t timeoutMs)
{
    const int flags = fcntl(descriptor, F_GETFL, 0);
    if (flags == -1 || fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) == -1) {
        return errno;
    }
    int result = 0;
    if (connect(descriptor, pAddress, length) == -1) {
        result = errno;
    }
    if (result == EINPROGRESS || result == EINTR) {
        // An interrupted connect goes on in the background, like one in progress.
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        result = ETIMEDOUT;
        for (;;) {
            int waitMs = -1;
            if (timeoutMs > 0) {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
                if (left <= 0) {
                    break;
                }
                waitMs = static_cast<int>(left);
            }
            pollfd entry{descriptor, POLLOUT, 0};
            const int ready = poll(&entry, 1, waitMs);
            if (ready == -1 && errno == EINTR) {
                continue;
            }
            if (ready == -1) {
                result = errno;
                break;
            }
            if (ready == 0) {
                continue; // the deadline check above ends the wait
            }
            int socketError = 0;
            socklen_t size = sizeof(socketError);
            if (getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &socketError, &size) == -1) {
                socketError = errno;
            }
            result = socketError;
            break;
        }
    }
    if (result == 0 && fcntl(descriptor, F_SETFL, flags) == -1) {
        result = errno;
    }
    return result;
}

} // namespace

class ClientSocket::DescriptorUse {
public:
    explicit DescriptorUse(const ClientSocket& socket) : m_socket(socket)
    {
        // Counted before the descriptor is read: Close takes the descriptor
        // away first and then waits for the count (both sequentially
        // consistent), so a call either sees -1 or is waited for.
        m_socket.m_activeCalls.fetch_add(1);
        m_descriptor = m_socket.m_descriptor.load();
    }
    ~DescriptorUse() { m_socket.m_activeCalls.fetch_sub(1); }
    DescriptorUse(const DescriptorUse&) = delete;
    DescriptorUse& operator=(const DescriptorUse&) = delete;

    int Get() const { return m_descriptor; }

private:
    const ClientSocket& m_socket;
    int m_descriptor = -1;
};

ClientSocket::~ClientSocket()
{
    Close(nullptr);
}

bool ClientSocket::Connect(const AddressInfo& list, int* pError, int32_t receiveBufferSize,
                           int32_t sendBufferSize)
{
    if (m_descriptor.load() != -1) {
        SetError(pError, EALREADY);
        return false;
    }
    for (const addrinfo* pEntry = list.GetList(); pEntry != nullptr; pEntry = pEntry->ai_next) {
        SetError(pError, 0);
        m_Connected.store(false, std::memory_order_release);
        const int descriptor = socket(pEntry->ai_family, pEntry->ai_socktype | SOCK_CLOEXEC, pEntry->ai_protocol);
        if (descriptor == -1) {
            SetError(pError, errno);
            return false;
        }
        const int one = 1;
        setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        if (receiveBufferSize != -1) {
            setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &receiveBufferSize, sizeof(receiveBufferSize));
        }
        if (sendBufferSize != -1) {
            setsockopt(descriptor, SOL_SOCKET, SO_SNDBUF, &sendBufferSize, sizeof(sendBufferSize));
        }
        const int result = ConnectWithTimeout(descriptor, pEntry->ai_addr, pEntry->ai_addrlen, m_connectTimeoutMs);
        if (result != 0) {
            SetError(pError, result);
            close(descriptor);
            continue;
        }
        ApplyIoTimeout(descriptor, m_ioTimeoutMs);
        m_peer = IPAddress(pEntry->ai_addr);
        m_addressText = m_peer.ToString().view();
        m_socketType = pEntry->ai_socktype;
        m_protocol = pEntry->ai_protocol;
        if (pEntry->ai_family == AF_INET) {
            m_port = ntohs(reinterpret_cast<const sockaddr_in*>(pEntry->ai_addr)->sin_port);
        } else {
            m_port = ntohs(reinterpret_cast<const sockaddr_in6*>(pEntry->ai_addr)->sin6_port);
        }
        m_descriptor.store(descriptor);
        m_Connected.store(true, std::memory_order_release);
        return true;
    }
    return false;
}

bool ClientSocket::Adopt(int descriptor, int* pError)
{
    SetError(pError, 0);
    if (m_descriptor.load() != -1) {
        SetError(pError, EALREADY);
        return false;
    }
    int type = 0;
    socklen_t typeSize = sizeof(type);
    if (getsockopt(descriptor, SOL_SOCKET, SO_TYPE, &type, &typeSize) == -1) {
        SetError(pError, errno);
        return false;
    }
    if (type != SOCK_STREAM) {
        SetError(pError, EPROTOTYPE);
        return false;
    }
    sockaddr_storage peer{};
    socklen_t peerSize = sizeof(peer);
    if (getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &peerSize) == -1) {
        SetError(pError, errno);
        return false;
    }
    m_Connected.store(false, std::memory_order_release);
    m_socketType = SOCK_STREAM;
    m_protocol = 0;
    if (peer.ss_family == AF_INET || peer.ss_family == AF_INET6) {
        const int one = 1;
        setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        m_peer = IPAddress(reinterpret_cast<const sockaddr*>(&peer));
        m_addressText = m_peer.ToString().view();
        m_port = peer.ss_family == AF_INET ? ntohs(reinterpret_cast<const sockaddr_in*>(&peer)->sin_port)
                                           : ntohs(reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_port);
    }
    ApplyIoTimeout(descriptor, m_ioTimeoutMs);
    m_descriptor.store(descriptor);
    m_Connected.store(true, std::memory_order_release);
    return true;
}

uint32_t ClientSocket::Send(const void* pBytes, uint32_t length, int* pError)
{
    ZUN_ASSERT_MSG(m_Connected.load(std::memory_order_acquire), "Socket is not connected");
    return SendBytes(pBytes, length, pError);
}

uint32_t ClientSocket::Receive(void* pBuffer, uint32_t size, int* pError)
{
    ZUN_ASSERT_MSG(m_Connected.load(std::memory_order_acquire), "Socket is not connected");
    return ReceiveBytes(pBuffer, size, pError);
}

uint32_t ClientSocket::SendBytes(const void* pBytes, uint32_t length, int* pError)
{
    SetError(pError, 0);
    DescriptorUse use(*this);
    if (use.Get() == -1) {
        SetError(pError, ENOTCONN);
        return 0;
    }
    const auto* pNext = static_cast<const uint8_t*>(pBytes);
    uint32_t sent = 0;
    while (sent < length) {
        // MSG_NOSIGNAL: a closed peer gives EPIPE instead of killing the process.
        const ssize_t result = send(use.Get(), pNext + sent, length - sent, MSG_NOSIGNAL);
        if (result > 0) {
            sent += static_cast<uint32_t>(result);
        } else if (result == -1 && errno == EINTR) {
            continue;
        } else {
            SetError(pError, result == -1 ? TranslateError(errno) : EIO);
            break;
        }
    }
    return sent;
}

uint32_t ClientSocket::ReceiveBytes(void* pBuffer, uint32_t size, int* pError)
{
    SetError(pError, 0);
    DescriptorUse use(*this);
    if (use.Get() == -1) {
        SetError(pError, ENOTCONN);
        return 0;
    }
    const int flags = m_consume ? 0 : MSG_PEEK;
    for (;;) {
        const ssize_t result = recv(use.Get(), pBuffer, size, flags);
        if (result >= 0) {
            return static_cast<uint32_t>(result);
        }
        if (errno != EINTR) {
            SetError(pError, TranslateError(errno));
            return 0;
        }
    }
}

uint32_t ClientSocket::GetAvailableBytes(int* pError) const
{
    SetError(pError, 0);
    DescriptorUse use(*this);
    if (use.Get() == -1) {
        return 0;
    }
    int available = 0;
    if (ioctl(use.Get(), FIONREAD, &available) == -1) {
        SetError(pError, errno);
        return 0;
    }
    return available > 0 ? static_cast<uint32_t>(available) : 0;
}

bool ClientSocket::HasPeerClosed(int* pError) const
{
    SetError(pError, 0);
    DescriptorUse use(*this);
    if (use.Get() == -1) {
        SetError(pError, ENOTCONN);
        return true;
    }
    for (;;) {
        uint8_t byte = 0;
        const ssize_t result = recv(use.Get(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (result >= 0) {
            return result == 0;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return false;
        }
        SetError(pError, errno);
        return true;
    }
}

bool ClientSocket::Close(int* pError)
{
    SetError(pError, 0);
    m_Connected.store(false, std::memory_order_release);
    const int descriptor = m_descriptor.exchange(-1);
    if (descriptor == -1) {
        return false;
    }
    // Only the call that took the descriptor forgets the peer: Close may run
    // on two threads at once, and the peer was written before the descriptor
    // was published.
    m_addressText.clear();
    m_port = 0;
    // Wakes a thread blocked on the socket (its call fails at once); the
    // number stays ours until every call that may use it has left.
    shutdown(descriptor, SHUT_RDWR);
    while (m_activeCalls.load() != 0) {
        sched_yield();
    }
    if (close(descriptor) == -1 && errno != EINTR) {
        SetError(pError, errno);
        return false;
    }
    return true;
}

void ClientSocket::SetIoTimeoutMs(int32_t milliseconds)
{
    m_ioTimeoutMs = milliseconds;
    DescriptorUse use(*this);
    if (use.Get() != -1) {
        ApplyIoTimeout(use.Get(), milliseconds);
    }
}

} // namespace zun
