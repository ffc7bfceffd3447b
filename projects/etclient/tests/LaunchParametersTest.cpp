#include "projects/etclient/startup/LaunchParameters.h"

#include "libs/tidemark/sv2lib/text/ClientText.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace {

using namespace zun;
using namespace zun::tidemark;

vmk::Array<vmk::string> List(std::initializer_list<const char*> items)
{
    vmk::Array<vmk::string> list(items.size());
    uint64_t i = 0;
    for (const char* item : items) {
        list[i++] = item;
    }
    return list;
}

// The seven values with `where` as the environment, then the extras.
vmk::Array<vmk::string> Launch(const char* where, std::initializer_list<const char*> extras = {})
{
    vmk::Array<vmk::string> list(7 + extras.size());
    const char* values[7] = {"12", where, "live", "highmem", "members", "english", "tidemark"};
    for (int i = 0; i < 7; ++i) {
        list[i] = values[i];
    }
    uint64_t i = 7;
    for (const char* extra : extras) {
        list[i++] = extra;
    }
    return list;
}

TEST(LaunchParameters, DefaultsAreAcceptedAndSetTheStartValues)
{
    LaunchParameters parameters;
    parameters.m_configAddressOverride = "left over";
    ASSERT_TRUE(ParseLaunchParameters(List({"1", "live", "live", "highmem", "members", "english", "tidemark"}),
                                      parameters));
    EXPECT_EQ(parameters.m_worldId, 1);
    EXPECT_EQ(parameters.m_pModeWhere, ModeWhere::LIVE);
    EXPECT_EQ(parameters.m_contentMode, BuildEnvironment::LIVE);
    EXPECT_FALSE(parameters.m_lowMemory);
    EXPECT_TRUE(parameters.m_members);
    EXPECT_EQ(parameters.m_pLanguage, Language::ENGLISH);
    EXPECT_EQ(parameters.m_pModeGame, ModeGame::TIDEMARK);
    EXPECT_FALSE(parameters.m_hostGiven);
    EXPECT_EQ(parameters.m_hostAddress, "127.0.0.1");
    EXPECT_TRUE(parameters.m_configAddressOverride.empty());
    EXPECT_EQ(parameters.m_gameAreaWidth, 765);
    EXPECT_EQ(parameters.m_gameAreaHeight, 503);
    EXPECT_EQ(parameters.m_worldListAddress, "https://www.eldertide.example/slr.ws?order=LPWM");
}

TEST(LaunchParameters, TheVoteMessageNamesTheGameWebHost)
{
    EXPECT_EQ(tidemark::LoginVoteToPlay.line2,
              "Visit " + std::string(LaunchParameters::GAME_WEB_HOST) + " and vote,");
}

TEST(LaunchParameters, ValuesAreReadAsGivenAndLanguageStaysEnglish)
{
    LaunchParameters parameters;
    ASSERT_TRUE(ParseLaunchParameters(
        List({"  -7x", "LoCaL", "buildLIVE", "lowmem", "free", "portuguese", "tidemark"}), parameters));
    EXPECT_EQ(parameters.m_worldId, -7);
    EXPECT_EQ(parameters.m_pModeWhere, ModeWhere::LOCAL);
    EXPECT_EQ(parameters.m_contentMode, BuildEnvironment::BUILDLIVE);
    EXPECT_TRUE(parameters.m_lowMemory);
    EXPECT_FALSE(parameters.m_members);
    EXPECT_EQ(parameters.m_pLanguage, Language::ENGLISH);

    ASSERT_TRUE(ParseLaunchParameters(List({"world", "WTI", "rc", "highmem", "members", "x", "tidemark",
                                            "--gameaddress", "10.0.0.2"}),
                                      parameters));
    EXPECT_EQ(parameters.m_worldId, 0) << "text without a number reads as 0";
    EXPECT_EQ(parameters.m_pModeWhere, ModeWhere::WTI);
}

TEST(LaunchParameters, InvalidListsAreRejected)
{
    struct Case {
        vmk::Array<vmk::string> m_list;
        const char* m_what;
    };
    const Case cases[] = {
        {List({}), "empty list"},
        {List({"1", "live", "live", "highmem", "members", "english"}), "six values"},
        {List({"99999999999", "live", "live", "highmem", "members", "english", "tidemark"}), "world id overflows"},
        {List({"1", "beta", "live", "highmem", "members", "english", "tidemark"}), "environment"},
        {List({"1", "live ", "live", "highmem", "members", "english", "tidemark"}), "environment with blank"},
        {List({"1", "live", "release", "highmem", "members", "english", "tidemark"}), "content mode"},
        {List({"1", "live", "live", "Highmem", "members", "english", "tidemark"}), "memory in other case"},
        {List({"1", "live", "live", "highmem", "Members", "english", "tidemark"}), "members in other case"},
        {List({"1", "live", "live", "highmem", "members", "english", "Tidemark"}), "game in other case"},
        {Launch("live", {"--gameaddress"}), "--gameaddress last"},
        {Launch("live", {"--gameaddress", ""}), "--gameaddress empty"},
        {Launch("live", {"--gameaddress", "--configURI", "https://a/"}), "--gameaddress then a switch"},
        {Launch("live", {"--configURI"}), "--configURI last"},
        {Launch("live", {"--frame"}), "--frame last"},
        {Launch("live", {"--frame", "0,0,1024"}), "--frame with three parts"},
        {Launch("live", {"--frame", "-1,0,1024,768"}), "--frame x below 0"},
        {Launch("live", {"--frame", "0,-1,1024,768"}), "--frame y below 0"},
        {Launch("live", {"--frame", "0,0,0,768"}), "--frame w 0"},
        {Launch("live", {"--frame", "0,0,1024,0"}), "--frame h 0"},
        {Launch("live", {"--frame", "0,0,9999999999,768"}), "--frame w overflows"},
        {Launch("live", {"--verbose"}), "unknown switch"},
        {Launch("live", {"quorl-jav:/"}), "URL prefix cut short"},
        {Launch("live", {"QUORL-JAV://host/x"}), "URL scheme in other case"},
        {Launch("wtqa"), "test environment with nothing to fetch"},
        {Launch("wtrc", {"--gameaddress", "127.0.0.1"}), "test environment with the default host"},
        {Launch("live", {"--renderdebug"}), "render-debug in the live environment"},
        {Launch("LIVE", {"--RenderDebug"}), "render-debug in the live environment, other case"},
    };
    for (const Case& c : cases) {
        LaunchParameters parameters;
        const char* reason = nullptr;
        EXPECT_FALSE(ParseLaunchParameters(c.m_list, parameters, &reason)) << c.m_what;
        EXPECT_NE(reason, nullptr) << c.m_what;
    }
}

TEST(LaunchParameters, SwitchesSetHostFrameAndConfigurationAddress)
{
    LaunchParameters parameters;
    ASSERT_TRUE(ParseLaunchParameters(Launch("wtqa", {"--GAMEADDRESS", "game.test", "--Frame", "0,0,1024,768,5",
                                                      "--configuri", "https://config.test/jav_config.ws"}),
                                      parameters));
    EXPECT_TRUE(parameters.m_hostGiven);
    EXPECT_EQ(parameters.m_hostAddress, "game.test");
    EXPECT_EQ(parameters.m_gameAreaWidth, 1024);
    EXPECT_EQ(parameters.m_gameAreaHeight, 768);
    EXPECT_EQ(parameters.m_configAddressOverride, "https://config.test/jav_config.ws");

    // A test environment with only a configuration address is accepted.
    ASSERT_TRUE(ParseLaunchParameters(Launch("wtwip", {"--configURI", "https://c.test/"}), parameters));
    EXPECT_FALSE(parameters.m_hostGiven);
    EXPECT_EQ(parameters.m_gameAreaWidth, 765) << "a new parse starts from the default game area";
}

// The render-debug switch is taken everywhere but in the live environment
// (which rejects the whole list, above), and a new parse starts without it.
TEST(LaunchParameters, RenderDebugSwitchOutsideTheLiveEnvironment)
{
    LaunchParameters parameters;
    ASSERT_TRUE(ParseLaunchParameters(Launch("local", {"--renderdebug"}), parameters));
    EXPECT_TRUE(parameters.m_renderDebug);
    ASSERT_TRUE(ParseLaunchParameters(Launch("live"), parameters));
    EXPECT_FALSE(parameters.m_renderDebug);
    ASSERT_TRUE(ParseLaunchParameters(
        Launch("wtqa", {"--gameaddress", "game.test", "--RENDERDEBUG", "--frame", "0,0,1024,768"}), parameters));
    EXPECT_TRUE(parameters.m_renderDebug);
    EXPECT_EQ(parameters.m_gameAreaWidth, 1024) << "switches after it are read";
    const char* reason = nullptr;
    EXPECT_FALSE(ParseLaunchParameters(Launch("live", {"--renderdebug"}), parameters, &reason));
    EXPECT_STREQ(reason, "--renderdebug is refused in the live environment");
}

TEST(LaunchParameters, LaunchUrlNeverDowngradesAndIsIgnoredLive)
{
    struct Case {
        const char* m_where;
        const char* m_url;
        const char* m_expected;
    };
    const Case cases[] = {
        {"wtqa", "quorl-jav://config.test/path/jav_config.ws", "https://config.test/path/jav_config.ws"},
        {"local", "quorl-jav://127.0.0.1:43594/jav_config.ws", "http://127.0.0.1:43594/jav_config.ws"},
        {"wtrc", "quorl-jav://localhost/x", "http://localhost/x"},
        {"wtrc", "quorl-jav://[::1]:80/x", "http://[::1]:80/x"},
        // Loopback only by the host itself, not by a prefix or user information.
        {"wtrc", "quorl-jav://127.0.0.1.evil.test/x", "https://127.0.0.1.evil.test/x"},
        {"wtrc", "quorl-jav://127.0.0.1@evil.test/x", "https://127.0.0.1@evil.test/x"},
        {"wtrc", "quorl-jav://127.0.0.256/x", "https://127.0.0.256/x"},
        {"live", "quorl-jav://evil.test/jav_config.ws", ""},
        {"live", "quorl-jav://127.0.0.1/jav_config.ws", ""},
    };
    for (const Case& c : cases) {
        LaunchParameters parameters;
        ASSERT_TRUE(ParseLaunchParameters(Launch(c.m_where, {"--gameaddress", "game.test", c.m_url}), parameters))
            << c.m_url;
        EXPECT_EQ(parameters.m_configAddressOverride, c.m_expected) << c.m_where << ' ' << c.m_url;
    }

    // Live keeps an address given by the process's own switch; the launch URL
    // after it does not replace it.
    LaunchParameters parameters;
    ASSERT_TRUE(ParseLaunchParameters(Launch("live", {"--configURI", "https://own.test/", "quorl-jav://evil.test/"}),
                                      parameters));
    EXPECT_EQ(parameters.m_configAddressOverride, "https://own.test/");
}

TEST(LaunchParametersDeathTest, RejectedListEndsTheProcessWithStatusOneAndSaysWhy)
{
    LaunchParameters parameters;
    EXPECT_EXIT(ParseLaunchParametersOrExit(Launch("live", {"--gameaddress"}), parameters),
                testing::ExitedWithCode(1), "start-up error: launch values rejected: --gameaddress without a host\n");
    EXPECT_EXIT(ParseLaunchParametersOrExit(Launch("wtqa"), parameters), testing::ExitedWithCode(1),
                "launch values rejected: a test environment needs --gameaddress or a configuration address");
    ParseLaunchParametersOrExit(Launch("live"), parameters);
    EXPECT_EQ(parameters.m_worldId, 12);
}

TEST(BuildInfoText, ServerAndClientBlocks)
{
    BuildInfo info;
    info.m_contentMode = BuildEnvironment::BUILDLIVE;
    info.m_engineMode = 2;
    info.m_members = false;
    info.m_worldId = 301;
    EXPECT_EQ(FormatBuildInfoText(info),
              "Server:<br>content mode: BUILDLIVE<br>engine mode: LIVE<br>account type: free<br>where: <br>"
              "version: unknown<br>content dir: unknown<br>branch: unknown<br>commit hash: unknown<br>node: 301<br>"
              "Client:<br>version: 204.1<br>branch: unknown<br>commit hash: unknown<br>build type: RELEASE");

    info.m_members = true;
    info.m_engineMode = 7;
    info.m_version = std::string(600, 'v').c_str();
    const vmk::string text = FormatBuildInfoText(info);
    EXPECT_NE(text.find("account type: members"), vmk::string::npos);
    EXPECT_NE(text.find("engine mode: INVALID"), vmk::string::npos);
    EXPECT_NE(text.find("version: " + std::string(600, 'v') + "<br>content dir"), vmk::string::npos)
        << "long texts are not cut";
}

} // namespace
