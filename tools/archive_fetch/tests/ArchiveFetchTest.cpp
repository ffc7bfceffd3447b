#include "tests/support/content/ArchiveBuilder.h"
#include "tests/support/contentserver/ContentServer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using zun::testcontent::ArchiveBuilder;
using zun::testcontent::BytesOf;
using zun::testcontent::Compression;
using zun::testcontent::ContentServer;

struct RunResult {
    int m_status = -1;
    std::string m_output;
};

// Runs the tool with these arguments; its standard output and exit status.
RunResult RunTool(const std::vector<std::string>& arguments)
{
    RunResult result;
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        return result;
    }
    std::string program = ARCHIVE_FETCH_PATH;
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv = {program.data()};
    for (std::string& argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned == 0) {
        char buffer[4096];
        ssize_t count;
        while ((count = read(pipeEnds[0], buffer, sizeof(buffer))) > 0 || (count < 0 && errno == EINTR)) {
            if (count > 0) {
                result.m_output.append(buffer, static_cast<size_t>(count));
            }
        }
        int status = 0;
        while (waitpid(child, &status, 0) == -1 && errno == EINTR) {
        }
        result.m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    close(pipeEnds[0]);
    return result;
}

class ArchiveFetchTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_builder.AddFile(7, 0, BytesOf("first file")).AddFile(7, 2, BytesOf("third, after a hole"));
        m_builder.Group(7).compression = Compression::BZIP2;
        m_builder.AddFile(8, 0, BytesOf("other"));
        m_server.AddArchive(4, m_builder);
        m_server.SetMasterIndexFromIndexes();
    }

    ArchiveBuilder m_builder;
    ContentServer m_server;
};

TEST_F(ArchiveFetchTool, PrintsTheFilesOfAVerifiedGroup)
{
    const RunResult result = RunTool({m_server.GetHost(), "4", "7"});
    EXPECT_EQ(result.m_status, 0);
    EXPECT_NE(result.m_output.find("archive 4 group 7: version 1"), std::string::npos) << result.m_output;
    EXPECT_NE(result.m_output.find("2 files"), std::string::npos);
    EXPECT_NE(result.m_output.find("file 0: 10 bytes\n  00000000  66 69 72 73 74 20 66 69 6c 65"),
              std::string::npos);
    EXPECT_NE(result.m_output.find("|first file|"), std::string::npos);
    EXPECT_NE(result.m_output.find("file 2: 19 bytes"), std::string::npos);
    EXPECT_EQ(m_server.GetRequestCount(4, 7), 1);
}

TEST_F(ArchiveFetchTool, FailsWhenTheGroupIsMissingOrDoesNotVerify)
{
    EXPECT_EQ(RunTool({m_server.GetHost(), "4", "9"}).m_status, 1);
    m_server.CorruptReply(4, 8, 100);
    const RunResult corrupt = RunTool({m_server.GetHost(), "4", "8"});
    EXPECT_EQ(corrupt.m_status, 1);
    EXPECT_EQ(corrupt.m_output.find("file 0"), std::string::npos);
    EXPECT_EQ(RunTool({"--timeout", "1", "127.0.0.1:1", "4", "7"}).m_status, 1);
}

TEST_F(ArchiveFetchTool, RefusesBadArguments)
{
    const std::vector<std::vector<std::string>> cases = {
        {}, {m_server.GetHost(), "4"}, {m_server.GetHost(), "21", "0"}, {m_server.GetHost(), "4", "65536"},
        {m_server.GetHost(), "-1", "0"}, {m_server.GetHost(), "4", "7x"}, {"--timeout", "0", m_server.GetHost(), "4", "7"},
        {"--verbose", m_server.GetHost(), "4", "7"}};
    for (const auto& arguments : cases) {
        EXPECT_EQ(RunTool(arguments).m_status, 2);
    }
}

} // namespace
