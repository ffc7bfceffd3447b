#pragma once
// Whole sends and receives on a blocking socket, for the game servers that
// benchmarks and fuzz targets play on loopback themselves. A receive waits
// as long as the socket's own receive time limit (SO_RCVTIMEO) lets it.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <sys/socket.h>
#include <sys/types.h>
#include <vector>

namespace zun::test {

// False when the connection failed before every byte went.
inline bool SendAll(int descriptor, const std::vector<uint8_t>& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t result = send(descriptor, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (result > 0) {
            sent += static_cast<size_t>(result);
        } else if (result == -1 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

// False when the peer closed, the receive failed or its time limit passed
// before `length` bytes came.
inline bool ReceiveAll(int descriptor, uint8_t* pOut, size_t length)
{
    while (length > 0) {
        const ssize_t got = recv(descriptor, pOut, length, 0);
        if (got > 0) {
            pOut += got;
            length -= static_cast<size_t>(got);
        } else if (got == -1 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace zun::test
