#include "tests/support/world/WorldFront.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zun::testcontent {

namespace {

constexpr int FRONT_SLICE_MS = 50;

int FrontConnect(uint16_t port)
{
    const int descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor == -1) {
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == -1) {
        close(descriptor);
        return -1;
    }
    const int one = 1;
    setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    return descriptor;
}

bool FrontSendAll(int descriptor, const uint8_t* pBytes, size_t length)
{
    while (length > 0) {
        const ssize_t sent = send(descriptor, pBytes, length, MSG_NOSIGNAL);
        if (sent <= 0) {
            if (sent == -1 && errno == EINTR) {
                continue;
            }
            return false;
        }
        pBytes += sent;
        length -= static_cast<size_t>(sent);
    }
    return true;
}

} // namespace

std::unique_ptr<WorldFront> WorldFront::Listen(uint16_t port, uint16_t contentPort, uint16_t gamePort)
{
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener == -1) {
        return nullptr;
    }
    const int one = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == -1 || listen(listener, 16) == -1) {
        close(listener);
        return nullptr;
    }
    socklen_t length = sizeof(address);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    return std::unique_ptr<WorldFront>(new WorldFront(listener, ntohs(address.sin_port), contentPort, gamePort));
}

WorldFront::WorldFront(int listener, uint16_t port, uint16_t contentPort, uint16_t gamePort)
    : m_listener(listener), m_port(port), m_contentPort(contentPort), m_gamePort(gamePort)
{
    m_acceptor = std::thread([this] { AcceptLoop(); });
}

WorldFront::~WorldFront()
{
    m_stop = true;
    m_acceptor.join();
    for (std::thread& relay : m_relays) {
        relay.join();
    }
    close(m_listener);
}

void WorldFront::AcceptLoop()
{
    while (!m_stop) {
        pollfd entry{m_listener, POLLIN, 0};
        if (poll(&entry, 1, FRONT_SLICE_MS) <= 0) {
            continue;
        }
        const int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client == -1) {
            continue;
        }
        const int one = 1;
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        std::lock_guard lock(m_mutex);
        m_relays.emplace_back([this, client] { Relay(client); });
    }
}

void WorldFront::Relay(int client)
{
    // The first byte picks the service.
    uint8_t hello = 0;
    int service = -1;
    while (!m_stop) {
        pollfd entry{client, POLLIN, 0};
        if (poll(&entry, 1, FRONT_SLICE_MS) <= 0) {
            continue;
        }
        if (recv(client, &hello, 1, 0) == 1) {
            const uint16_t port = hello == CONTENT_HELLO ? m_contentPort : hello == GAME_HELLO ? m_gamePort : 0;
            service = port != 0 ? FrontConnect(port) : -1;
        }
        break;
    }
    if (service == -1 || !FrontSendAll(service, &hello, 1)) {
        if (service != -1) {
            close(service);
        }
        close(client);
        return;
    }
    uint8_t buffer[16384];
    bool open = true;
    while (open && !m_stop) {
        pollfd entries[2] = {{client, POLLIN, 0}, {service, POLLIN, 0}};
        if (poll(entries, 2, FRONT_SLICE_MS) <= 0) {
            continue;
        }
        for (int i = 0; i < 2 && open; ++i) {
            if ((entries[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                continue;
            }
            const int from = entries[i].fd;
            const int to = from == client ? service : client;
            const ssize_t got = recv(from, buffer, sizeof buffer, 0);
            if (got <= 0) {
                open = got == -1 && errno == EINTR;
                continue;
            }
            open = FrontSendAll(to, buffer, static_cast<size_t>(got));
        }
    }
    close(service);
    close(client);
}

} // namespace zun::testcontent
