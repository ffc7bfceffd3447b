// The client variables through the client's session: the account's file
// read at login completion, saved by the in-game cycle, at logout (before
// the account's folder name goes) and at quit.

#include "libs/tidemark/quorl3/statics/ClientStatics.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/state/ClientVarValues.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using zun::Client;
using zun::ClientVarValues;
using Bytes = std::vector<uint8_t>;

int64_t g_wallMs = 5'000'000'000;
int64_t TestWallClock()
{
    return g_wallMs;
}

Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A version-3 file of one integer record.
Bytes FileOf(uint8_t id, int32_t value)
{
    const uint32_t v = uint32_t(value);
    return {3, 0, 1, 0, id, 0, uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), 0, 0};
}

class ClientVarsLifecycleTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(mkdir(Users().c_str(), 0755), 0);
        ASSERT_EQ(mkdir(Account().c_str(), 0755), 0);
        zun::tidemark::g_accountFolderName.clear();
        // Without music: the logout fades out nothing.
        zun::ClientServices services;
        services.m_pAudio = vmk::make_unique<zun::AudioService>();
        m_pClient = std::make_unique<Client>(nullptr, std::move(services));
        ClientVarValues::Layout layout;
        layout.m_varFlags = {0, 1};
        m_pClient->GetVariables().SetClientVars(vmk::make_unique<ClientVarValues>(
            std::move(layout), zun::FilePath(m_folder.Path().c_str()), "tidemark", &TestWallClock));
        m_pClient->GetSession().SetAccountId(42);
    }
    void TearDown() override
    {
        m_pClient = nullptr;
        zun::tidemark::g_accountFolderName.clear();
    }

    std::string Users() const { return m_folder / "users"; }
    std::string Account() const { return Users() + "/42"; }
    ClientVarValues& Vars() { return *m_pClient->GetClientVars(); }

    zun::testing_support::TemporaryDirectory m_folder;
    std::unique_ptr<Client> m_pClient;
};

TEST_F(ClientVarsLifecycleTest, TheAccountsFileIsReadAtLoginAndWrittenThroughTheSession)
{
    {
        std::ofstream out(Account() + "/preferences2.dat", std::ios::binary);
        const Bytes file = FileOf(1, 77);
        out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    Vars().SetInt(0, 5);
    m_pClient->CompleteLogin();
    EXPECT_EQ(zun::tidemark::g_accountFolderName, "42");
    EXPECT_EQ(Vars().GetInt(1), 77);
    EXPECT_EQ(Vars().GetInt(0), -1) << "not persistent";

    m_pClient->SetState(Client::CLIENT_STATE_GAME);
    // No connection: the cycle goes on to reconnect, not to log out.
    m_pClient->GetSession().SetLastLogicPassMs(Client::NowMs());
    Vars().SetInt(1, 78);
    m_pClient->UpdateGame();
    EXPECT_EQ(ReadFile(Account() + "/preferences2.dat"), FileOf(1, 78)) << "the in-game cycle saves";

    // Within the minute: the logout writes it, to the account's file.
    Vars().SetInt(1, 79);
    m_pClient->Logout();
    EXPECT_EQ(ReadFile(Account() + "/preferences2.dat"), FileOf(1, 79));
    EXPECT_TRUE(zun::tidemark::g_accountFolderName.empty());
    EXPECT_FALSE(Vars().IsDirty());

    Vars().SetInt(1, 80);
    m_pClient->Quit();
    EXPECT_EQ(ReadFile(Users() + "/preferences2.dat"), FileOf(1, 80)) << "quit saves, without an account";
}

} // namespace
