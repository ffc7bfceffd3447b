// The performance capture on set clocks: the command's texts, the samples
// a limited capture takes, the log file it appends to.

#include "projects/etclient/debug/PerformanceCapture.h"

#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace zun {
namespace {

class PerformanceCaptureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_directory.IsValid());
        m_folder = m_directory / "Elder Tide Stoneveil/PerformanceData";
        m_pCapture = std::make_unique<PerformanceCapture>(FilePath(m_folder.c_str()));
        PerformanceCapture::Sources sources;
        sources.m_frameClockMs = [this] { return m_frameMs; };
        sources.m_steadyClockMs = [this] { return m_steadyMs; };
        sources.m_frameRate = [this] { return m_rate; };
        sources.m_triangles = [] { return 1234u; };
        sources.m_npcCount = [] { return 7; };
        sources.m_addTimer = [this](std::function<bool()> sampler) { m_sampler = std::move(sampler); };
        sources.m_print = [this](const char* pText) { m_printed.push_back(pText); };
        m_pCapture->SetSources(std::move(sources));
    }
    std::string Command(std::vector<std::string> words)
    {
        vmk::vector<vmk::string> arguments;
        for (const std::string& word : words) {
            arguments.emplace_back(word.c_str());
        }
        vmk::string out;
        m_pCapture->HandleCommand(arguments, out);
        return std::string(out);
    }
    // Runs the sampler every 10 ms for `ms`; false when it ended.
    bool RunFor(int64_t ms)
    {
        for (int64_t t = 0; t < ms; t += 10) {
            m_frameMs += 10;
            m_steadyMs += 10;
            if (!m_sampler()) {
                return false;
            }
        }
        return true;
    }
    std::string Log() const
    {
        std::ifstream in(m_folder + "/PerformanceData.txt");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    testing_support::TemporaryDirectory m_directory;
    std::string m_folder;
    std::unique_ptr<PerformanceCapture> m_pCapture;
    std::function<bool()> m_sampler;
    std::vector<std::string> m_printed;
    int64_t m_frameMs = 5000;
    int64_t m_steadyMs = 100000;
    float m_rate = 50.0f;
};

TEST_F(PerformanceCaptureTest, HelpAndUnknownOperationsPrintTheUsage)
{
    EXPECT_EQ(Command({}), "Successful perfcapture help command!");
    EXPECT_EQ(m_printed.size(), 4u);
    EXPECT_EQ(Command({"Start"}), "Don't recognize command Start");
    EXPECT_EQ(m_printed.size(), 8u);
    EXPECT_EQ(m_printed[5], "perfcapture stop : Stop logging and flushes data to disk.");
    EXPECT_EQ(Command({"start", "-5"}), "") << "nothing started";
    EXPECT_FALSE(m_pCapture->IsCapturing());
    EXPECT_EQ(Command({"start", "100", "0"}), "");
    EXPECT_EQ(Command({"stop"}), "Successful perfcapture stop command!");
    EXPECT_EQ(m_printed.size(), 8u) << "no folder: the stop does nothing more";
}

TEST_F(PerformanceCaptureTest, ALimitedCaptureTakesItsSamplesAndStops)
{
    EXPECT_EQ(Command({"start", "1000", "300"}),
              "Successful perfcapture start command, duration will be 1000ms and interval will be 300ms!");
    ASSERT_TRUE(m_sampler);
    EXPECT_TRUE(m_sampler()) << "the first run only marks the time";
    EXPECT_FALSE(RunFor(5000));
    EXPECT_EQ(m_printed, std::vector<std::string>({"PerformanceData Capture now stopped!"}));
    const std::string log = Log();
    EXPECT_NE(log.find("\nETClient Perf Log Starting at ["), std::string::npos);
    EXPECT_NE(log.find("Elapsed time, FPS, frametime(ms), triangle count,NPC number\n"), std::string::npos);
    EXPECT_NE(log.find("[0h:0m:0s:310ms], 50.000000, 20, 1234, 7\n"), std::string::npos) << log;
    size_t samples = 0;
    for (size_t at = log.find("ms], "); at != std::string::npos; at = log.find("ms], ", at + 1)) {
        ++samples;
    }
    EXPECT_EQ(samples, 4u) << log;
}

TEST_F(PerformanceCaptureTest, AForeverCaptureAtRateZeroWritesZeroFrameTimes)
{
    m_rate = 0.0f;
    EXPECT_EQ(Command({"start"}),
              "Successful perfcapture start command, duration will be forever and interval will be 500ms!");
    m_sampler();
    EXPECT_TRUE(RunFor(1200));
    EXPECT_EQ(m_pCapture->GetSampleCount(), 2u);
    Command({"stop"});
    EXPECT_NE(Log().find(", 0.000000, 0, 1234, 7\n"), std::string::npos) << Log();
    EXPECT_EQ(PerformanceCapture::FrameTimeOf(0.0f), 0u);
    EXPECT_EQ(PerformanceCapture::FrameTimeOf(1e-30f), 0u);
}

TEST_F(PerformanceCaptureTest, ALongCaptureAppendsEveryThousandSamples)
{
    Command({"start", "0", "1"});
    m_sampler();
    RunFor(10 * 1000 + 10);
    EXPECT_LT(m_pCapture->GetSampleCount(), PerformanceCapture::FLUSH_EVERY);
    EXPECT_NE(Log().find("[0h:0m:10s:"), std::string::npos);
}

TEST_F(PerformanceCaptureTest, ClearThenStartWritesAFreshFile)
{
    Command({"start", "0", "100"});
    m_sampler();
    RunFor(500);
    EXPECT_EQ(Command({"clear"}), "Successful perfcapture clear command!");
    EXPECT_EQ(m_printed.back(), "Delete the performance data file successfully!");
    struct stat info {};
    EXPECT_NE(stat(m_folder.c_str(), &info), 0) << "the folder goes too";
    Command({"start", "0", "100"});
    m_sampler();
    RunFor(250);
    Command({"stop"});
    const std::string log = Log();
    EXPECT_EQ(log.rfind("\nETClient Perf Log Starting at", 0), 0u) << log;
    EXPECT_EQ(log.find("ETClient Perf Log", 5), std::string::npos) << "one header";
}

} // namespace
} // namespace zun
