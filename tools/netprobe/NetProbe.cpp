// netprobe host:port [message [reply-bytes]]
//
// Connects to a TCP peer the way the client does, sends the message
// (default "ping\n"), reads the reply (by default as many bytes as were
// sent, which suits an echo service) and prints the connect and round-trip
// times; then measures an ICMP echo to the same peer where the system
// permits it.

#include "libs/hal/network/PingService.h"
#include "libs/tidemark/quorl3/core/io/net/BufferedSocket.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t LIMIT_MS = 5000;
constexpr unsigned long MAX_REPLY = 1 << 20;

double Milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

int Usage()
{
    fprintf(stderr, "usage: netprobe host:port [message [reply-bytes]]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 4) {
        return Usage();
    }
    const char* address = argv[1];
    const char* message = argc >= 3 ? argv[2] : "ping\n";
    const size_t messageLength = strlen(message);
    unsigned long replyBytes = messageLength;
    if (argc == 4) {
        char* pEnd = nullptr;
        replyBytes = strtoul(argv[3], &pEnd, 10);
        if (pEnd == argv[3] || *pEnd != '\0' || replyBytes > MAX_REPLY) {
            return Usage();
        }
    }

    zun::tidemark::BufferedSocket socket(zun::tidemark::BufferedSocket::GAME_WINDOW_SIZE);
    socket.SetConnectTimeoutMs(LIMIT_MS);
    socket.SetIoTimeoutMs(LIMIT_MS);
    int error = 0;
    const auto connectStart = Clock::now();
    if (!socket.Connect(address, &error)) {
        if (error == zun::tidemark::BufferedSocket::RESOLVE_ERROR) {
            fprintf(stderr, "netprobe: %s does not resolve\n", address);
        } else {
            fprintf(stderr, "netprobe: cannot connect to %s: %s\n", address, strerror(error));
        }
        return 1;
    }
    printf("connected to %s port %u in %.2f ms\n", socket.GetAddressText(), socket.GetPort(),
           Milliseconds(Clock::now() - connectStart));

    std::vector<uint8_t> reply(replyBytes);
    const auto start = Clock::now();
    if (!socket.Write(message, static_cast<uint32_t>(messageLength), &error)) {
        fprintf(stderr, "netprobe: send failed: %s\n", strerror(error));
        return 1;
    }
    if (!socket.Read(reply.data(), static_cast<uint32_t>(replyBytes), &error)) {
        fprintf(stderr, "netprobe: no reply of %lu bytes: %s\n", replyBytes,
                error != 0 ? strerror(error) : "the peer closed the connection");
        return 1;
    }
    printf("round trip %.2f ms (%zu bytes out, %lu back)\n", Milliseconds(Clock::now() - start), messageLength,
           replyBytes);

    const int32_t icmp = zun::PingService::IcmpProbe(socket.GetPeer(), zun::PingService::PROCESS_TIMEOUT_MS);
    if (icmp >= 0) {
        printf("icmp echo %d ms\n", icmp);
    } else {
        printf("icmp echo: no answer (not permitted here, or no reply within %d ms)\n",
               zun::PingService::PROCESS_TIMEOUT_MS);
    }
    socket.Close();
    return 0;
}
