#include "tests/support/contentserver/LoopbackSockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zun::testcontent {

int ListenOnLoopback(uint16_t port, uint16_t& boundPort)
{
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener == -1) {
        return -1;
    }
    const int yes = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(listener, 8) != 0) {
        const int error = errno;
        close(listener);
        errno = error;
        return -1;
    }
    socklen_t length = sizeof(address);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    boundPort = ntohs(address.sin_port);
    SetNonBlocking(listener);
    return listener;
}

void SetNonBlocking(int descriptor)
{
    const int flags = fcntl(descriptor, F_GETFL, 0);
    fcntl(descriptor, F_SETFL, flags | O_NONBLOCK);
}

bool SendAllUnlessStopping(int connection, const uint8_t* pBytes, size_t length, int sliceMs,
                           const std::function<bool()>& stopping)
{
    while (length > 0) {
        const ssize_t sent = send(connection, pBytes, length, MSG_NOSIGNAL);
        if (sent > 0) {
            pBytes += sent;
            length -= size_t(sent);
            continue;
        }
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            return false;
        }
        if (stopping()) {
            return false;
        }
        pollfd waiting{connection, POLLOUT, 0};
        poll(&waiting, 1, sliceMs);
    }
    return true;
}

} // namespace zun::testcontent
