#include "libs/hal/input/InputBase.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/session/UidFile.h"
#include "projects/etclient/tests/ClientTestSupport.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <initializer_list>

namespace {

using zun::Client;

vmk::Array<vmk::string> Arguments(std::initializer_list<const char*> items)
{
    vmk::Array<vmk::string> list(items.size());
    uint64_t i = 0;
    for (const char* item : items) {
        list[i++] = item;
    }
    return list;
}

TEST(ClientCommandLine, AcceptedParametersBecomeTheClientsStartValues)
{
    zun::testing_support::TemporaryDirectory folder;
    zun::client_test::RecordingServices services;
    Client client(nullptr, services.Make());
    client.SetDataFolder(zun::FilePath(folder.Path().c_str()));
    ASSERT_TRUE(client.ParseCommandLine(Arguments({"12", "WTQA", "rc", "lowmem", "free", "english", "tidemark",
                                                   "--gameaddress", "game.test", "--frame", "0,0,1024,768",
                                                   "--renderdebug", "quorl-jav://config.test/jav_config.ws"})));
    // The legacy folders: the uid file is open, made empty where missing.
    ASSERT_NE(zun::tidemark::GetUidFile(), nullptr);
    EXPECT_EQ(zun::tidemark::GetUidFile()->GetLength(), 0);
    EXPECT_EQ(client.GetCacheFolder(), zun::FilePath(folder.Path().c_str()));
    zun::tidemark::CloseUidFile();
    EXPECT_EQ(client.GetConfig().GetWorldId(), 12);
    EXPECT_EQ(client.GetConfig().GetEnvironment(), 2);
    EXPECT_EQ(client.GetConfig().GetContentMode(), 1);
    EXPECT_TRUE(client.GetConfig().IsLowMemory());
    EXPECT_FALSE(client.GetConfig().IsMembers());
    EXPECT_TRUE(client.GetConfig().IsHostGiven());
    EXPECT_EQ(client.GetConfig().GetHostAddress(), "game.test");
    EXPECT_EQ(client.GetConfig().GetConfigUrlOverride(), "https://config.test/jav_config.ws");
    EXPECT_EQ(client.GetConfig().GetGameAreaWidth(), 1024);
    EXPECT_EQ(client.GetConfig().GetGameAreaHeight(), 768);
    EXPECT_TRUE(client.GetSwitches().m_renderDebug);

    const vmk::string info = client.GetBuildInfoText();
    EXPECT_NE(info.find("content mode: RC<br>"), vmk::string::npos) << info;
    EXPECT_NE(info.find("account type: free<br>"), vmk::string::npos) << info;
    EXPECT_NE(info.find("node: 12<br>Client:"), vmk::string::npos) << info;
}

TEST(ClientCommandLineDeathTest, ARejectedListEndsTheProcessWithStatusOneAndSaysWhy)
{
    EXPECT_EXIT(
        {
            zun::client_test::RecordingServices services;
            Client client(nullptr, services.Make());
            client.ParseCommandLine(Arguments({"1", "live", "live", "HIGHMEM", "members", "english", "tidemark"}));
        },
        testing::ExitedWithCode(1), "quorl: start-up error: launch values rejected: unknown memory mode");
}

TEST(ClientCommandLine, InitOpensTheUidFileWithoutEmptyingIt)
{
    zun::testing_support::TemporaryDirectory folder;
    ASSERT_TRUE(zun::testing_support::WriteTextFile(folder / "random.dat", "012345678901234567890123"));
    zun::client_test::RecordingServices services;
    zun::InputBase input;
    {
        Client client(nullptr, services.Make());
        client.SetDataFolder(zun::FilePath(folder.Path().c_str()));
        client.Init(input);
        zun::File* pFile = zun::tidemark::GetUidFile();
        ASSERT_NE(pFile, nullptr);
        EXPECT_EQ(pFile->GetLength(), 24);
        client.Quit();
        client.Shutdown();
    }
    zun::tidemark::CloseUidFile();
}

} // namespace
