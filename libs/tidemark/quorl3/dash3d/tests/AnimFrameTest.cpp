#include "libs/tidemark/quorl3/dash3d/AnimFrame.h"

#include "libs/tidemark/quorl3/dash3d/AnimFrameGroup.h"
#include "libs/tidemark/quorl3/dash3d/MultiCursorPacket.h"
#include "libs/tidemark/quorl3/dash3d/tests/LoaderTestSupport.h"
#include "libs/xr4/DataStatus.h"
#include "tests/support/content/AnimWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using zun::DataStatus;
using zun::tidemark::AnimBase;
using zun::tidemark::AnimFrame;
using zun::tidemark::AnimFrameGroup;
using zun::tidemark::ByteCursor;
using namespace zun::testcontent;

using Entry = std::array<int32_t, 4>;

// Transforms 0 and 2 are origins; then translate, rotate, scale and alpha.
AnimBaseDesc SixTransforms()
{
    AnimBaseDesc desc;
    desc.types = {0, 1, 0, 2, 3, 5};
    desc.labels = {{1}, {2, 3}, {4}, {5}, {6}, {7}};
    return desc;
}

vmk::shared_ptr<AnimBase> BaseOf(const AnimBaseDesc& desc)
{
    const Bytes bytes = WriteAnimBase(desc);
    ByteCursor cursor(bytes.data(), bytes.size());
    return vmk::make_shared<AnimBase>(10, cursor);
}

std::vector<Entry> EntriesOf(const AnimFrame& frame)
{
    std::vector<Entry> entries;
    for (int32_t i = 0; i < frame.m_count; ++i) {
        entries.push_back({frame.m_transforms[i], frame.m_argX[i], frame.m_argY[i], frame.m_argZ[i]});
    }
    return entries;
}

TEST(AnimFrameTest, FlagsArgumentsAndInsertedOrigins)
{
    struct Case {
        const char* name;
        Bytes flags;
        Bytes data;
        std::vector<Entry> entries;
        bool alpha = false;
    };
    const Case cases[] = {
        {"one-byte smart", {0, 1}, {0x41}, {{0, 0, 0, 0}, {1, 1, 0, 0}}},
        {"two-byte smarts", {0, 7}, {0x80, 0x00, 0xBF, 0xFF, 0xC0, 0x00}, {{0, 0, 0, 0}, {1, -16384, -1, 0}}},
        {"scale defaults", {0, 0, 0, 0, 2}, {0x3E}, {{2, 0, 0, 0}, {4, 128, -2, 128}}},
        {"the nearest origin", {0, 0, 0, 4}, {0x45}, {{2, 0, 0, 0}, {3, 0, 0, 5}}},
        {"an origin set by the frame", {0, 0, 1, 1}, {0x40, 0x40}, {{2, 0, 0, 0}, {3, 0, 0, 0}}},
        {"upper flag bits act alone", {0x08, 0xF0}, {}, {{0, 0, 0, 0}, {1, 0, 0, 0}}},
        {"alpha", {1, 0, 0, 0, 0, 1}, {0x40, 0x4A}, {{0, 0, 0, 0}, {2, 0, 0, 0}, {5, 10, 0, 0}}, true},
        {"no flags", {}, {}, {}},
        {"no transform acts", {0, 0, 0}, {}, {}},
    };
    const auto base = BaseOf(SixTransforms());
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Bytes file = {0, 10, uint8_t(test.flags.size())};
        file.insert(file.end(), test.flags.begin(), test.flags.end());
        file.insert(file.end(), test.data.begin(), test.data.end());
        const AnimFrame frame(file.data(), file.size(), base);
        ASSERT_TRUE(frame.IsValid()) << frame.GetRefusal();
        EXPECT_EQ(EntriesOf(frame), test.entries);
        EXPECT_EQ(frame.m_hasAlpha, test.alpha);
        EXPECT_EQ(frame.m_base.get(), base.get());
    }
    // The writer takes the short form wherever it fits.
    EXPECT_EQ(WriteAnimFrame(10, {{0}, {7, -16384, -1, 0}}), (Bytes{0, 10, 2, 0, 7, 0x80, 0x00, 0x3F, 0x40}));
}

TEST(AnimFrameTest, MalformedFrames)
{
    struct Case {
        const char* name;
        Bytes file;
    };
    const Case cases[] = {
        {"one byte", {0}},
        {"no flag count", {0, 10}},
        {"a byte after no flags", {0, 10, 0, 0}},
        {"flags cut short", {0, 10, 3, 1}},
        {"more flags than transforms", {0, 10, 7, 0, 0, 0, 0, 0, 0, 0}},
        {"an argument cut short", {0, 10, 2, 0, 1}},
        {"a two-byte argument cut short", {0, 10, 2, 0, 1, 0x80}},
        {"a byte after the data", {0, 10, 2, 0, 1, 0x41, 0x41}},
    };
    const auto base = BaseOf(SixTransforms());
    for (const Case& test : cases) {
        const AnimFrame frame(test.file.data(), test.file.size(), base);
        EXPECT_FALSE(frame.IsValid()) << test.name;
        EXPECT_EQ(frame.m_count, 0) << test.name;
    }
    const Bytes three = {0, 10, 0};
    EXPECT_TRUE(AnimFrame(three.data(), three.size(), base).IsValid());
}

class AnimFrameGroupTest : public zun::tidemark::test::LoaderTest {
protected:
    static constexpr int32_t FRAMES = 0;
    static constexpr int32_t BASES = 1;

    void SetUp() override
    {
        LoaderTest::SetUp();
        AnimBaseDesc other;
        other.types = {5, 1};
        other.labels = {{9}, {8}};
        m_frames.AddFile(5, 0, WriteAnimFrame(10, {{0}, {1, 3}}));
        m_frames.AddFile(5, 1, WriteAnimFrame(10, {{0}, {0}, {0}, {2, 0, 4}}));
        m_frames.AddFile(5, 3, WriteAnimFrame(11, {{1, 6}}));
        // Group 6 names a base that does not exist; group 7 has a frame with
        // a byte too many; group 8 has its bases in group 0.
        m_frames.AddFile(6, 0, WriteAnimFrame(12, {}));
        Bytes longer = WriteAnimFrame(10, {});
        longer.push_back(0);
        m_frames.AddFile(7, 0, WriteAnimFrame(10, {}));
        m_frames.AddFile(7, 1, longer);
        m_frames.AddFile(8, 0, WriteAnimFrame(3, {{1, 1}}));
        m_bases.AddFile(10, 0, WriteAnimBase(SixTransforms()));
        m_bases.AddFile(11, 0, WriteAnimBase(other));
        m_bases.AddFile(0, 3, WriteAnimBase(other));
        OpenArchives({{FRAMES, &m_frames}, {BASES, &m_bases}});
    }

    vmk::shared_ptr<AnimFrameGroup> Load(int32_t group, const DataStatus*& status, int32_t flags = 0)
    {
        return AnimFrameGroup::Load(Archive(FRAMES), Archive(BASES), group, flags, status);
    }

    ArchiveBuilder m_frames;
    ArchiveBuilder m_bases;
};

TEST_F(AnimFrameGroupTest, AllFilesAreAskedForAtOnceAndEachBaseIsDecodedOnce)
{
    m_loader.SetImmediate(false);
    const DataStatus* pStatus = nullptr;
    EXPECT_FALSE(Load(5, pStatus));
    EXPECT_EQ(pStatus, DataStatus::NOTLOADED);
    m_loader.Update(); // the frames
    EXPECT_FALSE(Load(5, pStatus));
    EXPECT_EQ(pStatus, DataStatus::NOTLOADED);
    m_loader.Update(); // both bases at once
    const vmk::shared_ptr<AnimFrameGroup> group = Load(5, pStatus);
    ASSERT_TRUE(group);
    EXPECT_EQ(pStatus, DataStatus::READY);
    EXPECT_EQ(group->m_id, 5);
    ASSERT_EQ(group->m_frames.size(), 4u);
    EXPECT_EQ(EntriesOf(group->m_frames[0]), (std::vector<Entry>{{0, 0, 0, 0}, {1, 3, 0, 0}}));
    EXPECT_EQ(EntriesOf(group->m_frames[1]), (std::vector<Entry>{{2, 0, 0, 0}, {3, 0, 4, 0}}));
    EXPECT_EQ(group->m_frames[0].m_base.get(), group->m_frames[1].m_base.get());
    EXPECT_EQ(group->m_frames[0].m_base->m_id, 10);
    EXPECT_EQ(group->m_frames[3].m_base->m_id, 11);
    EXPECT_EQ(group->m_frames[2].m_count, 0);
    EXPECT_FALSE(group->m_frames[2].m_base);
    EXPECT_TRUE(group->HasAlphaTransform(3));
    EXPECT_FALSE(group->HasAlphaTransform(0));
    EXPECT_FALSE(group->HasAlphaTransform(2));
    EXPECT_FALSE(group->HasAlphaTransform(4));
    EXPECT_FALSE(group->HasAlphaTransform(-1));
    EXPECT_EQ(Warnings(), 0);
}

TEST_F(AnimFrameGroupTest, MissingAndMalformedGroupsFailForGood)
{
    const DataStatus* pStatus = nullptr;
    EXPECT_FALSE(Load(6, pStatus));
    EXPECT_EQ(pStatus, DataStatus::MISSING) << "a base that does not exist";
    EXPECT_FALSE(Load(40, pStatus));
    EXPECT_EQ(pStatus, DataStatus::MISSING) << "a group that does not exist";
    EXPECT_FALSE(Load(8, pStatus));
    EXPECT_EQ(pStatus, DataStatus::MISSING) << "base 3 is not a group";
    EXPECT_EQ(Warnings(), 0);

    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(Load(7, pStatus));
        EXPECT_EQ(pStatus, DataStatus::MISSING);
    }
    EXPECT_EQ(Warnings(), 1);
}

TEST_F(AnimFrameGroupTest, BasesAsFilesOfGroupZero)
{
    const DataStatus* pStatus = nullptr;
    const auto group = Load(8, pStatus, AnimFrameGroup::BASE_IS_FILE);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->m_frames[0].m_base->m_id, 3);
    EXPECT_EQ(EntriesOf(group->m_frames[0]), (std::vector<Entry>{{0, 1, 0, 0}}));
    EXPECT_TRUE(group->HasAlphaTransform(0));
}

} // namespace
