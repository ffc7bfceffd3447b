#pragma once
// Helpers of the socket tests: deadlines, a listener whose accept queue is
// full (connects to it hang), and a signal that interrupts system calls.

#include "libs/hal/network/AddressInfo.h"
#include "libs/hal/network/ClientSocket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <netinet/in.h>
#include <pthread.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace zun::test {

using namespace std::chrono_literals;

constexpr auto DEADLINE = 20s;

template <class PREDICATE>
bool WaitUntil(PREDICATE predicate, std::chrono::milliseconds limit = DEADLINE)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

inline bool ConnectTo(ClientSocket& socket, const std::string& address, int* pError)
{
    AddressInfo list(address.c_str());
    EXPECT_FALSE(list.IsEmpty()) << address;
    return socket.Connect(list, pError);
}

inline int BoundLoopbackSocket(int backlog, uint16_t& port)
{
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    if (backlog >= 0) {
        EXPECT_EQ(listen(descriptor, backlog), 0);
    }
    socklen_t length = sizeof(address);
    getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return descriptor;
}

// A port with nothing listening on it.
inline uint16_t ClosedPort()
{
    uint16_t port = 0;
    close(BoundLoopbackSocket(-1, port));
    return port;
}

// A listener that never accepts, with its one-entry accept queue filled:
// the system drops further connection requests, so connects to it hang.
class FullBacklogListener {
public:
    FullBacklogListener()
    {
        m_listener = BoundLoopbackSocket(0, m_port);
        m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(m_port);
        EXPECT_EQ(connect(m_filler, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    }
    ~FullBacklogListener()
    {
        close(m_filler);
        close(m_listener);
    }
    std::string GetAddress() const { return "127.0.0.1:" + std::to_string(m_port); }

private:
    int m_listener = -1;
    int m_filler = -1;
    uint16_t m_port = 0;
};

// SIGUSR1 with a handler installed without SA_RESTART: a system call that
// it interrupts fails with EINTR or returns what it had done so far.
inline std::atomic<int> g_interruptions{0};

inline void InstallInterruptingSignal()
{
    struct sigaction action{};
    action.sa_handler = [](int) { g_interruptions.fetch_add(1, std::memory_order_relaxed); };
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGUSR1, &action, nullptr);
}

// Signals `target` every millisecond until `done` is set.
class Interrupter {
public:
    Interrupter(pthread_t target, const std::atomic<bool>& done)
        : m_thread([target, &done] {
            while (!done.load(std::memory_order_acquire)) {
                pthread_kill(target, SIGUSR1);
                std::this_thread::sleep_for(1ms);
            }
        })
    {
    }
    ~Interrupter() { m_thread.join(); }

private:
    std::thread m_thread;
};

} // namespace zun::test
