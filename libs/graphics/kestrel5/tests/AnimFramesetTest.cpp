// Framesets through the client's resource provider from the in-memory
// loader: file lists with gaps, held-back deliveries (every file asked for
// at once, each base fetched and decoded once), and refusals that answer
// MISSING for good with one warning.

#include "libs/graphics/kestrel5/AnimBase.h"
#include "libs/graphics/kestrel5/AnimFrameset.h"
#include "libs/graphics/kestrel5/AnimationFrameKS5.h"
#include "libs/graphics/kestrel7/animation/tests/AnimationArchiveFixture.h"
#include "tests/support/content/EngineAnimWriter.h"

#include <gtest/gtest.h>

namespace {

using zun::DataStatus;
using zun::graphics::AnimFrameset;
using zun::testcontent::Bytes;
using zun::testcontent::Ks5BaseDesc;
using zun::testcontent::Ks5FrameDesc;
using zun::testcontent::WriteKs5Base;
using zun::testcontent::WriteKs5Frame;

Bytes FrameOf(uint16_t baseId, uint8_t alphaValue)
{
    Ks5FrameDesc desc;
    desc.baseId = baseId;
    desc.flags = {0, 1};
    desc.values = {alphaValue};
    return WriteKs5Frame(desc);
}

class AnimFramesetTest : public zun::graphics::testing_animation::AnimationArchiveFixture {
protected:
    void SetUp() override
    {
        AnimationArchiveFixture::SetUp();
        Ks5BaseDesc alpha;
        alpha.kinds = {4, 5};
        m_bases.AddFile(10, 0, WriteKs5Base(alpha));
        m_bases.AddFile(11, 0, WriteKs5Base(alpha));
        Ks5BaseDesc refused;
        refused.kinds = {11};
        m_bases.AddFile(12, 0, WriteKs5Base(refused));
        // Group 5: files 0, 2 and 5; group 6: five files.
        m_frames.AddFile(5, 0, FrameOf(10, 1));
        m_frames.AddFile(5, 2, FrameOf(10, 2));
        m_frames.AddFile(5, 5, FrameOf(11, 3));
        for (int32_t f = 0; f < 5; ++f) {
            m_frames.AddFile(6, f, FrameOf(10, uint8_t(f)));
        }
        // Refused groups.
        m_frames.AddFile(7, 0, FrameOf(10, 1));
        m_frames.AddFile(7, 1, Bytes{});
        m_frames.AddFile(8, 0, FrameOf(99, 1));
        Bytes trailing = FrameOf(10, 1);
        trailing.push_back(0x40);
        m_frames.AddFile(9, 0, trailing);
        m_frames.AddFile(13, 0, FrameOf(12, 1));
        m_frames.AddFile(14, 0, Bytes{2, 0});
    }

    vmk::shared_ptr<AnimFrameset> Make(uint32_t id)
    {
        return AnimFrameset::Create(id, &m_provider, &m_baseArchive, &m_frameArchive);
    }

    // Loads with a loader tick between attempts, a bounded number of times.
    const DataStatus* LoadWithin(AnimFrameset& frameset, int attempts)
    {
        const DataStatus* status = DataStatus::NOTLOADED;
        for (int i = 0; i < attempts && status == DataStatus::NOTLOADED; ++i) {
            status = frameset.Load();
            m_loader.Update();
        }
        return status;
    }
};

TEST_F(AnimFramesetTest, FileIdsWithGapsLeaveNullFramesAndShareBases)
{
    Open();
    const auto frameset = Make(5);
    ASSERT_EQ(LoadWithin(*frameset, 6), DataStatus::READY);
    ASSERT_EQ(frameset->GetFrames().size(), 6u);
    EXPECT_EQ(frameset->GetMaxFrame(), 5u);
    for (const uint32_t absent : {1u, 3u, 4u, 6u, 1000u}) {
        EXPECT_EQ(frameset->GetFrame(absent), nullptr) << absent;
    }
    ASSERT_NE(frameset->GetFrame(0), nullptr);
    ASSERT_NE(frameset->GetFrame(5), nullptr);
    EXPECT_EQ(frameset->GetFrame(2)->GetTransforms()[0].value[0], 2.0f);
    // One fetch and one decode for the base two frames name.
    EXPECT_EQ(frameset->GetFrame(0)->GetBase().get(), frameset->GetFrame(2)->GetBase().get());
    EXPECT_NE(frameset->GetFrame(0)->GetBase().get(), frameset->GetFrame(5)->GetBase().get());
    EXPECT_EQ(m_provider.Count(m_provider.fetches, BASES, 10), 1);
    EXPECT_TRUE(Warnings().empty());

    // Loaded: READY at once, asking for nothing.
    const uint64_t requests = m_provider.requests.size();
    EXPECT_EQ(frameset->Load(), DataStatus::READY);
    EXPECT_EQ(m_provider.requests.size(), requests);
}

TEST_F(AnimFramesetTest, HeldBackFilesAreAllAskedForOnEveryStep)
{
    Open();
    m_loader.SetImmediate(false);
    const auto frameset = Make(6);
    EXPECT_EQ(frameset->Load(), DataStatus::NOTLOADED);
    EXPECT_EQ(m_provider.Count(m_provider.requests, FRAMES, 6), 5);
    EXPECT_EQ(frameset->Load(), DataStatus::NOTLOADED);
    EXPECT_EQ(m_provider.Count(m_provider.requests, FRAMES, 6), 10);
    m_loader.Update(); // the frames' group
    EXPECT_EQ(frameset->Load(), DataStatus::NOTLOADED) << "the base is on its way";
    EXPECT_EQ(m_provider.Count(m_provider.requests, BASES, 10), 5);
    m_loader.Update(); // the base
    ASSERT_EQ(frameset->Load(), DataStatus::READY);
    ASSERT_EQ(frameset->GetFrames().size(), 5u);
    for (uint32_t f = 0; f < 5; ++f) {
        ASSERT_NE(frameset->GetFrame(f), nullptr);
        EXPECT_EQ(frameset->GetFrame(f)->GetTransforms()[0].value[0], float(f));
    }
    EXPECT_EQ(m_provider.Count(m_provider.fetches, BASES, 10), 1);
}

TEST_F(AnimFramesetTest, AGroupWithoutFilesLoadsEmpty)
{
    Open();
    const auto frameset = Make(40);
    ASSERT_EQ(LoadWithin(*frameset, 3), DataStatus::READY);
    EXPECT_EQ(frameset->GetFrames().size(), 1u);
    EXPECT_EQ(frameset->GetFrame(0), nullptr);
}

TEST_F(AnimFramesetTest, RefusedFramesetsAnswerMissingForGood)
{
    Open();
    const struct {
        const char* what;
        uint32_t id;
    } cases[] = {
        {"an empty frame file", 7}, {"a base that does not exist", 8}, {"a byte after a frame's values", 9},
        {"a refused base", 13},     {"a frame file cut short", 14},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const uint64_t warnings = Warnings().size();
        const auto frameset = Make(test.id);
        EXPECT_EQ(LoadWithin(*frameset, 6), DataStatus::MISSING);
        EXPECT_GT(Warnings().size(), warnings);
        const uint64_t after = Warnings().size();
        const uint64_t requests = m_provider.requests.size();
        EXPECT_EQ(frameset->Load(), DataStatus::MISSING);
        EXPECT_EQ(Warnings().size(), after);
        EXPECT_EQ(m_provider.requests.size(), requests);
        EXPECT_TRUE(frameset->GetFrames().empty());
    }
}

TEST_F(AnimFramesetTest, AnIndexThatCannotBeHadEndsTheWait)
{
    Open();
    const auto frameset = Make(5);
    m_provider.indexAnswer = DataStatus::NOTLOADED;
    EXPECT_EQ(frameset->Load(), DataStatus::NOTLOADED);
    m_provider.indexAnswer = DataStatus::MISSING;
    EXPECT_EQ(frameset->Load(), DataStatus::MISSING);
    EXPECT_EQ(Warnings().size(), 1u);
    m_provider.indexAnswer = nullptr;
    EXPECT_EQ(frameset->Load(), DataStatus::MISSING);
}

} // namespace
