// The sequence list's lookups of framesets, frames and keyframe sets with
// their retry back-off, a sequence's readiness, and its sound values.

#include "libs/game/kestrel5/config/seqtype/tests/SeqTypeFixture.h"
#include "libs/graphics/kestrel5/AnimFrameset.h"
#include "libs/graphics/kestrel5/AnimationFrameKS5.h"
#include "libs/graphics/kestrel7/animation/AnimKeyFrameSet.h"

#include <gtest/gtest.h>

namespace {

using zun::DataStatus;
using zun::game::SeqSoundData;
using zun::game::SeqType;
using zun::game::SeqTypeList;

class SeqTypeListTest : public zun::game::testing_seqtype::SeqTypeFixture {
protected:
    int32_t FrameCalls() const { return m_forwarding.calls[FRAMES]; }
};

TEST_F(SeqTypeListTest, AFramesetLoadsAtOnceThenBacksOffForFiveMilliseconds)
{
    OpenAll();
    const int32_t before = FrameCalls();
    const DataStatus* status = nullptr;
    EXPECT_EQ(m_list->GetFrameset(3, &status), nullptr);
    EXPECT_EQ(status, DataStatus::NOTLOADED);
    const int32_t afterFirst = FrameCalls();
    EXPECT_GT(afterFirst, before) << "the first lookup runs a load step at once";

    m_loader.Update();
    SetClockMs(ClockMs() + 5);
    EXPECT_EQ(m_list->GetFrameset(3, &status), nullptr);
    EXPECT_EQ(status, DataStatus::NOTLOADED);
    EXPECT_EQ(FrameCalls(), afterFirst) << "5 ms after the attempt: no load step";

    SetClockMs(ClockMs() + 1);
    static_cast<void>(m_list->GetFrameset(3, &status));
    EXPECT_GT(FrameCalls(), afterFirst) << "6 ms after it: the next step";

    ASSERT_TRUE(LoadUntil([&] { return m_list->GetFrameset(3) != nullptr; }));
    // Loaded: returned at once, whatever the clock says.
    SetClockMs(ClockMs() - 1);
    const auto frameset = m_list->GetFrameset(3, &status);
    ASSERT_NE(frameset, nullptr);
    EXPECT_EQ(status, DataStatus::READY);

    // 196610 = 3 << 16 | 2: frame 2 of frameset 3.
    EXPECT_EQ(m_list->GetFrame(196610, &status), frameset->GetFrame(2));
    EXPECT_NE(m_list->GetFrame(196610), nullptr);
    EXPECT_EQ(status, DataStatus::READY);
    // An index past the frameset names no frame, for good.
    EXPECT_EQ(m_list->GetFrame((3u << 16) | 7u, &status), nullptr);
    EXPECT_EQ(status, DataStatus::MISSING);
}

TEST_F(SeqTypeListTest, FailedFramesetsAndKeyFrameSetsAnswerMissing)
{
    OpenAll();
    const DataStatus* status = nullptr;
    ASSERT_TRUE(LoadUntil([&] {
        static_cast<void>(m_list->GetFrameset(4, &status));
        return status != DataStatus::NOTLOADED;
    }));
    EXPECT_EQ(status, DataStatus::MISSING) << "frameset 4 names a base that does not exist";
    EXPECT_EQ(m_list->GetFrame(4u << 16, &status), nullptr);
    ASSERT_TRUE(LoadUntil([&] {
        static_cast<void>(m_list->GetKeyFrameSet(77, &status));
        return status != DataStatus::NOTLOADED;
    }));
    EXPECT_EQ(status, DataStatus::MISSING);
    EXPECT_EQ(m_list->GetKeyFrameSet(-5, &status), nullptr);
    EXPECT_EQ(status, DataStatus::MISSING);
}

TEST_F(SeqTypeListTest, ALoadedKeyFrameSetIsReturnedAtOnce)
{
    OpenAll();
    ASSERT_TRUE(LoadUntil([&] { return m_list->GetKeyFrameSet(1) != nullptr; }));
    const auto set = m_list->GetKeyFrameSet(1);
    EXPECT_TRUE(set->IsLoaded());
    EXPECT_EQ(set->GetEndFrame(), 10);
    EXPECT_EQ(m_list->GetKeyFrameSet(1), set) << "the cache keeps it";
}

TEST_F(SeqTypeListTest, IsDataReadyAsksEveryMissingFrameset)
{
    OpenAll();
    ASSERT_TRUE(LoadUntil([&] { return m_list->GetFrameset(3) != nullptr; }));
    const auto sequence = Record(5);
    sequence->m_frameIds = {int32_t(7u << 16), int32_t(3u << 16 | 1u)};
    const int32_t before = FrameCalls();
    const DataStatus* status = nullptr;
    EXPECT_FALSE(sequence->IsDataReady(&status));
    EXPECT_EQ(status, DataStatus::NOTLOADED);
    EXPECT_GT(FrameCalls(), before) << "frameset 7 was asked to load";
    ASSERT_TRUE(LoadUntil([&] { return sequence->IsDataReady(); }));

    // Nothing to load: ready. A keyframe set: ready once it is.
    const auto empty = Record(6);
    EXPECT_TRUE(empty->IsDataReady());
    const auto skeletal = Record(8);
    skeletal->m_keyFrameSetId = 2;
    EXPECT_FALSE(skeletal->IsDataReady());
    ASSERT_TRUE(LoadUntil([&] { return skeletal->IsDataReady(); }));
    // A frameset that failed for good makes the sequence's data MISSING.
    const auto broken = Record(9);
    broken->m_frameIds = {int32_t(4u << 16)};
    ASSERT_TRUE(LoadUntil([&] {
        static_cast<void>(broken->IsDataReady(&status));
        return status != DataStatus::NOTLOADED;
    }));
    EXPECT_EQ(status, DataStatus::MISSING);
}

TEST_F(SeqTypeListTest, SoundDataIsCreatedOnceAndEmpty)
{
    OpenAll();
    const auto sequence = Record(3);
    EXPECT_FALSE(sequence->HasSounds());
    EXPECT_EQ(sequence->GetFrameSoundValue(0), 256u) << "no sound data";
    const auto& data = sequence->GetSoundData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->soundValue, -1);
    EXPECT_TRUE(data->frameSounds.empty());
    EXPECT_TRUE(data->frameValueLow.empty());
    EXPECT_EQ(sequence->GetSoundData().get(), data.get());

    data->frameValueLow = {100, 0, 7};
    data->frameValueHigh = {100, 256};
    EXPECT_EQ(sequence->GetFrameSoundValue(0), 100u);
    const uint32_t drawn = sequence->GetFrameSoundValue(1);
    EXPECT_LE(drawn, 256u);
    // Frame 2 has a low value but no high one: the shorter list bounds it.
    EXPECT_EQ(sequence->GetFrameSoundValue(2), 256u);
    EXPECT_EQ(sequence->GetFrameSoundValue(9), 256u);
}

TEST(SeqTypeSoundValue, DrawsFromTheRangeInFloats)
{
    struct Case {
        uint16_t low, high;
        int32_t randValue;
        uint32_t expected;
    };
    const Case cases[] = {
        {100, 100, 12345, 100},
        {0, 256, 0, 0},
        {0, 256, 1 << 30, 128},
        // 2^31 - 65 converts to 2^31 - 128: just below 1.
        {0, 256, 2147483583, 255},
        // The largest values convert to exactly 2^31: the high value.
        {0, 256, 2147483647, 256},
        {10, 20, 2147483647, 20},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SeqType::FrameSoundValueOf(c.low, c.high, c.randValue), c.expected)
            << c.low << ".." << c.high << " at " << c.randValue;
    }
}

} // namespace
