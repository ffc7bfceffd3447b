#include "libs/framework/sysinitparams/AppInitParams.h"
#include "libs/framework/sysinitparams/SystemInitParams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zun::AppInitParams;
using zun::SystemInitParams;

std::vector<std::string> Texts(const SystemInitParams& params)
{
    std::vector<std::string> texts;
    for (const auto& argument : params.GetArguments()) {
        texts.emplace_back(argument);
    }
    return texts;
}

TEST(SystemInitParams, CopiesEveryArgumentInOrder)
{
    char path[] = "/opt/quorl/quorl";
    char value[] = "302";
    const char* argv[] = {path, value, ""};
    SystemInitParams params(3, argv);
    path[1] = 'X'; // the list holds its own copies
    EXPECT_EQ(Texts(params), (std::vector<std::string>{"/opt/quorl/quorl", "302", ""}));
    EXPECT_TRUE(SystemInitParams(0, argv).GetArguments().empty());
    EXPECT_TRUE(SystemInitParams(0, nullptr).GetArguments().empty());
}

TEST(SystemInitParams, ANullArgumentStopsTheProgram)
{
    const char* argv[] = {"quorl", nullptr};
    EXPECT_DEATH(SystemInitParams(2, argv), "argv\\[i\\]");
}

TEST(SystemInitParams, CopySelfAssignmentAndSwap)
{
    const char* first[] = {"a", "b"};
    const char* second[] = {"c"};
    SystemInitParams a(2, first);
    SystemInitParams b(1, second);
    SystemInitParams copy(a);
    auto& alias = copy;
    copy = alias;
    EXPECT_EQ(Texts(copy), Texts(a));
    swap(a, b);
    EXPECT_EQ(Texts(a), (std::vector<std::string>{"c"}));
    EXPECT_EQ(Texts(b), (std::vector<std::string>{"a", "b"}));
}

TEST(AppInitParams, DefaultsAndIndependentCopies)
{
    AppInitParams processWide;
    EXPECT_EQ(processWide.m_Width, 0u);
    EXPECT_EQ(processWide.m_Height, 0u);
    EXPECT_EQ(processWide.m_WindowFlags, 1u);
    EXPECT_EQ(processWide.m_Scale, 1.0f);
    EXPECT_EQ(processWide.m_ReferenceWidth, 1280u);
    EXPECT_EQ(processWide.m_ReferenceHeight, 1024u);
    EXPECT_FALSE(processWide.m_AppDelegate);
    EXPECT_TRUE(processWide.m_SystemInitParams.GetArguments().empty());

    const char* argv[] = {"quorl", "5"};
    processWide.m_SystemInitParams = SystemInitParams(2, argv);
    AppInitParams copy = processWide;
    processWide.m_SystemInitParams.GetArguments()[1].append("9");
    processWide.m_SystemInitParams.GetArguments().emplace_back("--late");
    EXPECT_EQ(Texts(copy.m_SystemInitParams), (std::vector<std::string>{"quorl", "5"}));
}

} // namespace
