#include "libs/game/kestrel5/config/ConfigTypeListLoader.h"

#include "libs/constants/Language.h"
#include "libs/constants/ModeGame.h"
#include "libs/constants/Priority.h"
#include "libs/game/kestrel5/config/ConfigType.h"
#include "libs/game/kestrel5/config/ConfigTypeListWithLoader.h"
#include "libs/game/kestrel5/config/tests/ConfigWarningsTest.h"
#include "libs/game/kestrel5/config/tests/ScriptedResourceProvider.h"
#include "libs/xr4/Xr4ArchiveSetSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using zun::CheckedPacket;
using zun::DataStatus;
using zun::Priority;
using zun::Xr4Archive;
using zun::game::ConfigType;
using zun::game::ConfigTypeDescriptor;
using zun::game::ConfigTypeList;
using zun::game::ConfigTypeListLoaderBase;
using zun::game::ConfigTypeListWithLoader;
using zun::game::ConfigTypeLoadedFlags;
using zun::game::testing_config::ScriptedResourceProvider;

// Opcodes: 0x10 b stores b; 0x30 answers NOTLOADED while s_holdBack is set.
class LoadProbe final : public ConfigType<LoadProbe> {
public:
    using ConfigType::ConfigType;

    const DataStatus* DecodeOpcode(CheckedPacket& packet, uint8_t opcode) override
    {
        if (opcode == 0x10) {
            m_value = packet.GetUInt8();
        } else if (opcode == 0x30 && s_holdBack) {
            return DataStatus::NOTLOADED;
        }
        return DataStatus::READY;
    }
    void PostDecode() override { ++m_postDecodes; }

    static vmk::shared_ptr<LoadProbe> Make(ConfigTypeList* pList, int32_t id)
    {
        return vmk::make_shared<LoadProbe>(pList, id);
    }

    static inline bool s_holdBack = false;
    uint8_t m_value = 0;
    int32_t m_postDecodes = 0;
};

class WatchingList final : public ConfigTypeListWithLoader<LoadProbe> {
public:
    WatchingList(ScriptedResourceProvider* pProvider, const Xr4Archive* pArchive, const ConfigTypeDescriptor* pDescriptor)
        : ConfigTypeListWithLoader(zun::ModeGame::TIDEMARK, zun::Language::ENGLISH, pProvider, pArchive, pDescriptor,
                                   &LoadProbe::Make)
    {
    }

    const DataStatus* OnRecordLoaded(const vmk::shared_ptr<LoadProbe>& record) override
    {
        m_seen.push_back(record->GetMyID());
        return record->GetMyID() == m_refusedId ? DataStatus::NOTLOADED : DataStatus::READY;
    }
    void OnLoadComplete() override { ++m_completions; }

    std::vector<int32_t> m_seen;
    int32_t m_refusedId = -1;
    int32_t m_completions = 0;
};

class ConfigTypeListLoaderTest : public zun::game::testing_config::ConfigWarningsTest {
protected:
    // Type 2 (no split): group 2 with `count` files, holes as given; each
    // file i holds "0x10 i 0".
    void SetUpGroup(uint16_t count, const std::vector<std::pair<uint32_t, uint32_t>>& holes = {})
    {
        m_pProvider->SetIndex({0, 0, count}, holes);
        for (uint16_t i = 0; i < count; ++i) {
            m_pProvider->SetFile(2, i, {0x10, uint8_t(i), 0});
        }
    }
    WatchingList& MakeList()
    {
        m_pList = vmk::make_shared<WatchingList>(m_pProvider.get(), &m_archive, &m_descriptor);
        return *m_pList;
    }
    static uint8_t StateOf(const WatchingList& list, uint32_t id)
    {
        return ConfigTypeLoadedFlags::StateOf(list.GetLoader().GetLoadedFlags()->m_entries[id]);
    }

    // A fresh provider (and no list) for the next case of a table.
    void Reset()
    {
        m_pList.reset();
        m_pProvider = std::make_unique<ScriptedResourceProvider>();
    }

    std::unique_ptr<ScriptedResourceProvider> m_pProvider = std::make_unique<ScriptedResourceProvider>();
    Xr4Archive m_archive;
    ConfigTypeDescriptor m_descriptor{2, 0};
    vmk::shared_ptr<WatchingList> m_pList;
};

TEST_F(ConfigTypeListLoaderTest, WaitsForTheIndexBeforeItWalks)
{
    SetUpGroup(3);
    WatchingList& list = MakeList();
    const DataStatus* status = DataStatus::READY;
    EXPECT_EQ(list.GetLoader().Get(0, &status).get(), nullptr) << "before the first step";
    EXPECT_EQ(status, DataStatus::NOTLOADED);
    m_pProvider->indexStatus = DataStatus::NOTLOADED;
    EXPECT_EQ(list.Update(), DataStatus::NOTLOADED);
    EXPECT_EQ(list.GetLoader().GetState(), ConfigTypeListLoaderBase::STATE_NOT_STARTED);
    EXPECT_EQ(list.GetLoader().GetLoadedFlags(), nullptr);
    m_pProvider->indexStatus = DataStatus::MISSING;
    EXPECT_EQ(list.Update(), DataStatus::MISSING) << "the provider's answer as it is";
    EXPECT_TRUE(m_pProvider->requests.empty());
    EXPECT_EQ(list.GetLoader().Get(1, &status).get(), nullptr);
    EXPECT_EQ(status, DataStatus::NOTLOADED);

    m_pProvider->indexStatus = DataStatus::READY;
    EXPECT_EQ(list.Update(), DataStatus::READY);
    EXPECT_EQ(list.GetLoadedCount(), 3u);
    EXPECT_EQ(list.GetLoader().Get(2, &status)->m_value, 2);
    EXPECT_EQ(status, DataStatus::READY);
}

TEST_F(ConfigTypeListLoaderTest, IdsTheIndexLacksAreDoneAtOnceAndTheOthersFetched)
{
    SetUpGroup(10, {{2, 3}, {2, 4}});
    m_archive.m_pPreloadPriority = Priority::HIGH;
    m_archive.m_preloadPrioritySet = true;
    WatchingList& list = MakeList();
    ASSERT_EQ(list.GetEntryCount(), 10u);
    EXPECT_EQ(list.Update(), DataStatus::READY);
    EXPECT_TRUE(list.IsLoaded());
    EXPECT_EQ(list.GetLoadedCount(), 10u);
    EXPECT_EQ(list.m_completions, 1);
    EXPECT_EQ(list.GetLoader().GetLoadedFlags(), nullptr) << "freed once complete";
    EXPECT_NE(list.GetLoadCompleteTime(), ConfigTypeList::Clock::time_point{});
    ASSERT_EQ(m_pProvider->requests.size(), 8u);
    for (const auto& request : m_pProvider->requests) {
        EXPECT_NE(request.file, 3);
        EXPECT_NE(request.file, 4);
        EXPECT_EQ(request.group, 2);
        EXPECT_EQ(request.pPriority, Priority::HIGH);
        EXPECT_TRUE(request.urgent);
    }
    EXPECT_EQ(list.m_seen, (std::vector<int32_t>{0, 1, 2, 5, 6, 7, 8, 9}));
    for (uint32_t id : {0u, 5u, 9u}) {
        const vmk::shared_ptr<LoadProbe>& record = list.GetLoader().Get(id);
        ASSERT_NE(record.get(), nullptr) << id;
        EXPECT_EQ(record->m_value, id);
        EXPECT_EQ(record->m_postDecodes, 1);
        EXPECT_EQ(record->GetOwnerList(), &list);
    }
    const DataStatus* status = nullptr;
    EXPECT_EQ(list.GetLoader().Get(3, &status).get(), nullptr);
    EXPECT_EQ(status, DataStatus::READY);
    EXPECT_EQ(list.GetLookupCount(), 4u);
    // Complete for good: nothing more is asked.
    EXPECT_EQ(list.Update(), DataStatus::READY);
    EXPECT_EQ(m_pProvider->requests.size(), 8u);
    EXPECT_EQ(list.m_completions, 1);
}

TEST_F(ConfigTypeListLoaderTest, ArchivesWithoutAPreloadPriorityFetchAtTheLowest)
{
    SetUpGroup(1);
    MakeList().Update();
    ASSERT_EQ(m_pProvider->requests.size(), 1u);
    EXPECT_EQ(m_pProvider->requests[0].pPriority, Priority::NONE);
}

// A file that is not there yet is asked for again after the countdown: with
// interval 2 it sits out two passes, with 64 (countdown 0) none.
TEST_F(ConfigTypeListLoaderTest, UnavailableFilesWaitOutTheRetryCountdown)
{
    struct Case {
        int32_t setting;
        std::vector<int32_t> requestsAfterEachPass; // of file 1
    };
    const Case cases[] = {
        {0, {1, 1, 1, 2}},
        {30, {1, 1, 1, 1, 2}},
        {640, {1, 2}},
    };
    for (const Case& c : cases) {
        Reset();
        SetUpGroup(3);
        m_pProvider->SetFile(2, 1, {0x10, 1, 0}, {DataStatus::NOTLOADED, DataStatus::READY});
        WatchingList& list = MakeList();
        list.SetRetrySetting(c.setting);
        for (size_t pass = 0; pass < c.requestsAfterEachPass.size(); ++pass) {
            const bool last = pass + 1 == c.requestsAfterEachPass.size();
            EXPECT_EQ(list.Update(), last ? DataStatus::READY : DataStatus::NOTLOADED) << c.setting << " " << pass;
            EXPECT_EQ(m_pProvider->CountRequests(2, 1), c.requestsAfterEachPass[pass]) << c.setting << " " << pass;
            if (!last) {
                EXPECT_EQ(StateOf(list, 1), ConfigTypeLoadedFlags::STATE_RETRY);
                EXPECT_EQ(StateOf(list, 2), ConfigTypeLoadedFlags::STATE_LOADED);
                const DataStatus* status = nullptr;
                EXPECT_EQ(list.GetLoader().Get(1, &status).get(), nullptr);
                EXPECT_EQ(status, DataStatus::NOTLOADED);
                EXPECT_EQ(list.GetLoader().Get(2, &status)->m_value, 2) << "loaded entries answer while loading";
                EXPECT_EQ(status, DataStatus::NOTLOADED);
            }
        }
        EXPECT_EQ(m_pProvider->CountRequests(2, 0), 1) << c.setting;
        EXPECT_EQ(list.GetLookupCount(), 0u) << "lookups while loading are not counted";
    }
}

TEST_F(ConfigTypeListLoaderTest, ARecordWaitingForAnotherEndsTheStep)
{
    SetUpGroup(4);
    m_pProvider->SetFile(2, 1, {0x10, 1, 0x30, 0});
    WatchingList& list = MakeList();
    LoadProbe::s_holdBack = true;
    EXPECT_EQ(list.Update(), DataStatus::NOTLOADED);
    EXPECT_EQ(list.Update(), DataStatus::NOTLOADED);
    // Ids after the waiting one wait too; the waiting one is asked each step.
    EXPECT_EQ(m_pProvider->CountRequests(2, 0), 1);
    EXPECT_EQ(m_pProvider->CountRequests(2, 1), 2);
    EXPECT_EQ(m_pProvider->CountRequests(2, 2), 0);
    EXPECT_EQ(list.GetLoader().Get(1).get(), nullptr);
    EXPECT_EQ(list.m_seen, (std::vector<int32_t>{0}));
    LoadProbe::s_holdBack = false;
    EXPECT_EQ(list.Update(), DataStatus::READY);
    EXPECT_EQ(list.GetLoader().Get(1)->m_postDecodes, 1);
    EXPECT_EQ(list.m_seen, (std::vector<int32_t>{0, 1, 2, 3}));
}

TEST_F(ConfigTypeListLoaderTest, ARecordTheListHoldsBackIsDroppedAndAskedAgain)
{
    SetUpGroup(2);
    WatchingList& list = MakeList();
    list.m_refusedId = 0;
    EXPECT_EQ(list.Update(), DataStatus::NOTLOADED);
    EXPECT_EQ(list.GetLoader().Get(0).get(), nullptr);
    EXPECT_EQ(m_pProvider->CountRequests(2, 1), 0);
    list.m_refusedId = -1;
    EXPECT_EQ(list.Update(), DataStatus::READY);
    EXPECT_EQ(list.m_seen, (std::vector<int32_t>{0, 0, 1}));
    EXPECT_EQ(list.GetLoader().Get(0)->m_value, 0);
}

// A file that can never be had ends its wait: the entry is done and empty.
TEST_F(ConfigTypeListLoaderTest, AFileMissingForGoodCountsAsDone)
{
    SetUpGroup(3);
    m_pProvider->SetFile(2, 1, {}, {DataStatus::NOTLOADED, DataStatus::MISSING});
    WatchingList& list = MakeList();
    EXPECT_EQ(list.Update(), DataStatus::NOTLOADED);
    EXPECT_TRUE(Warnings().empty());
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(list.Update(), DataStatus::NOTLOADED) << "counting down";
    }
    EXPECT_EQ(list.Update(), DataStatus::READY);
    EXPECT_EQ(list.GetLoadedCount(), 3u);
    EXPECT_EQ(list.GetLoader().Get(1).get(), nullptr);
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_NE(Warnings()[0].find("record 1"), std::string::npos) << Warnings()[0];
}

// Ids come from content and messages: outside the list they are answered.
TEST_F(ConfigTypeListLoaderTest, IdsOutsideTheListAnswerMissing)
{
    SetUpGroup(2);
    WatchingList& list = MakeList();
    const DataStatus* status = nullptr;
    list.Update();
    for (uint32_t id : {2u, 1000u, 0xFFFFFFFFu}) {
        EXPECT_EQ(list.GetLoader().Get(id, &status).get(), nullptr) << id;
        EXPECT_EQ(status, DataStatus::MISSING) << id;
    }
    EXPECT_EQ(list.GetLookupCount(), 0u);
}

TEST_F(ConfigTypeListLoaderTest, AnEmptyListCompletesOnItsFirstStep)
{
    m_pProvider->SetIndex({1});
    WatchingList& list = MakeList();
    EXPECT_EQ(list.GetEntryCount(), 0u);
    EXPECT_EQ(list.Update(), DataStatus::READY);
    EXPECT_EQ(list.m_completions, 1);
    EXPECT_EQ(list.GetLoader().GetEmpty().get(), nullptr);
}

} // namespace
