#include "libs/tidemark/quorl3/dash3d/locentity/LocEntity.h"

#include "libs/tidemark/quorl3/statics/SceneScratch.h"
#include "libs/tidemark/sv2lib/configdecoder/tests/ModelTypeTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace {

using namespace zun::tidemark;
using zun::tidemark::testing_support::ModelTypeTest;
using zun::tidemark::testing_support::Triangle;
using zun::testcontent::ConfigRecord;
using zun::testcontent::LocFields;
using zun::testcontent::SeqFields;
using zun::testcontent::VariantFields;

// Sequences: 1 three frames of 4 ticks looping back 3; 2 the same without a
// loop; 3 skeletal, 50 ticks, looping back 10; 4 skeletal looping back 0;
// 5 ten frames of 6 ticks looping back 1; 6 three frames of no ticks
// looping back 1; 7 skeletal of length 0; no record: no frames.
class LocEntityTest : public ModelTypeTest {
protected:
    void SetUp() override
    {
        ModelTypeTest::SetUp();
        LocEntity::SetTickSource(&m_ticks);
        AddSeq(1, 3, 4, 3);
        AddSeq(2, 3, 4, std::nullopt);
        AddSkeletal(3, 50, 10);
        AddSkeletal(4, 50, 0);
        AddSeq(5, 10, 6, 1);
        AddSeq(6, 3, 0, 1);
        AddSkeletal(7, 0, 1);
        AddModel(100, Triangle(0));
        AddModel(101, Triangle(200));
        LocFields animated;
        animated.models = {100};
        animated.animId = 1;
        m_archive.Add(ConfigGroups::LOC, 1, ConfigRecord(animated));
        LocFields none;
        none.models = {100};
        none.variants = VariantFields{0xFFFF, 0xFFFF, std::nullopt, {0xFFFF, 0xFFFF}};
        m_archive.Add(ConfigGroups::LOC, 2, ConfigRecord(none));
        LocFields some;
        some.models = {100};
        some.variants = VariantFields{0xFFFF, 0xFFFF, 4, {0xFFFF}};
        m_archive.Add(ConfigGroups::LOC, 3, ConfigRecord(some));
        LocFields variant;
        variant.models = {101};
        variant.sizeX = 5;
        variant.sizeZ = 5;
        m_archive.Add(ConfigGroups::LOC, 4, ConfigRecord(variant));
        OpenWithModels();
    }
    void TearDown() override
    {
        LocEntity::SetTickSource(nullptr);
        ModelTypeTest::TearDown();
    }

    void AddSeq(int32_t id, int32_t frames, uint16_t delay, std::optional<uint16_t> loop)
    {
        SeqFields fields;
        fields.frames.emplace();
        for (int32_t i = 0; i < frames; ++i) {
            fields.frames->push_back({delay, 9, uint16_t(i)});
        }
        fields.loopOffset = loop;
        m_archive.Add(ConfigGroups::SEQ, id, ConfigRecord(fields));
    }
    void AddSkeletal(int32_t id, uint16_t length, uint16_t loop)
    {
        SeqFields fields;
        fields.skeletalAnimId = 5;
        fields.skeletalRange = {0, length};
        fields.loopOffset = loop;
        m_archive.Add(ConfigGroups::SEQ, id, ConfigRecord(fields));
    }
    LocEntity Entity(int32_t animId, bool randomStart = false)
    {
        return LocEntity(1, 10, 0, 0, 10, 10, animId, randomStart);
    }

    int32_t m_ticks = 1000;
};

TEST_F(LocEntityTest, FramesAdvanceByTheTicksThatPassedAndCarryTheRest)
{
    struct Step {
        int32_t ticks;
        int32_t frame; // -1: the sequence has ended
        int32_t carried;
    };
    struct Case {
        const char* what;
        int32_t seq;
        int32_t startFrame;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"looping", 1, 0, {{10, 2, 2}, {3, 0, 1}}},
        {"not looping: passing the last frame ends it", 2, 0, {{10, 2, 2}, {3, -1, 0}}},
        {"looping, away for 1000 ticks: at most 100 count", 1, 0, {{1000, 0, 4}}},
        {"not looping, away for 1000 ticks: all count", 2, 0, {{1000, -1, 0}}},
        {"skeletal wraps back by its offset", 3, 45, {{8, 40, 0}}},
        {"skeletal with offset 0 holds its last pose", 4, 45, {{8, 50, 0}, {30, 50, 0}}},
        {"frames of no ticks: one pass per call", 6, 0, {{5, 2, 5}, {1, 2, 6}}},
    };
    for (const Case& c : cases) {
        LocEntity entity = Entity(c.seq);
        entity.m_frame = c.startFrame;
        entity.m_lastTick = m_ticks;
        for (const Step& step : c.steps) {
            m_ticks += step.ticks;
            entity.Advance();
            if (step.frame == -1) {
                EXPECT_FALSE(entity.m_seq) << c.what;
                continue;
            }
            ASSERT_TRUE(entity.m_seq) << c.what;
            EXPECT_EQ(entity.m_frame, step.frame) << c.what;
            EXPECT_EQ(entity.m_lastTick, m_ticks - step.carried) << c.what;
        }
    }
}

TEST_F(LocEntityTest, OnlyLoopingSequencesStartAtARandomPoint)
{
    for (int i = 0; i < 20; ++i) {
        const LocEntity random = Entity(5, true);
        EXPECT_GE(random.m_frame, 0);
        EXPECT_LE(random.m_frame, 9);
        EXPECT_LE(random.m_lastTick, m_ticks - 1);
        EXPECT_GE(random.m_lastTick, m_ticks - 1 - 5);
    }
    const LocEntity fixed = Entity(5, false);
    EXPECT_EQ(fixed.m_frame, 0);
    EXPECT_EQ(fixed.m_lastTick, m_ticks - 1);
    const LocEntity once = Entity(2, true);
    EXPECT_EQ(once.m_frame, 0) << "a sequence that does not loop starts at its start";
    const LocEntity empty = Entity(7, true);
    EXPECT_EQ(empty.m_frame, 0) << "a skeletal length of 0 draws nothing at random";
    EXPECT_FALSE(Entity(99).m_seq) << "a sequence without frames has ended at once";
    EXPECT_FALSE(Entity(-1).m_seq);
}

TEST_F(LocEntityTest, TheModelIsTheLocsAtTheCurrentFrameAndVariant)
{
    LocEntity still(1, 10, 0, 0, 10, 10, -1, false);
    EXPECT_TRUE(still.IsLocEntity());
    EXPECT_FALSE(still.IsLit());
    EXPECT_EQ(still.GetModel().get(), LocType::Get(1)->GetModel(10, 0, 0, 0, 0, 0).get())
        << "no sequence: the cached lit model";
    LocEntity animated(1, 10, 0, 0, 10, 10, 1, false);
    const vmk::shared_ptr<ModelLit> frame = animated.GetModel();
    ASSERT_TRUE(frame) << "frame data not loaded: the unanimated copy";
    EXPECT_EQ(VertexX(*frame), (std::vector<int32_t>{0, 32, 0}));

    EXPECT_FALSE(LocEntity(2, 10, 0, 0, 10, 10, -1, false).GetModel()) << "no variant selected";
    // The variant's model, its 5 x 5 footprint reaching past the grid's
    // last corner.
    LocEntity edge(3, 10, 1, 0, 102, 103, -1, false);
    const vmk::shared_ptr<ModelLit> variant = edge.GetModel();
    ASSERT_TRUE(variant);
    // Model 101 (x 200 to 232) turned a quarter: x' = z, z' = -x.
    EXPECT_EQ(VertexX(*variant), (std::vector<int32_t>{0, 0, 32}));
    EXPECT_EQ(variant->m_vertexZ[1], -232);
}

} // namespace
