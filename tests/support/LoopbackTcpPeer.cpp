#include "tests/support/LoopbackTcpPeer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zun::test {

namespace {

constexpr int SLICE_MS = 20;

[[noreturn]] void Die(const char* what)
{
    perror(what);
    abort();
}

} // namespace

LoopbackTcpPeer::LoopbackTcpPeer(const Options& options)
{
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener == -1) {
        Die("peer socket");
    }
    const int one = 1;
    setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    if (options.m_receiveBufferSize != -1) {
        setsockopt(m_listener, SOL_SOCKET, SO_RCVBUF, &options.m_receiveBufferSize,
                   sizeof(options.m_receiveBufferSize));
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == -1) {
        Die("peer bind");
    }
    if (listen(m_listener, options.m_backlog) == -1) {
        Die("peer listen");
    }
    socklen_t length = sizeof(address);
    getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { ThreadBody(); });
}

LoopbackTcpPeer::~LoopbackTcpPeer()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        m_changed.notify_all();
    }
    m_thread.join();
    CloseConnection();
    close(m_listener);
}

std::string LoopbackTcpPeer::GetAddress() const
{
    return "127.0.0.1:" + std::to_string(m_port);
}

std::vector<uint8_t> LoopbackTcpPeer::Pattern(size_t count, size_t first)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) {
        const size_t index = first + i;
        bytes[i] = static_cast<uint8_t>((index * 7 + index / 251) & 0xFF);
    }
    return bytes;
}

void LoopbackTcpPeer::Add(Step step)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_steps.push_back(std::move(step));
    m_changed.notify_all();
}

bool LoopbackTcpPeer::IsStopping() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stop;
}

void LoopbackTcpPeer::ThreadBody()
{
    for (;;) {
        Step step;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stop || !m_steps.empty(); });
            if (m_stop) {
                return;
            }
            step = std::move(m_steps.front());
            m_steps.pop_front();
            m_running = true;
        }
        step();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
        m_changed.notify_all();
    }
}

bool LoopbackTcpPeer::WaitFor(int descriptor, short events)
{
    for (;;) {
        if (IsStopping()) {
            return false;
        }
        pollfd entry{descriptor, events, 0};
        const int ready = poll(&entry, 1, SLICE_MS);
        if (ready > 0) {
            return true;
        }
        if (ready == -1 && errno != EINTR) {
            return false;
        }
    }
}

bool LoopbackTcpPeer::EnsureConnection()
{
    if (m_connection != -1) {
        return true;
    }
    if (!WaitFor(m_listener, POLLIN)) {
        return false;
    }
    const int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection == -1) {
        return false;
    }
    m_connection = connection;
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_accepted;
    m_changed.notify_all();
    return true;
}

void LoopbackTcpPeer::CloseConnection()
{
    if (m_connection != -1) {
        close(m_connection);
        m_connection = -1;
    }
}

bool LoopbackTcpPeer::SendAll(const uint8_t* pBytes, size_t length)
{
    size_t sent = 0;
    while (sent < length) {
        if (!WaitFor(m_connection, POLLOUT)) {
            return false;
        }
        const ssize_t result = send(m_connection, pBytes + sent, length - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (result > 0) {
            sent += static_cast<size_t>(result);
        } else if (result != -1 || (errno != EAGAIN && errno != EINTR)) {
            return false;
        }
    }
    return true;
}

ssize_t LoopbackTcpPeer::ReceiveSome(uint8_t* pBuffer, size_t size)
{
    for (;;) {
        if (!WaitFor(m_connection, POLLIN)) {
            return -1;
        }
        const ssize_t result = recv(m_connection, pBuffer, size, MSG_DONTWAIT);
        if (result >= 0) {
            return result;
        }
        if (errno != EAGAIN && errno != EINTR) {
            return 0;
        }
    }
}

void LoopbackTcpPeer::Record(const uint8_t* pBytes, size_t length)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_received.insert(m_received.end(), pBytes, pBytes + length);
    m_changed.notify_all();
}

void LoopbackTcpPeer::Send(std::vector<uint8_t> bytes)
{
    Add([this, bytes = std::move(bytes)] {
        if (EnsureConnection()) {
            SendAll(bytes.data(), bytes.size());
        }
    });
}

void LoopbackTcpPeer::Receive(size_t count)
{
    Add([this, count] {
        if (!EnsureConnection()) {
            return;
        }
        uint8_t buffer[65536];
        size_t left = count;
        while (left > 0) {
            const ssize_t result = ReceiveSome(buffer, std::min(left, sizeof(buffer)));
            if (result <= 0) {
                return;
            }
            left -= static_cast<size_t>(result);
            Record(buffer, static_cast<size_t>(result));
        }
    });
}

void LoopbackTcpPeer::ReceiveUntilClosed()
{
    Add([this] {
        if (!EnsureConnection()) {
            return;
        }
        uint8_t buffer[65536];
        ssize_t result;
        while ((result = ReceiveSome(buffer, sizeof(buffer))) > 0) {
            Record(buffer, static_cast<size_t>(result));
        }
        if (result == 0) {
            CloseConnection();
        }
    });
}

void LoopbackTcpPeer::Echo()
{
    Add([this] {
        if (!EnsureConnection()) {
            return;
        }
        uint8_t buffer[65536];
        ssize_t result;
        while ((result = ReceiveSome(buffer, sizeof(buffer))) > 0) {
            if (!SendAll(buffer, static_cast<size_t>(result))) {
                return;
            }
        }
        if (result == 0) {
            CloseConnection();
        }
    });
}

void LoopbackTcpPeer::Stall()
{
    Add([this] {
        if (!EnsureConnection()) {
            return;
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_stop; });
    });
}

void LoopbackTcpPeer::Close()
{
    Add([this] {
        if (EnsureConnection()) {
            CloseConnection();
        }
    });
}

void LoopbackTcpPeer::Run(std::function<void(int)> step)
{
    Add([this, step = std::move(step)] {
        if (EnsureConnection()) {
            step(m_connection);
        }
    });
}

bool LoopbackTcpPeer::WaitIdle(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, limit, [this] { return m_steps.empty() && !m_running; });
}

bool LoopbackTcpPeer::WaitReceived(size_t count, std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, limit, [this, count] { return m_received.size() >= count; });
}

std::vector<uint8_t> LoopbackTcpPeer::GetReceived() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

int LoopbackTcpPeer::GetAcceptedCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_accepted;
}

} // namespace zun::test
