#include "tests/support/ChildProgram.h"
#include "tests/support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zun::testing_support::HttpTestRequest;
using zun::testing_support::HttpTestResponse;
using zun::testing_support::LoopbackHttpServer;

using RunResult = zun::testing_support::ProgramResult;

// Runs the tool with these arguments; its standard output and exit status.
RunResult RunTool(const std::vector<std::string>& arguments)
{
    return zun::testing_support::RunProgram(CONFIG_FETCH_PATH, arguments);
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
