#include "tests/support/LoopbackHttpServer.h"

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

using zun::testing_support::HttpTestRequest;
using zun::testing_support::HttpTestResponse;
using zun::testing_support::LoopbackHttpServer;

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
    std::vector<char*> argv;
    std::string program = CONFIG_FETCH_PATH;
    argv.push_back(program.data());
    std::vector<std::string> copies = arguments;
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

TEST(ConfigFetchTool, PrintsParametersAndCodebase)
{
    LoopbackHttpServer server;
    server.AddStandardRoutes();
    server.SetHandler("/jav_config.ws", [](const HttpTestRequest&) {
        HttpTestResponse response;
        response.m_headers.emplace_back("Content-Type", "text/plain");
        response.m_body = "codebase=https://www.example.invalid:443/\nparam=27=0\nparam=3=three\n[extra]\nparam=4=no\n";
        return response;
    });
    ASSERT_TRUE(server.Start());

    const RunResult loaded = RunTool({server.GetBaseUrl() + "/jav_config.ws"});
    EXPECT_EQ(loaded.m_status, 0);
    EXPECT_EQ(loaded.m_output, "param 3: three\n"
                               "param 27: 0\n"
                               "codebase: https://www.example.invalid:443/\n"
                               "codebase host: www.example.invalid\n");

    const RunResult missing = RunTool({server.GetBaseUrl() + "/status/404"});
    EXPECT_EQ(missing.m_status, 1);
    EXPECT_EQ(missing.m_output, "");

    EXPECT_EQ(RunTool({}).m_status, 2);
    EXPECT_EQ(RunTool({"--unknown", "x"}).m_status, 2);
}

} // namespace
