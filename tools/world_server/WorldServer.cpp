// Serves the small test world (tests/support/world) on loopback, for
// running the client without a real world: its content through the
// content-server peer and its game through the local world's game server
// (WorldGame.h), both on one port as a world has them (WorldFront.h):
//
//   world_server [--port N]          serve on 127.0.0.1, on port N or a free
//                                    one; prints "127.0.0.1:<port>" on its
//                                    first line and serves until SIGINT or
//                                    SIGTERM
//   world_server --port N --game-port M
//                                    as above, and the same world also on
//                                    port M when it can be had (a client
//                                    that has applied no world from a list
//                                    logs in on the live game port; a port
//                                    taken there is only warned about)
//   world_server --write-cache DIR   write the world as the client's cache
//                                    files into DIR and exit
//
// Exit status 0, 1 on a bad argument or a failure to write, 2 when the port
// cannot be had (./run.sh then tries the next one).

#include "tests/support/contentserver/ContentServer.h"
#include "tests/support/world/CacheFileWriter.h"
#include "tests/support/world/TestWorld.h"
#include "tests/support/world/WorldFront.h"
#include "tests/support/world/WorldGame.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace {

using zun::testcontent::ContentServer;
using zun::testcontent::TestWorld;
using zun::testcontent::WorldFront;
using zun::testcontent::WorldGame;

int Usage()
{
    std::fprintf(stderr, "usage: world_server [--port N [--game-port M] | --write-cache DIR]\n");
    return 1;
}

constexpr int EXIT_PORT_TAKEN = 2;

int Serve(uint16_t port, std::optional<uint16_t> gamePort)
{
    // Blocked before the server's thread starts, so that only sigwait below
    // takes them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::unique_ptr<ContentServer> pContent = ContentServer::Listen(0);
    if (pContent == nullptr) {
        std::fprintf(stderr, "world_server: no port for the content server\n");
        return 1;
    }
    TestWorld().Serve(*pContent);
    WorldGame game;
    if (!game.GetPeer().HasLoginKey()) {
        std::fprintf(stderr, "world_server: the login key fixture cannot be read\n");
        return 1;
    }
    std::unique_ptr<WorldFront> pFront = WorldFront::Listen(port, pContent->GetPort(), game.GetPort());
    if (pFront == nullptr) {
        std::fprintf(stderr, "world_server: port %u cannot be had\n", unsigned(port));
        return EXIT_PORT_TAKEN;
    }
    std::unique_ptr<WorldFront> pGameFront;
    if (gamePort) {
        pGameFront = WorldFront::Listen(*gamePort, pContent->GetPort(), game.GetPort());
        if (pGameFront == nullptr) {
            std::fprintf(stderr, "world_server: game port %u cannot be had; serving without it\n", unsigned(*gamePort));
        }
    }
    std::printf("127.0.0.1:%u\n", unsigned(pFront->GetPort()));
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stopSignals, &signal);
    return 0;
}

// A decimal port number, 0 to 65535.
bool ParsePort(const char* pText, uint16_t& port)
{
    char* pEnd = nullptr;
    errno = 0;
    const long value = std::strtol(pText, &pEnd, 10);
    if (pEnd == pText || *pEnd != '\0' || errno != 0 || value < 0 || value > 65535) {
        return false;
    }
    port = static_cast<uint16_t>(value);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--write-cache") == 0) {
        if (!zun::testcontent::WriteCacheFiles(argv[2], TestWorld().Containers())) {
            std::fprintf(stderr, "world_server: could not write the cache files into %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (argc == 1) {
        return Serve(0, std::nullopt);
    }
    uint16_t port = 0;
    if (argc == 3 && std::strcmp(argv[1], "--port") == 0 && ParsePort(argv[2], port)) {
        return Serve(port, std::nullopt);
    }
    uint16_t gamePort = 0;
    if (argc == 5 && std::strcmp(argv[1], "--port") == 0 && ParsePort(argv[2], port) &&
        std::strcmp(argv[3], "--game-port") == 0 && ParsePort(argv[4], gamePort)) {
        return Serve(port, gamePort);
    }
    return Usage();
}
