#include "libs/hal/haptics/Haptics.h"
#include "platform/uikit/feedback/FeedbackGenerators.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using zun::hal::Haptics;
using namespace zun::platform;

std::vector<FeedbackRecord> Taken()
{
    const auto records = TakeFeedbackRecords();
    return std::vector<FeedbackRecord>(records.begin(), records.end());
}

class HapticsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Haptics::Destroy();
        TakeFeedbackRecords();
    }
    void TearDown() override { Haptics::Destroy(); }
};

TEST_F(HapticsTest, FirstPlayCreatesTheGeneratorsThenPlays)
{
    Haptics::GetOrCreate().Play(Haptics::Preset::SELECTION_CHANGED);
    const std::vector<FeedbackRecord> expected = {
        {FeedbackGeneratorKind::Selection, 0, FeedbackEvent::Created, 0},
        {FeedbackGeneratorKind::Notification, 0, FeedbackEvent::Created, 0},
        {FeedbackGeneratorKind::Impact, 0, FeedbackEvent::Created, 0},
        {FeedbackGeneratorKind::Impact, 1, FeedbackEvent::Created, 0},
        {FeedbackGeneratorKind::Impact, 2, FeedbackEvent::Created, 0},
        {FeedbackGeneratorKind::Selection, 0, FeedbackEvent::SelectionChanged, 0},
    };
    EXPECT_EQ(Taken(), expected);
    Haptics::GetOrCreate().Prepare();
    EXPECT_EQ(Taken(), (std::vector<FeedbackRecord>{{FeedbackGeneratorKind::Selection, 0, FeedbackEvent::Prepared, 0}}))
        << "the instance is made once and only the selection generator is prepared";
}

TEST_F(HapticsTest, EveryPresetReachesItsGenerator)
{
    Haptics& haptics = Haptics::GetOrCreate();
    TakeFeedbackRecords();
    const struct {
        Haptics::Preset m_preset;
        FeedbackRecord m_record;
    } cases[] = {
        {Haptics::Preset::NOTIFICATION_SUCCESS, {FeedbackGeneratorKind::Notification, 0, FeedbackEvent::NotificationOccurred, 0}},
        {Haptics::Preset::NOTIFICATION_WARNING, {FeedbackGeneratorKind::Notification, 0, FeedbackEvent::NotificationOccurred, 1}},
        {Haptics::Preset::NOTIFICATION_ERROR, {FeedbackGeneratorKind::Notification, 0, FeedbackEvent::NotificationOccurred, 2}},
        {Haptics::Preset::SELECTION_CHANGED, {FeedbackGeneratorKind::Selection, 0, FeedbackEvent::SelectionChanged, 0}},
        {Haptics::Preset::IMPACT_LIGHT, {FeedbackGeneratorKind::Impact, 0, FeedbackEvent::ImpactOccurred, 0}},
        {Haptics::Preset::IMPACT_MEDIUM, {FeedbackGeneratorKind::Impact, 1, FeedbackEvent::ImpactOccurred, 0}},
        {Haptics::Preset::IMPACT_HEAVY, {FeedbackGeneratorKind::Impact, 2, FeedbackEvent::ImpactOccurred, 0}},
    };
    for (const auto& c : cases) {
        haptics.Play(c.m_preset);
        EXPECT_EQ(Taken(), std::vector<FeedbackRecord>{c.m_record}) << static_cast<int>(c.m_preset);
    }
    Haptics::Destroy();
    EXPECT_EQ(Taken().size(), 5u) << "the five generators are released";
}

TEST_F(HapticsTest, AnUnknownPresetStopsTheProgram)
{
    EXPECT_DEATH(Haptics::GetOrCreate().Play(static_cast<Haptics::Preset>(7)), "libs/hal/haptics/Haptics.cpp\\([0-9]+\\)");
}

TEST_F(HapticsTest, OnlyTheMainThreadMayUseIt)
{
    EXPECT_DEATH(std::thread([] { Haptics::GetOrCreate(); }).join(), "this_thread::IsMainThread\\(\\)");
    Haptics::GetOrCreate();
    EXPECT_DEATH(std::thread([] { Haptics::Instance().Play(Haptics::Preset::IMPACT_LIGHT); }).join(),
                 "this_thread::IsMainThread\\(\\)");
    EXPECT_DEATH(std::thread([] { Haptics::Instance().Prepare(); }).join(), "this_thread::IsMainThread\\(\\)");
}

} // namespace
