#include "tests/support/ChildProgram.h"
#include "tests/support/content/ArchiveBuilder.h"
#include "tests/support/contentserver/ContentServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zun::testcontent::ArchiveBuilder;
using zun::testcontent::BytesOf;
using zun::testcontent::Compression;
using zun::testcontent::ContentServer;

using RunResult = zun::testing_support::ProgramResult;

// Runs the tool with these arguments; its standard output and exit status.
RunResult RunTool(const std::vector<std::string>& arguments)
{
    return zun::testing_support::RunProgram(ARCHIVE_FETCH_PATH, arguments);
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
