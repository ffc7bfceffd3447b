// Serves the small test world (tests/support/world) on loopback through the
// content-server peer, for running the client without a real world:
//
//   world_server                     serve on 127.0.0.1 on a free port;
//                                    prints "127.0.0.1:<port>" on its first
//                                    line and serves until SIGINT or SIGTERM
//   world_server --write-cache DIR   write the world as the client's cache
//                                    files into DIR and exit
//
// Exit status 0, or 1 on a bad argument or a failure to write.

#include "tests/support/contentserver/ContentServer.h"
#include "tests/support/world/CacheFileWriter.h"
#include "tests/support/world/TestWorld.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using zun::testcontent::ContentServer;
using zun::testcontent::TestWorld;

int Usage()
{
    std::fprintf(stderr, "usage: world_server [--write-cache DIR]\n");
    return 1;
}

int Serve()
{
    // Blocked before the server's thread starts, so that only sigwait below
    // takes them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    ContentServer server;
    TestWorld().Serve(server);
    std::printf("%s\n", server.GetHost().c_str());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stopSignals, &signal);
    return 0;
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
        return Serve();
    }
    return Usage();
}
