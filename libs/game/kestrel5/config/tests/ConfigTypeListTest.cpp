#include "libs/game/kestrel5/config/ConfigTypeList.h"

#include "libs/constants/Language.h"
#include "libs/constants/ModeGame.h"
#include "libs/constants/Priority.h"
#include "libs/game/kestrel5/config/ConfigTypeDescriptor.h"
#include "libs/game/kestrel5/config/tests/ConfigWarningsTest.h"
#include "libs/game/kestrel5/config/tests/ScriptedResourceProvider.h"
#include "libs/xr4/Xr4ArchiveSetSettings.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using zun::DataStatus;
using zun::Priority;
using zun::Xr4Archive;
using zun::game::ConfigTypeDescriptor;
using zun::game::ConfigTypeList;
using zun::game::testing_config::ScriptedResourceProvider;

// The base's own operations; loading is not its business.
class BareList final : public ConfigTypeList {
public:
    using ConfigTypeList::ConfigTypeList;
    const DataStatus* Update() override { return DataStatus::READY; }
    bool IsLoaded() const override { return true; }
    uint32_t GetLoadedCount() const override { return 0; }
};

class ConfigTypeListTest : public zun::game::testing_config::ConfigWarningsTest {
protected:
    BareList MakeList(const ConfigTypeDescriptor* pDescriptor)
    {
        return BareList(zun::ModeGame::TIDEMARK, zun::Language::ENGLISH, &m_provider, &m_archive, pDescriptor);
    }

    ScriptedResourceProvider m_provider;
    Xr4Archive m_archive;
};

TEST(ConfigTypeDescriptorTable, NumbersGroupsAndSplits)
{
    const std::set<int32_t> unused = {0,  14, 15, 16, 19, 20, 21, 22, 23, 24, 25, 37, 38, 39, 43, 44, 45,
                                      50, 51, 53, 55, 56, 57, 58, 59, 71, 73, 74, 78, 79, 81, 82, 84};
    const std::vector<std::pair<int32_t, int32_t>> splits = {{6, 8}, {8, 8}, {10, 8}, {13, 8},
                                                             {9, 7}, {12, 7}, {85, 7}, {26, 5}};
    for (int32_t n = 0; n < ConfigTypeDescriptor::COUNT; ++n) {
        const ConfigTypeDescriptor* pDescriptor = ConfigTypeDescriptor::Get(n);
        EXPECT_EQ(pDescriptor->group, unused.count(n) != 0 ? -1 : n) << n;
        int32_t bits = 0;
        for (const auto& [number, splitBits] : splits) {
            bits = number == n ? splitBits : bits;
        }
        EXPECT_EQ(pDescriptor->bits, bits) << n;
    }
    EXPECT_EQ(ConfigTypeDescriptor::Get(47)->group, 47);
    EXPECT_EQ(ConfigTypeDescriptor::Get(54)->group, 54);
}

TEST(ConfigTypeDescriptorTableDeathTest, NumbersEndAt85)
{
    EXPECT_DEATH(ConfigTypeDescriptor::Get(86), "Index of 86 outside range 0 to 85");
    EXPECT_DEATH(ConfigTypeDescriptor::Get(-1), "outside range");
}

TEST_F(ConfigTypeListTest, IdsSplitIntoGroupAndFileByTheTypesBits)
{
    m_provider.SetIndex({1});
    struct Case {
        int32_t number;
        uint32_t id;
        int32_t group;
        uint32_t file;
    };
    const Case cases[] = {
        {6, 1000, 3, 232},   {12, 1000, 7, 104}, {47, 1000, 47, 1000}, {26, 1000, 31, 8},
        {6, 255, 0, 255},    {6, 256, 1, 0},     {85, 0xFFFFFFFF, 0x1FFFFFF, 127},
        {47, 0xFFFFFFFF, 47, 0xFFFFFFFF},
        // Without a split the id is ignored for the group: every id maps to it.
        {54, 0, 54, 0},      {0, 7, -1, 7},
    };
    for (const Case& c : cases) {
        const BareList list = MakeList(ConfigTypeDescriptor::Get(c.number));
        EXPECT_EQ(list.GetGroupOf(c.id), c.group) << c.number << " " << c.id;
        EXPECT_EQ(list.GetFileOf(c.id), c.file) << c.number << " " << c.id;
    }
}

TEST_F(ConfigTypeListTest, SizesItselfFromTheIndex)
{
    struct Case {
        const char* name;
        ConfigTypeDescriptor descriptor;
        std::vector<uint16_t> fileCounts; // per group id; 0: absent
        uint32_t idLimit;
        uint32_t groupCount;
        uint32_t entryCount;
    };
    const Case cases[] = {
        {"bits 8, groups of 256, 256 and 10", {6, 8}, {256, 256, 10}, 522, 3, 522},
        {"bits 7, groups of 128 and 1", {12, 7}, {128, 1}, 129, 2, 129},
        // A short group in the middle: the walk still reaches the last group.
        {"bits 8, short middle group", {6, 8}, {256, 100, 10}, 522, 3, 522},
        {"bits 8, absent middle group", {6, 8}, {256, 0, 3}, 515, 3, 515},
        {"bits 8, only group 2", {6, 8}, {0, 0, 4}, 516, 3, 516},
        {"bits 8, no groups", {6, 8}, {}, 0, 0, 0},
        {"bits 0, its group", {47, 0}, std::vector<uint16_t>(48, 0), 0, 1, 0},
        {"bits 0, group of 9", {2, 0}, {5, 0, 9}, 9, 1, 9},
        {"bits 0, group not in the index", {47, 0}, {5, 5}, 0, 1, 0},
        {"bits 0, no type", {-1, 0}, {5}, 0, 1, 0},
        {"type 27 ignores the index", {27, 0}, std::vector<uint16_t>(30, 7), 0, 1, 0},
        {"type 28 ignores the index", {28, 8}, std::vector<uint16_t>(30, 7), 0, 1, 0},
    };
    for (const Case& c : cases) {
        m_provider.SetIndex(c.fileCounts);
        const BareList list = MakeList(&c.descriptor);
        EXPECT_EQ(list.GetIdLimit(), c.idLimit) << c.name;
        EXPECT_EQ(list.GetGroupCount(), c.groupCount) << c.name;
        EXPECT_EQ(list.GetEntryCount(), c.entryCount) << c.name;
        EXPECT_EQ(list.GetLookupCount(), 0u) << c.name;
        EXPECT_NE(list.GetConstructionTime(), ConfigTypeList::Clock::time_point{}) << c.name;
    }
    EXPECT_TRUE(Warnings().empty());
}

// A few bytes of index can name a far group: the walk is capped, not the
// allocation left to the content.
TEST_F(ConfigTypeListTest, AFarGroupIsCutAtTheEntryCap)
{
    const ConfigTypeDescriptor descriptor{6, 8};
    std::vector<uint16_t> counts(5000, 0);
    counts.back() = 3;
    m_provider.SetIndex(counts);
    const BareList list = MakeList(&descriptor);
    EXPECT_EQ(list.GetEntryCount(), ConfigTypeList::MAX_ENTRY_COUNT);
    EXPECT_EQ(list.GetIdLimit(), ConfigTypeList::MAX_ENTRY_COUNT);
    EXPECT_EQ(list.GetGroupCount(), 5000u);
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_NE(Warnings()[0].find("1279746"), std::string::npos) << Warnings()[0];
}

TEST_F(ConfigTypeListTest, FetchesThroughTheProviderWithTheDescriptorGiven)
{
    m_provider.SetIndex({256, 256});
    m_provider.SetFile(1, 44, {9, 0});
    m_archive.m_archiveId = 2;
    BareList list = MakeList(ConfigTypeDescriptor::Get(13));
    Xr4Archive other;
    other.m_archiveId = 7;
    vmk::shared_ptr<zun::CheckedPacket> file;
    ASSERT_EQ(list.GetFile(file, other, 300, Priority::HIGH, true), DataStatus::READY);
    ASSERT_EQ(m_provider.requests.size(), 1u);
    const auto& request = m_provider.requests[0];
    EXPECT_EQ(request.archive, 7);
    EXPECT_EQ(request.group, 1);
    EXPECT_EQ(request.file, 44);
    EXPECT_EQ(request.pPriority, Priority::HIGH);
    EXPECT_TRUE(request.urgent);
    EXPECT_FALSE(request.eraseAfter);
    EXPECT_FALSE(request.wait);
    EXPECT_EQ(file->GetSize(), 2u);
    // The provider's other answers come back as they are.
    m_provider.SetFile(1, 45, {}, {DataStatus::NOTLOADED});
    EXPECT_EQ(list.GetFile(file, m_archive, 301, Priority::URGENT, false), DataStatus::NOTLOADED);
    EXPECT_EQ(list.GetFile(file, m_archive, 302, Priority::URGENT, false), DataStatus::MISSING);
}

TEST_F(ConfigTypeListTest, EntryStatesWithTheRetryIntervalOfTheSetting)
{
    m_provider.SetIndex({1});
    BareList list = MakeList(ConfigTypeDescriptor::Get(2));
    const std::pair<int32_t, int32_t> cases[] = {{0, 2}, {19, 2}, {29, 2}, {30, 3}, {640, 64}, {-50, 2}};
    for (const auto& [setting, interval] : cases) {
        list.SetRetrySetting(setting);
        const vmk::unique_ptr<zun::game::ConfigTypeLoadedFlags> flags = list.CreateLoadedFlags(5);
        EXPECT_EQ(flags->m_retryInterval, interval) << setting;
        EXPECT_EQ(flags->m_entries, (vmk::vector<uint8_t>(5, 0))) << setting;
    }
}

using ConfigTypeListDeathTest = ConfigTypeListTest;

TEST_F(ConfigTypeListDeathTest, ConstructedBeforeTheIndexIsReady)
{
    m_provider.indexStatus = DataStatus::NOTLOADED;
    EXPECT_DEATH(MakeList(ConfigTypeDescriptor::Get(47)),
                 "ConfigTypeList: Constructed before resource provider index was ready!");
}

} // namespace
