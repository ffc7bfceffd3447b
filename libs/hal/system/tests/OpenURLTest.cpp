#include "libs/hal/system/OpenURL.h"
#include "platform/uikit/openurl/SystemURLOpener.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace zun;
using Clock = std::chrono::steady_clock;

struct UrlCase {
    const char* url;
    bool accepted;
};

class OpenURLTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(OpenURLTest, OnlyTheFourSchemesExactlyAsWrittenAreHandedOver)
{
    const UrlCase& c = GetParam();
    platform::TakeOpenedURLs();
    EXPECT_EQ(OpenURL(c.url), c.accepted) << c.url;
    const vmk::vector<vmk::string> opened = platform::TakeOpenedURLs();
    if (c.accepted) {
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0], c.url);
    } else {
        EXPECT_TRUE(opened.empty()) << "a refused link opens nothing";
    }
}

INSTANTIATE_TEST_SUITE_P(Schemes, OpenURLTest,
                         ::testing::Values(UrlCase{"https://example.com/account/login", true},
                                           UrlCase{"http://", true}, UrlCase{"itms://itunes.example/app", true},
                                           UrlCase{"itms-beta://beta.example/app", true},
                                           UrlCase{"HTTPS://EXAMPLE.COM/ACCOUNT/LOGIN", false},
                                           UrlCase{"Http://example.com", false}, UrlCase{"mailto:a@example.com", false},
                                           UrlCase{"file:///etc/passwd", false}, UrlCase{"https:/example.com", false},
                                           UrlCase{" https://example.com", false}, UrlCase{"itms-beta:/x", false},
                                           UrlCase{"", false}));

TEST(OpenURLSpawnTest, TheOpenerGetsTheUrlAsItsOnlyArgumentWithoutAShell)
{
    testing_support::TemporaryDirectory directory;
    ASSERT_TRUE(directory.IsValid());
    const std::string script = directory / "opener";
    const std::string output = directory / "arguments";
    const std::string marker = directory / "marker";
    {
        std::ofstream file(script);
        file << "#!/bin/sh\n"
             << "{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" << output << ".part'\n"
             << "mv '" << output << ".part' '" << output << "'\n";
    }
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    platform::SetURLOpenerProgram(script.c_str());

    const std::string url = "https://example.com/?q=a b;touch " + marker + "&x=$(touch " + marker + ")'\"`id`";
    EXPECT_TRUE(OpenURL(url));
    platform::SetURLOpenerProgram(nullptr);

    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (access(output.c_str(), F_OK) != 0 && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::ifstream file(output);
    std::stringstream arguments;
    arguments << file.rdbuf();
    EXPECT_EQ(arguments.str(), "1\n" + url + "\n");
    EXPECT_NE(access(marker.c_str(), F_OK), 0) << "nothing in the link was run";
    platform::TakeOpenedURLs();
}

} // namespace
