#include "projects/etclient/startup/TidemarkXr4ResourceProvider.h"

#include "libs/constants/Priority.h"
#include "libs/xr4/Xr4ArchiveSetSettings.h"
#include "libs/xr4/Xr4Log.h"
#include "libs/xr4/index/Xr4Index.h"
#include "tests/support/content/ArchiveBuilder.h"
#include "tests/support/content/MemoryLoader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zun::CheckedPacket;
using zun::DataStatus;
using zun::Priority;
using zun::TidemarkXr4ResourceProvider;
using zun::Xr4Archive;
using zun::Xr4Index;
using zun::Xr4ResourceProvider;
using zun::testcontent::ArchiveBuilder;
using zun::testcontent::BytesOf;
using zun::testcontent::Crc32Of;
using zun::testcontent::MemoryLoader;
using zun::testcontent::NameHash;
using zun::testcontent::SampleContent;

Xr4Archive Archive(int32_t id)
{
    Xr4Archive archive;
    archive.m_archiveId = id;
    return archive;
}

class ProviderFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_builder.AddFile(0, 0, BytesOf("zero"), "a").AddFile(0, 1, BytesOf("one")).AddFile(0, 2, BytesOf("two"));
        m_builder.Group(0).name = "main";
        m_builder.AddFile(2, 1, SampleContent(300, 1)).AddFile(2, 4, SampleContent(40, 2));
        m_builder.AddFile(5, 0, BytesOf("five"));
        m_builder.Group(5).name = "other";
        m_builder.Group(5).version = 9;
        m_loader.SetImmediate(false);
        m_loader.AddArchive(3, m_builder);
        m_loader.SetMasterIndexFromIndexes();
        m_pArchive = m_loader.Open(3);
        m_loader.Open(20);
    }

    ArchiveBuilder m_builder;
    MemoryLoader m_loader;
    zun::tidemark::Xr4* m_pArchive = nullptr;
    TidemarkXr4ResourceProvider m_provider{nullptr, &m_loader};
};

TEST_F(ProviderFixture, BuildsEachIndexOnceFromTheLegacyTables)
{
    const Xr4Index* pIndex = reinterpret_cast<const Xr4Index*>(0x1);
    EXPECT_EQ(m_provider.GetIndex(pIndex, Archive(3)), DataStatus::NOTLOADED);
    EXPECT_EQ(pIndex, reinterpret_cast<const Xr4Index*>(0x1)) << "untouched until READY";
    m_loader.Update(); // master index
    m_loader.Update(); // index of archive 3
    ASSERT_TRUE(m_pArchive->HasIndex());
    ASSERT_EQ(m_provider.GetIndex(pIndex, Archive(3)), DataStatus::READY);
    const Xr4Index* pAgain = nullptr;
    ASSERT_EQ(m_provider.GetIndex(pAgain, Archive(3)), DataStatus::READY);
    EXPECT_EQ(pAgain, pIndex);

    const Xr4Index& index = *pIndex;
    EXPECT_EQ(index.GetCrc(), 0u);
    EXPECT_FALSE(index.IsSingleEntry());
    EXPECT_EQ(index.GetVersion(), m_pArchive->GetIndexVersion());
    EXPECT_EQ(index.GetGroupIds(), (vmk::vector<uint32_t>{0, 2, 5}));
    EXPECT_EQ(index.GetMaxGroupId(), 5);
    for (int32_t group : {0, 2, 5}) {
        EXPECT_EQ(index.GetGroupCrc(uint32_t(group)), Crc32Of(m_builder.GroupContainer(group)));
        EXPECT_EQ(index.GetGroupVersion(uint32_t(group)), m_builder.Group(group).version);
    }
    EXPECT_EQ(index.GetGroupVersion(1), -1);
    EXPECT_EQ(index.GetGroupVersion(3), -1);
    // Name hashes by list position: "other" is the third listed group.
    EXPECT_EQ(index.GetGroupNameHashes()[2], NameHash("other"));
    int32_t group = -1;
    EXPECT_EQ(index.FindGroupByNameHash(NameHash("main"), group), DataStatus::READY);
    EXPECT_EQ(group, 0);
    EXPECT_EQ(index.FindGroupByNameHash(NameHash("other"), group), DataStatus::READY);
    EXPECT_EQ(group, 5);

    // Files 0, 1, 2: contiguous. Files 1 and 4: holes 0, 2 and 3.
    EXPECT_TRUE(index.IsFileListContiguous(0));
    EXPECT_EQ(index.GetGroupFileCount(0), 3u);
    EXPECT_FALSE(index.IsFileListContiguous(2));
    EXPECT_EQ(index.GetFileCount(2), 2u);
    EXPECT_EQ(index.GetGroupFileCount(2), 5u);
    vmk::vector<uint32_t> ids;
    index.GetFileIds(2, ids);
    EXPECT_EQ(ids, (vmk::vector<uint32_t>{1, 4}));
    EXPECT_EQ(index.GetFileIndex(2, 4), 1u);
    for (uint32_t file : {0u, 2u, 3u, 5u}) {
        EXPECT_FALSE(index.HasFile(2, file)) << file;
    }
    EXPECT_TRUE(index.IsFileListContiguous(5));
}

TEST_F(ProviderFixture, FilesComeFromTheLegacyArchives)
{
    m_loader.Update();
    m_loader.Update();
    vmk::shared_ptr<CheckedPacket> bytes;
    // Not delivered yet: asked for, and the caller comes back later.
    EXPECT_EQ(m_provider.GetFile(bytes, Archive(3), 2, 4, Priority::URGENT, true, false, true), DataStatus::NOTLOADED);
    m_loader.Update();
    ASSERT_EQ(m_provider.GetFile(bytes, Archive(3), 2, 4, Priority::LOW, false, true, false), DataStatus::READY);
    EXPECT_EQ(zun::testcontent::Bytes(bytes->GetData(), bytes->GetData() + bytes->GetSize()), SampleContent(40, 2));
    EXPECT_EQ(m_provider.GetFile(bytes, Archive(3), 2, 2, Priority::URGENT, true, false, false), DataStatus::MISSING);
    // An archive the client never opened.
    EXPECT_EQ(m_provider.GetFile(bytes, Archive(7), 0, 0, Priority::URGENT, true, false, true), DataStatus::MISSING);
}

TEST_F(ProviderFixture, KeepsTheBaseSettingsOfTheClient)
{
    EXPECT_EQ(m_provider.GetStoreName(), "storename");
    EXPECT_EQ(m_provider.GetPrimaryAddress(), "binaryUrl1");
    EXPECT_EQ(m_provider.GetHttpBaseAddress(), "httpurl");
    EXPECT_TRUE(m_provider.IsHttpAvailable());
    EXPECT_TRUE(m_provider.IsDiskCacheEnabled());
    EXPECT_TRUE(m_provider.GetArchiveSet()->m_archiveIDArray.empty());
    EXPECT_FALSE(m_provider.HasWorker());
}

using ProviderDeathTest = ProviderFixture;

TEST_F(ProviderDeathTest, LegacyArchiveIdsEndAt20)
{
    const Xr4Index* pIndex = nullptr;
    EXPECT_EQ(m_provider.GetIndex(pIndex, Archive(20)), DataStatus::NOTLOADED);
    EXPECT_DEATH(m_provider.GetIndex(pIndex, Archive(21)), "archiveId < quorl3::Xr4ArchiveId::ID_LIMIT");
    EXPECT_DEATH(m_provider.GetIndex(pIndex, Archive(4)), "m_data != nullptr");
}

// The legacy loader fetches indexes by itself: asking for one is asking
// whether it is here. One that can never come answers MISSING.
TEST_F(ProviderFixture, IndexRequestsAnswerAsGetIndexDoes)
{
    const Xr4Index* pIndex = reinterpret_cast<const Xr4Index*>(0x1);
    EXPECT_EQ(m_provider.RequestIndex(Archive(3)), DataStatus::NOTLOADED);
    EXPECT_EQ(m_provider.FindIndex(pIndex, Archive(3)), DataStatus::NOTLOADED);
    EXPECT_EQ(pIndex, nullptr);
    m_loader.Update(); // master index
    m_loader.Update(); // index of archive 3
    EXPECT_EQ(m_provider.RequestIndex(Archive(3)), DataStatus::READY);
    ASSERT_EQ(m_provider.FindIndex(pIndex, Archive(3)), DataStatus::READY);
    const Xr4Index* pGot = nullptr;
    ASSERT_EQ(m_provider.GetIndex(pGot, Archive(3)), DataStatus::READY);
    EXPECT_EQ(pIndex, pGot);
    EXPECT_EQ(pIndex->GetGroupFileCount(2), 5u);
    // Archive 20 is open but the master index does not list it.
    pIndex = reinterpret_cast<const Xr4Index*>(0x1);
    EXPECT_EQ(m_provider.GetIndex(pIndex, Archive(20)), DataStatus::MISSING);
    EXPECT_EQ(pIndex, reinterpret_cast<const Xr4Index*>(0x1));
    EXPECT_EQ(m_provider.RequestIndex(Archive(20)), DataStatus::MISSING);
    EXPECT_EQ(m_provider.FindIndex(pIndex, Archive(20)), DataStatus::MISSING);
    EXPECT_EQ(pIndex, nullptr);
}

TEST_F(ProviderFixture, FileAndGroupRequestsGoToTheLegacyArchive)
{
    EXPECT_EQ(m_provider.RequestFile(Archive(3), 2, 4, Priority::URGENT, true), DataStatus::NOTLOADED)
        << "no index yet";
    m_loader.Update();
    m_loader.Update();
    struct Case {
        int32_t archive;
        int32_t group;
        int32_t file;
        const DataStatus* status;
    };
    const Case missing[] = {{3, 2, 2, DataStatus::MISSING}, {3, 2, 5, DataStatus::MISSING},
                            {3, 9, 0, DataStatus::MISSING}, {3, -1, 0, DataStatus::MISSING},
                            {3, 0, -1, DataStatus::MISSING}, {7, 0, 0, DataStatus::MISSING},
                            {99, 0, 0, DataStatus::MISSING}, {3, 2, 4, DataStatus::NOTLOADED}};
    for (const Case& c : missing) {
        EXPECT_EQ(m_provider.RequestFile(Archive(c.archive), c.group, c.file, Priority::HIGH, false), c.status)
            << c.archive << " " << c.group << " " << c.file;
    }
    m_loader.Update();
    EXPECT_EQ(m_provider.RequestFile(Archive(3), 2, 4, Priority::HIGH, false), DataStatus::READY);
    EXPECT_EQ(m_loader.GetDeliveries(3, 2), 1);

    // Caching a group: asked for until the archive holds it.
    bool started = false;
    EXPECT_EQ(m_provider.CacheGroup(Archive(3), 5, started), DataStatus::NOTLOADED);
    EXPECT_TRUE(started);
    EXPECT_NE(m_loader.GetRequests().Find({3, 5}), nullptr);
    m_loader.Update();
    EXPECT_EQ(m_loader.GetDeliveries(3, 5), 1);
    EXPECT_EQ(m_provider.CacheGroup(Archive(3), 5, started), DataStatus::READY);
    EXPECT_FALSE(started);
    EXPECT_EQ(m_provider.CacheGroup(Archive(3), 2, started), DataStatus::READY);
    EXPECT_EQ(m_provider.CacheGroup(Archive(3), 4, started), DataStatus::MISSING);
    EXPECT_EQ(m_provider.CacheGroup(Archive(8), 0, started), DataStatus::MISSING);
    EXPECT_FALSE(started);
}

TEST_F(ProviderFixture, AFullArchiveIsEveryGroupHeld)
{
    EXPECT_FALSE(m_provider.RequestFullArchive(Archive(3)));
    m_loader.Update();
    m_loader.Update();
    EXPECT_FALSE(m_provider.RequestFullArchive(Archive(3)));
    m_loader.Update();
    EXPECT_TRUE(m_provider.RequestFullArchive(Archive(3)));
    for (int32_t group : {0, 2, 5}) {
        EXPECT_EQ(m_loader.GetDeliveries(3, group), 1) << group;
    }
    EXPECT_FALSE(m_provider.RequestFullArchive(Archive(20)));
    EXPECT_FALSE(m_provider.RequestFullArchive(Archive(6)));
}

std::vector<std::string>& ProviderWarnings()
{
    static std::vector<std::string> s_warnings;
    return s_warnings;
}

// What the legacy archives do not keep answers MISSING for good, reported once.
TEST_F(ProviderFixture, MasterIndexAndWholeGroupsAreNotAvailable)
{
    m_loader.Update();
    m_loader.Update();
    ProviderWarnings().clear();
    const zun::Xr4LogSink previous =
        zun::SetXr4LogSink([](const char* message) { ProviderWarnings().emplace_back(message); });
    for (int round = 0; round < 2; ++round) {
        const zun::Xr4MasterIndex* pMaster = reinterpret_cast<const zun::Xr4MasterIndex*>(0x1);
        EXPECT_EQ(m_provider.GetMasterIndex(pMaster), DataStatus::MISSING);
        EXPECT_EQ(pMaster, nullptr);
        vmk::shared_ptr<CheckedPacket> bytes = vmk::make_shared<CheckedPacket>();
        EXPECT_EQ(m_provider.GetGroup(bytes, Archive(3), 0, Priority::URGENT, true, false), DataStatus::MISSING);
        EXPECT_EQ(bytes.get(), nullptr);
    }
    zun::SetXr4LogSink(previous);
    EXPECT_EQ(ProviderWarnings().size(), 2u);
}

// The engine's own provider, as far as this client builds it: with no master
// index held, nothing is ready and nothing can be started.
TEST(Xr4ResourceProvider, WithoutAMasterIndexNothingIsReady)
{
    zun::Xr4ArchiveSetSettings set;
    Xr4Archive archive = Archive(2);
    set.m_archiveIDArray = {nullptr, nullptr, &archive};
    Xr4ResourceProvider::Config config;
    config.m_storeName = "store";
    config.m_pArchiveSet = &set;
    Xr4ResourceProvider provider(config);
    EXPECT_FALSE(provider.IsHttpAvailable());
    EXPECT_EQ(provider.RequestIndex(archive), DataStatus::NOTLOADED);
    const Xr4Index* pIndex = reinterpret_cast<const Xr4Index*>(0x1);
    EXPECT_EQ(provider.GetIndex(pIndex, archive), DataStatus::NOTLOADED);
    EXPECT_EQ(pIndex, nullptr);
    pIndex = reinterpret_cast<const Xr4Index*>(0x1);
    EXPECT_EQ(provider.FindIndex(pIndex, archive), DataStatus::NOTLOADED);
    EXPECT_EQ(pIndex, nullptr);
    const zun::Xr4MasterIndex* pMaster = reinterpret_cast<const zun::Xr4MasterIndex*>(0x1);
    EXPECT_EQ(provider.GetMasterIndex(pMaster), DataStatus::NOTLOADED);
    EXPECT_EQ(pMaster, nullptr);
    bool started = true;
    EXPECT_EQ(provider.CacheGroup(archive, 0, started), DataStatus::NOTLOADED);
    EXPECT_FALSE(started);
    vmk::shared_ptr<CheckedPacket> bytes;
    EXPECT_EQ(provider.GetFile(bytes, archive, 0, 0, Priority::URGENT, true, false, true), DataStatus::NOTLOADED);
    EXPECT_EQ(provider.GetGroup(bytes, archive, 0, Priority::URGENT, true, false), DataStatus::NOTLOADED);
    EXPECT_EQ(provider.RequestFile(archive, 0, 0, Priority::URGENT, true), DataStatus::NOTLOADED);
    EXPECT_FALSE(provider.RequestFullArchive(archive));
}

} // namespace
