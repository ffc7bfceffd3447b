#include "libs/tidemark/quorl3/dash3d/SkeletalAnim.h"

#include "libs/tidemark/quorl3/dash3d/tests/LoaderTestSupport.h"
#include "libs/xr4/DataStatus.h"
#include "tests/support/content/AnimWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zun::DataStatus;
using zun::tidemark::SkeletalAnim;
using namespace zun::testcontent;

// Three transforms (origin, translate, alpha) and five bones of two poses.
AnimBaseDesc BaseDesc(bool skeleton = true)
{
    AnimBaseDesc desc;
    desc.types = {0, 1, 5};
    desc.labels = {{1}, {2}, {3, 4}};
    if (skeleton) {
        SkeletonDesc bones;
        bones.poseCount = 2;
        for (int16_t b = 0; b < 5; ++b) {
            bones.bones.push_back(BoneDesc(int16_t(b - 1)));
        }
        desc.skeleton = bones;
    }
    return desc;
}

CurveDesc Constant(float value)
{
    CurveDesc curve;
    curve.keys = {{0, value, 1, 0, 1, 0}};
    return curve;
}

class SkeletalAnimDecodeTest : public zun::tidemark::test::LoaderTest {
protected:
    bool Decode(SkeletalAnim& anim, const SkeletalAnimDesc& desc, const AnimBaseDesc& base = BaseDesc())
    {
        const Bytes animBytes = WriteSkeletalAnim(desc);
        const Bytes baseBytes = WriteAnimBase(base);
        return anim.Decode(animBytes.data(), animBytes.size(), baseBytes.data(), baseBytes.size());
    }
};

TEST_F(SkeletalAnimDecodeTest, EntriesFillTheSlotsOfTheirChannels)
{
    SkeletalAnimDesc desc;
    desc.startFrame = 3;
    desc.endFrame = 40;
    desc.poseIndex = 1;
    SkeletalAnim empty(1);
    ASSERT_TRUE(Decode(empty, desc)) << empty.GetRefusal();
    EXPECT_EQ(empty.GetLength(), 37);
    EXPECT_EQ(empty.GetPoseIndex(), 1);
    ASSERT_EQ(empty.m_boneCurves.size(), 5u);
    ASSERT_EQ(empty.m_transformCurves.size(), 3u);
    for (const auto& slots : empty.m_boneCurves) {
        EXPECT_TRUE(slots.empty());
    }
    EXPECT_FALSE(empty.HasAlphaTransform());

    desc.entries = {{1, 3, 1, Constant(1.0f)}, {1, 3, 4, Constant(4.0f)}, {4, 2, 16, Constant(0.5f)},
                    {3, 1, 15, Constant(6.0f)}, {1, 4, 12, Constant(12.0f)}};
    SkeletalAnim anim(2);
    ASSERT_TRUE(Decode(anim, desc)) << anim.GetRefusal();
    const auto& bone3 = anim.m_boneCurves[3];
    ASSERT_EQ(bone3.size(), 9u);
    for (uint32_t slot = 0; slot < 9; ++slot) {
        EXPECT_EQ(bool(bone3[slot]), slot == 0 || slot == 3) << slot;
    }
    EXPECT_EQ(bone3[3]->GetValue(0), 4.0f);
    EXPECT_EQ(anim.m_boneCurves[4][2]->GetValue(0), 12.0f);
    ASSERT_EQ(anim.m_transformCurves[2].size(), 1u);
    EXPECT_EQ(anim.m_transformCurves[2][0]->GetValue(7), 0.5f);
    ASSERT_EQ(anim.m_transformCurves[1].size(), 6u);
    EXPECT_EQ(anim.m_transformCurves[1][5]->GetValue(0), 6.0f);
    EXPECT_TRUE(anim.HasAlphaTransform());
    EXPECT_EQ(anim.GetBase()->m_count, 3);
    EXPECT_EQ(Warnings(), 0);
}

TEST_F(SkeletalAnimDecodeTest, EntriesThatDoNotFitTheBaseAreSkipped)
{
    struct Case {
        const char* name;
        SkeletalEntryDesc entry;
        bool skeleton = true;
    };
    const Case cases[] = {
        {"type 0", {0, 0, 1, Constant(1)}},
        {"type 6", {6, 0, 1, Constant(1)}},
        {"a bone index below 0", {1, -1, 1, Constant(1)}},
        {"a bone index past the bones", {1, 5, 1, Constant(1)}},
        {"a transform index past the transforms", {2, 3, 1, Constant(1)}},
        {"a large index", {2, 16000, 1, Constant(1)}},
        {"channel 0", {1, 0, 0, Constant(1)}},
        {"channel 17", {1, 0, 17, Constant(1)}},
        {"a channel past its type's slots", {4, 2, 11, Constant(1)}},
        {"a slot past the first curve's", {3, 2, 12, Constant(1)}},
        {"bone curves without a skeleton", {1, 0, 1, Constant(1)}, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        SkeletalAnimDesc desc;
        // The alpha curve of transform 2 comes first (one slot); the entry
        // under test follows; a good curve after it must still be read.
        desc.entries = {{4, 2, 16, Constant(0.25f)}, test.entry, {2, 1, 2, Constant(9.0f)}};
        const int warnings = Warnings();
        SkeletalAnim anim(3);
        ASSERT_TRUE(Decode(anim, desc, BaseDesc(test.skeleton))) << anim.GetRefusal();
        EXPECT_EQ(Warnings(), warnings + 1);
        ASSERT_EQ(anim.m_transformCurves[2].size(), 1u);
        EXPECT_EQ(anim.m_transformCurves[2][0]->GetValue(0), 0.25f);
        ASSERT_EQ(anim.m_transformCurves[1].size(), 3u);
        EXPECT_EQ(anim.m_transformCurves[1][1]->GetValue(0), 9.0f);
        for (const auto& slots : anim.m_boneCurves) {
            EXPECT_TRUE(slots.empty());
        }
        EXPECT_EQ(anim.m_boneCurves.size(), test.skeleton ? 5u : 0u);
    }
}

TEST_F(SkeletalAnimDecodeTest, MalformedAnimationsAreRefused)
{
    CurveDesc backwards;
    backwards.keys = {{5, 0, 1, 0, 1, 0}, {4, 0, 1, 0, 1, 0}};
    CurveDesc wide;
    wide.keys = {{-32768, 0, 1, 0, 1, 0}, {32767, 1, 1, 0, 1, 0}};
    struct Case {
        const char* name;
        SkeletalAnimDesc desc;
        AnimBaseDesc base = BaseDesc();
    };
    std::vector<Case> cases;
    SkeletalAnimDesc pose;
    pose.poseIndex = 2;
    cases.push_back({"a pose the skeleton does not have", pose});
    SkeletalAnimDesc order;
    order.entries = {{1, 0, 1, backwards}};
    cases.push_back({"keys out of order", order});
    // Sixteen curves of 65,536 frames fill the budget; one more is too many.
    SkeletalAnimDesc many;
    for (int i = 0; i < 17; ++i) {
        many.entries.push_back({1, 0, uint8_t(1 + i % 9), wide});
    }
    cases.push_back({"more samples than an animation may tabulate", many});
    AnimBaseDesc brokenBase = BaseDesc();
    brokenBase.tail = Bytes{7};
    cases.push_back({"a malformed base", SkeletalAnimDesc{}, brokenBase});
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        SkeletalAnim anim(4);
        EXPECT_FALSE(Decode(anim, test.desc, test.base));
        EXPECT_NE(anim.GetRefusal(), nullptr);
    }
    many.entries.pop_back();
    SkeletalAnim full(5);
    EXPECT_TRUE(Decode(full, many)) << full.GetRefusal();

    // Cut anywhere, the file is refused.
    SkeletalAnimDesc desc;
    desc.entries = {{1, 0, 1, Constant(1)}, {4, 2, 16, Constant(2)}};
    const Bytes whole = WriteSkeletalAnim(desc);
    const Bytes base = WriteAnimBase(BaseDesc());
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        SkeletalAnim anim(6);
        EXPECT_FALSE(anim.Decode(whole.data(), cut, base.data(), base.size())) << cut;
    }
}

class SkeletalAnimLoadTest : public zun::tidemark::test::LoaderTest {
protected:
    static constexpr int32_t ANIMS = 3;
    static constexpr int32_t BASES = 4;

    void SetUp() override
    {
        LoaderTest::SetUp();
        SkeletalAnimDesc good;
        good.baseId = 20;
        good.entries = {{4, 2, 16, Constant(1)}};
        m_anims.AddFile(1, 2, WriteSkeletalAnim(good));
        SkeletalAnimDesc absentBase = good;
        absentBase.baseId = 21;
        m_anims.AddFile(1, 3, WriteSkeletalAnim(absentBase));
        SkeletalAnimDesc broken = good;
        broken.poseIndex = 9;
        m_anims.AddFile(1, 4, WriteSkeletalAnim(broken));
        m_bases.AddFile(20, 0, WriteAnimBase(BaseDesc()));
        m_bases.AddFile(0, 20, WriteAnimBase(BaseDesc(false)));
        OpenArchives({{ANIMS, &m_anims}, {BASES, &m_bases}});
    }

    vmk::shared_ptr<SkeletalAnim> Load(uint32_t file, const DataStatus*& status, bool baseIsFile = false)
    {
        return SkeletalAnim::Load(Archive(ANIMS), Archive(BASES), (1u << 16) | file, baseIsFile, status);
    }

    ArchiveBuilder m_anims;
    ArchiveBuilder m_bases;
};

TEST_F(SkeletalAnimLoadTest, NotLoadedUntilBothFilesAreHere)
{
    m_loader.SetImmediate(false);
    const DataStatus* pStatus = nullptr;
    EXPECT_FALSE(Load(2, pStatus));
    EXPECT_EQ(pStatus, DataStatus::NOTLOADED);
    m_loader.Update();
    EXPECT_FALSE(Load(2, pStatus));
    EXPECT_EQ(pStatus, DataStatus::NOTLOADED) << "the base is not here yet";
    m_loader.Update();
    const auto anim = Load(2, pStatus);
    ASSERT_TRUE(anim);
    EXPECT_EQ(pStatus, DataStatus::READY);
    EXPECT_EQ(anim->m_id, 0x10002u);
    EXPECT_EQ(anim->GetBase()->m_id, 20);
    EXPECT_EQ(anim->m_boneCurves.size(), 5u);

    m_loader.SetImmediate(true);
    const auto fromFile = Load(2, pStatus, true);
    ASSERT_TRUE(fromFile);
    EXPECT_EQ(fromFile->m_boneCurves.size(), 0u) << "group 0, file 20: the base without a skeleton";
}

TEST_F(SkeletalAnimLoadTest, MissingAndRefusedAnimations)
{
    const DataStatus* pStatus = nullptr;
    EXPECT_FALSE(Load(9, pStatus));
    EXPECT_EQ(pStatus, DataStatus::MISSING);
    EXPECT_FALSE(Load(3, pStatus));
    EXPECT_EQ(pStatus, DataStatus::MISSING) << "its base does not exist";
    EXPECT_EQ(Warnings(), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(Load(4, pStatus));
        EXPECT_EQ(pStatus, DataStatus::MISSING);
    }
    EXPECT_EQ(Warnings(), 1);
}

} // namespace
