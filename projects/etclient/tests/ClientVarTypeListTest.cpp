#include "projects/etclient/vars/ClientVarTypeList.h"

#include "libs/constants/Language.h"
#include "libs/constants/ModeGame.h"
#include "libs/constants/Priority.h"
#include "libs/game/kestrel5/config/ConfigLog.h"
#include "libs/game/kestrel5/config/vartype/BaseVarType.h"
#include "libs/game/kestrel5/config/vartype/ScriptVarType.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/xr4/Xr4ArchiveSetSettings.h"
#include "projects/etclient/vars/ClientVarType.h"
#include "projects/etclient/startup/TidemarkXr4ResourceProvider.h"
#include "tests/support/content/ArchiveBuilder.h"
#include "tests/support/content/MemoryLoader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zun::ClientVarType;
using zun::ClientVarTypeList;
using zun::ClientVarTypeLists;
using zun::DataStatus;
using zun::TidemarkXr4ResourceProvider;
using zun::game::ScriptVarType;
using zun::game::VarLifetime;
using zun::game::VarType;
using zun::testcontent::ArchiveBuilder;
using zun::testcontent::Bytes;
using zun::testcontent::MemoryLoader;

std::vector<std::string>& ClientListWarnings()
{
    static std::vector<std::string> s_warnings;
    return s_warnings;
}

// The configuration archive: group 47 holds the variable files of the
// cases below (id 9 is a hole), group 54 three plain ones.
class ClientVarTypeListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClientListWarnings().clear();
        m_previousSink = zun::game::SetConfigLogSink([](const char* m) { ClientListWarnings().emplace_back(m); });
        const std::vector<Bytes> files47 = {
            {1, 5, 0},                 // 0
            {2, 1, 1, 5, 0},           // 1
            {3, 5, 0},                 // 2
            {},                        // 3
            {0},                       // 4
            {10, 0, 'h', 'p', 0, 1, 5, 0}, // 5
            {1},                       // 6
            {2, 3, 0},                 // 7
            {3, 1, 5, 0},              // 8
        };
        for (size_t id = 0; id < files47.size(); ++id) {
            m_builder.AddFile(47, int32_t(id), files47[id]);
        }
        m_builder.AddFile(47, 10, {1, 200, 0});
        for (int32_t id = 0; id < 3; ++id) {
            m_builder.AddFile(54, id, {1, uint8_t(id), 0});
        }
        m_loader.AddArchive(2, m_builder);
        m_loader.SetMasterIndexFromIndexes();
        m_pArchive = m_loader.Open(2);
        m_loader.Update();
    }
    void TearDown() override
    {
        m_lists = ClientVarTypeLists();
        zun::game::SetConfigLogSink(m_previousSink);
    }

    // What the loading stage does: wait for every group, then build.
    void Build()
    {
        const DataStatus* status = DataStatus::NOTLOADED;
        for (int tick = 0; tick < 3 && status != DataStatus::READY; ++tick) {
            status = m_pArchive->RequestAllGroups();
            m_loader.Update();
        }
        ASSERT_EQ(status, DataStatus::READY);
        zun::BuildClientVarTypeLists(m_lists, zun::ModeGame::TIDEMARK, zun::Language::ENGLISH, &m_provider,
                                     m_pArchive);
    }

    zun::game::ConfigLogSink m_previousSink = nullptr;
    ArchiveBuilder m_builder;
    MemoryLoader m_loader;
    zun::tidemark::Xr4* m_pArchive = nullptr;
    TidemarkXr4ResourceProvider m_provider{nullptr, &m_loader};
    ClientVarTypeLists m_lists;
};

TEST_F(ClientVarTypeListTest, BuildsListsFiftyFourAndFortySeven)
{
    Build();
    ASSERT_NE(m_lists.m_list54.get(), nullptr);
    ASSERT_NE(m_lists.m_list47.get(), nullptr);
    EXPECT_TRUE(zun::game::BaseVarType::AreCreated());
    EXPECT_TRUE(ScriptVarType::AreCreated());
    EXPECT_EQ(m_lists.m_list54->GetGroup(), 54);
    EXPECT_EQ(m_lists.m_list47->GetGroup(), 47);
    EXPECT_EQ(m_lists.m_list54->GetEntryCount(), 3u);
    EXPECT_EQ(m_lists.m_list47->GetEntryCount(), 11u);
    EXPECT_EQ(m_lists.m_list47->GetConfigProvider(), nullptr);
    EXPECT_EQ(m_lists.m_list47->GetProvider(), &m_provider);
    const zun::Xr4Archive* pArchive = m_lists.m_list47->GetArchive();
    EXPECT_EQ(pArchive->m_archiveId, 2);
    EXPECT_EQ(pArchive->m_pPreloadPriority, zun::Priority::HIGH);
    EXPECT_TRUE(pArchive->m_preloadPrioritySet);
    EXPECT_EQ(m_lists.m_list54->GetArchive(), pArchive);
    EXPECT_EQ(m_lists.m_list47->GetGameMode(), zun::ModeGame::TIDEMARK);

    // A later build replaces the lists and lets the old ones go.
    vmk::shared_ptr<ClientVarTypeList> old = m_lists.m_list47;
    Build();
    EXPECT_NE(m_lists.m_list47.get(), old.get());
    EXPECT_EQ(old.use_count(), 1);
}

TEST_F(ClientVarTypeListTest, GetDecodesTheFirstOpcodeOnly)
{
    Build();
    struct Case {
        int32_t id;
        bool found;
        int32_t dataType; // -1: none
        int32_t lifetime;
        const char* name;
        size_t warnings;
    };
    const Case cases[] = {
        {0, true, 5, 0, "", 0},        // "1 5 0"
        {1, true, -1, 1, "", 0},       // "2 1 1 5 0": the type after the first opcode is not read
        {2, false, -1, 0, "", 0},      // "3 5 0": the engine's opcode
        {3, false, -1, 0, "", 1},      // empty file
        {4, false, -1, 0, "", 0},      // "0"
        {5, true, -1, 0, "hp", 0},     // a name, then the type unread
        {6, false, -1, 0, "", 1},      // "1" cut short
        {7, false, -1, 0, "", 1},      // lifetime 3
        {8, false, -1, 0, "", 0},      // "3 1 5 0"
        {9, false, -1, 0, "", 0},      // a hole
        {10, true, -1, 0, "", 0},      // type id 200: none, not an error
        {11, false, -1, 0, "", 0},     // past the group
        {-1, false, -1, 0, "", 0},
    };
    for (const Case& c : cases) {
        ClientListWarnings().clear();
        const vmk::shared_ptr<VarType> type = m_lists.m_list47->Get(c.id);
        EXPECT_EQ(ClientListWarnings().size(), c.warnings) << c.id;
        ASSERT_EQ(type.get() != nullptr, c.found) << c.id;
        if (!c.found) {
            continue;
        }
        EXPECT_EQ(type->GetMyID(), c.id);
        EXPECT_EQ(type->GetDataType(), c.dataType < 0 ? nullptr : ScriptVarType::FromId(c.dataType)) << c.id;
        EXPECT_EQ(type->GetLifetime(), VarLifetime::FromId(c.lifetime)) << c.id;
        const auto* pClient = dynamic_cast<const ClientVarType*>(type.get());
        ASSERT_NE(pClient, nullptr);
        EXPECT_EQ(pClient->GetName(), c.name) << c.id;
        EXPECT_EQ(type.use_count(), 1) << "owned by the caller alone";
    }
    // Every call decodes a new record.
    EXPECT_NE(m_lists.m_list47->Get(0).get(), m_lists.m_list47->Get(0).get());
    // The client's variables take the script type's default.
    EXPECT_EQ(m_lists.m_list47->Get(0)->GetDefaultValue(), ScriptVarType::FromId(5)->defaultValue);
    EXPECT_EQ(m_lists.m_list54->Get(2)->GetDataType(), ScriptVarType::FromId(2));
}

// Get keeps no state: a file not here yet gives nothing, and the same call
// after the group arrives gives the type.
TEST_F(ClientVarTypeListTest, AFileNotReadyGivesNothingUntilItArrives)
{
    m_loader.SetImmediate(false);
    zun::BuildClientVarTypeLists(m_lists, zun::ModeGame::TIDEMARK, zun::Language::ENGLISH, &m_provider, m_pArchive);
    EXPECT_EQ(m_lists.m_list47->Get(0).get(), nullptr);
    EXPECT_EQ(m_lists.m_list47->Get(0).get(), nullptr);
    m_loader.Update();
    const vmk::shared_ptr<VarType> type = m_lists.m_list47->Get(0);
    ASSERT_NE(type.get(), nullptr);
    EXPECT_EQ(type->GetDataType(), ScriptVarType::FromId(5));
    EXPECT_EQ(m_loader.GetDeliveries(2, 47), 1);
}

// Nothing in the client steps the loaders, but they work over its provider:
// every record through the whole decode loop.
TEST_F(ClientVarTypeListTest, TheLoaderLoadsTheWholeListThroughTheClientProvider)
{
    Build();
    ClientVarTypeList& list = *m_lists.m_list47;
    ClientListWarnings().clear();
    EXPECT_EQ(list.Update(), DataStatus::READY);
    EXPECT_TRUE(list.IsLoaded());
    EXPECT_EQ(list.GetLoadedCount(), 11u);
    const auto& loader = list.GetLoader();
    EXPECT_EQ(loader.Get(8)->GetDataType(), ScriptVarType::FromId(5)) << "opcode 3 passed over";
    EXPECT_EQ(loader.Get(1)->GetDataType(), ScriptVarType::FromId(5));
    EXPECT_EQ(loader.Get(1)->GetLifetime(), VarLifetime::FromId(1));
    EXPECT_EQ(loader.Get(2)->GetDataType(), nullptr);
    EXPECT_EQ(dynamic_cast<const ClientVarType&>(*loader.Get(5)).GetName(), "hp");
    EXPECT_EQ(loader.Get(5)->GetDataType(), ScriptVarType::FromId(5));
    EXPECT_EQ(loader.Get(9).get(), nullptr) << "a hole";
    ASSERT_NE(loader.Get(3).get(), nullptr) << "a cut record keeps what it decoded";
    // The empty file, the cut "1" and the lifetime 3.
    EXPECT_EQ(ClientListWarnings().size(), 3u);
}

} // namespace
