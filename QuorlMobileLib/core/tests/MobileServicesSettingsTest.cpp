#include "QuorlMobileLib/core/MobileLog.h"
#include "QuorlMobileLib/core/MobileServicesSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using zun::MobileServicesSettings;

std::vector<std::string>& SettingsLogLines()
{
    static std::vector<std::string> s_lines;
    return s_lines;
}

void CollectSettingsLog(const char* pMessage)
{
    SettingsLogLines().emplace_back(pMessage);
}

TEST(MobileServicesSettingsTest, TheEnvironmentReplacesDefaultsWhenItsValuesPassTheirChecks)
{
    const MobileServicesSettings defaults;
    EXPECT_TRUE(MobileServicesSettings::IsValidGameId(defaults.m_gameId));
    EXPECT_FALSE(defaults.MakeConfiguration().issuer().empty());

    setenv("QUORL_MOBILE_CLIENT_SECRET", "from-the-environment", 1);
    setenv("QUORL_MOBILE_ISSUER", "http://plain.quorl.example", 1);
    setenv("QUORL_MOBILE_GAME_ID", "short", 1);
    setenv("QUORL_MOBILE_SCOPES", "  a  b ", 1);
    SettingsLogLines().clear();
    const auto previous = zun::g_mobileLog.SetSink(&CollectSettingsLog);
    const MobileServicesSettings settings = MobileServicesSettings::FromEnvironment();
    zun::g_mobileLog.SetSink(previous);
    unsetenv("QUORL_MOBILE_CLIENT_SECRET");
    unsetenv("QUORL_MOBILE_ISSUER");
    unsetenv("QUORL_MOBILE_GAME_ID");
    unsetenv("QUORL_MOBILE_SCOPES");

    EXPECT_EQ(settings.m_clientSecret, "from-the-environment");
    EXPECT_EQ(settings.m_issuer, defaults.m_issuer) << "a plain http issuer is refused";
    EXPECT_EQ(settings.m_gameId, defaults.m_gameId);
    const auto scopes = settings.MakeConfiguration().scopes();
    ASSERT_EQ(scopes.size(), 2u);
    EXPECT_EQ(scopes[0], "a");
    EXPECT_EQ(scopes[1], "b");
    ASSERT_EQ(SettingsLogLines().size(), 2u);
    for (const std::string& line : SettingsLogLines()) {
        EXPECT_EQ(line.find("plain.quorl.example"), std::string::npos) << "refused values are named, not shown";
        EXPECT_EQ(line.find("short"), std::string::npos);
    }
}

} // namespace
