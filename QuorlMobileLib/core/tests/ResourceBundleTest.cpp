#include "QuorlMobileLib/core/MobileLog.h"
#include "QuorlMobileLib/core/ResourceBundle.h"
#include "platform/coretext/fontmanager/FontManager.h"
#include "platform/foundation/bundle/MainBundle.h"

#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

std::vector<std::string>& FontLogLines()
{
    static std::vector<std::string> s_lines;
    return s_lines;
}

void CollectFontLog(const char* pMessage)
{
    FontLogLines().emplace_back(pMessage);
}

// The bundle is found once per process, so one test sees it all.
TEST(ResourceBundleTest, TheBundleIsFoundOnceAndItsFontsRegisteredOnce)
{
    zun::testing_support::TemporaryDirectory directory;
    const std::string bundle = directory / "QuorlMobileLibResourceBundle.bundle";
    ASSERT_EQ(mkdir(bundle.c_str(), 0700), 0);
    std::ofstream(bundle + "/bague_sans_black.otf", std::ios::binary) << std::string("OTTO\0\x0b\0\x80\0\x03\0\x30", 12);
    std::ofstream(bundle + "/bague_sans_thin.otf", std::ios::binary) << "not a font";
    zun::platform::SetBundleResourceFolder(directory.Path());
    zun::platform::FontManager::Reset();

    const auto previous = zun::g_mobileLog.SetSink(&CollectFontLog);
    std::vector<std::thread> callers;
    for (int i = 0; i < 4; ++i) {
        callers.emplace_back([] { zun::ResourceBundle::bundle(); });
    }
    for (std::thread& caller : callers) {
        caller.join();
    }
    const auto found = zun::ResourceBundle::bundle();
    zun::g_mobileLog.SetSink(previous);
    zun::platform::SetBundleResourceFolder("");

    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->c_str(), bundle);
    EXPECT_EQ(zun::platform::FontManager::GetRegisteredFontCount(), 1u);
    ASSERT_EQ(FontLogLines().size(), 1u) << "the refused font is logged once";
    EXPECT_EQ(FontLogLines()[0].rfind("Failed to load font: ", 0), 0u);
}

} // namespace
