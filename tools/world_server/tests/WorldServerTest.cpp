#include "tests/support/ChildProgram.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/world/TestWorld.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using zun::testcontent::Bytes;
using zun::testcontent::FileBytes;
using zun::testcontent::TestWorld;
using zun::testing_support::TemporaryDirectory;

// Reads up to `count` bytes, waiting at most 20 s for each piece.
Bytes ReadSome(int fd, size_t count)
{
    Bytes bytes;
    while (bytes.size() < count) {
        pollfd entry{fd, POLLIN, 0};
        if (poll(&entry, 1, 20000) <= 0) {
            break;
        }
        uint8_t buffer[512];
        const ssize_t got = read(fd, buffer, std::min(sizeof(buffer), count - bytes.size()));
        if (got <= 0) {
            break;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return bytes;
}

TEST(WorldServer, WritesTheCacheFiles)
{
    TemporaryDirectory directory;
    EXPECT_EQ(zun::testing_support::RunProgram(WORLD_SERVER_PATH, {"--write-cache", directory.Path()}).m_status, 0);
    EXPECT_GT(FileBytes(directory / "main_file_cache.dat2").size(), 520u);
    for (int32_t archive : TestWorld::ArchiveIds()) {
        EXPECT_FALSE(FileBytes(directory / ("main_file_cache.idx" + std::to_string(archive))).empty()) << archive;
    }
    EXPECT_EQ(FileBytes(directory / "main_file_cache.idx255").size(), 256u * 6);
    EXPECT_EQ(zun::testing_support::RunProgram(WORLD_SERVER_PATH, {"--write-cache", directory / "missing/x"}).m_status,
              1);
    EXPECT_EQ(zun::testing_support::RunProgram(WORLD_SERVER_PATH, {"--bogus"}).m_status, 1);
}

TEST(WorldServer, RefusesBadPortsAndSaysWhenThePortIsTaken)
{
    for (const char* bad : {"", "x", "65536", "-1", "12ab"}) {
        EXPECT_EQ(zun::testing_support::RunProgram(WORLD_SERVER_PATH, {"--port", bad}).m_status, 1) << bad;
    }
    // A port that something else listens on.
    const int taken = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(taken, 1), 0);
    socklen_t length = sizeof(address);
    ASSERT_EQ(getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string port = std::to_string(ntohs(address.sin_port));
    const zun::testing_support::ProgramResult result = zun::testing_support::RunProgram(WORLD_SERVER_PATH, {"--port", port});
    EXPECT_EQ(result.m_status, 2);
    EXPECT_EQ(result.m_output, "");
    close(taken);
}

TEST(WorldServer, ServesTheMasterIndexAndTheGameUntilTerminated)
{
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    char path[] = WORLD_SERVER_PATH;
    char* argv[] = {path, nullptr};
    pid_t child = -1;
    ASSERT_EQ(posix_spawn(&child, path, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);

    // "127.0.0.1:<port>\n"
    std::string line;
    for (Bytes piece; line.find('\n') == std::string::npos && !(piece = ReadSome(pipeEnds[0], 1)).empty();) {
        line.push_back(char(piece[0]));
    }
    close(pipeEnds[0]);
    ASSERT_EQ(line.rfind("127.0.0.1:", 0), 0u) << line;
    const int port = std::stoi(line.substr(10));

    const int connection = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // Hello with a build number, then an urgent request for the master index.
    const uint8_t hello[] = {15, 0, 0, 0, 204};
    ASSERT_EQ(write(connection, hello, sizeof(hello)), ssize_t(sizeof(hello)));
    EXPECT_EQ(ReadSome(connection, 1), Bytes{0});
    const uint8_t request[] = {1, 255, 0, 255};
    ASSERT_EQ(write(connection, request, sizeof(request)), ssize_t(sizeof(request)));
    const Bytes reply = ReadSome(connection, 8);
    ASSERT_EQ(reply.size(), 8u);
    EXPECT_EQ(reply[0], 255);
    EXPECT_EQ(reply[1], 0);
    EXPECT_EQ(reply[2], 255);
    EXPECT_EQ(reply[3], 0) << "a stored container";
    close(connection);

    // The game on the same port: the handshake is answered with 0 and the
    // server's seed.
    const int game = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(connect(game, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    const uint8_t gameHello[] = {14};
    ASSERT_EQ(write(game, gameHello, sizeof(gameHello)), ssize_t(sizeof(gameHello)));
    const Bytes seed = ReadSome(game, 9);
    ASSERT_EQ(seed.size(), 9u);
    EXPECT_EQ(seed[0], 0);
    close(game);

    ASSERT_EQ(kill(child, SIGTERM), 0);
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
