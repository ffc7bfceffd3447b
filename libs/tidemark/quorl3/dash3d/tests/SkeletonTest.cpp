#include "libs/tidemark/quorl3/dash3d/Skeleton.h"

#include "libs/tidemark/quorl3/dash3d/AnimBase.h"
#include "libs/tidemark/quorl3/dash3d/ModelLog.h"
#include "libs/tidemark/quorl3/dash3d/MultiCursorPacket.h"
#include "libs/tidemark/quorl3/dash3d/SkeletalAnim.h"
#include "tests/support/content/AnimWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

using zun::Matrix4x4;
using zun::tidemark::AnimBase;
using zun::tidemark::Bone;
using zun::tidemark::ByteCursor;
using zun::tidemark::SkeletalAnim;
using zun::tidemark::Skeleton;
using namespace zun::testcontent;

constexpr float TOLERANCE = 1e-4f;

// Column-vector product a b (b applies first), written out over the
// memory-order elements.
Matrix4x4 Product(const Matrix4x4& a, const Matrix4x4& b)
{
    Matrix4x4 product;
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += a.At(k * 4 + r) * b.At(c * 4 + k);
            }
            product.At(c * 4 + r) = sum;
        }
    }
    return product;
}

Matrix4x4 MatrixOf(const std::array<float, 16>& values)
{
    Matrix4x4 m;
    for (int i = 0; i < 16; ++i) {
        m.At(i) = values[i];
    }
    return m;
}

void ExpectMatrixNear(const Matrix4x4& actual, const Matrix4x4& expected, float tolerance = TOLERANCE)
{
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual.At(i), expected.At(i), tolerance) << "element " << i;
    }
}

void ExpectTriple(const Bone::Triple& actual, float x, float y, float z)
{
    EXPECT_NEAR(actual[0], x, TOLERANCE);
    EXPECT_NEAR(actual[1], y, TOLERANCE);
    EXPECT_NEAR(actual[2], z, TOLERANCE);
}

vmk::shared_ptr<AnimBase> DecodeBase(const AnimBaseDesc& desc)
{
    const Bytes bytes = WriteAnimBase(desc);
    ByteCursor cursor(bytes.data(), bytes.size());
    return vmk::make_shared<AnimBase>(1, cursor);
}

AnimBaseDesc BaseWithBones(std::vector<BoneDesc> bones, uint8_t poseCount = 1)
{
    AnimBaseDesc desc;
    desc.types = {0, 5};
    desc.labels = {{1, 2}, {3}};
    desc.skeleton = SkeletonDesc{poseCount, std::move(bones)};
    return desc;
}

SkeletalAnim DecodeAnim(const SkeletalAnimDesc& anim, const AnimBaseDesc& base)
{
    const Bytes animBytes = WriteSkeletalAnim(anim);
    const Bytes baseBytes = WriteAnimBase(base);
    SkeletalAnim decoded(7);
    EXPECT_TRUE(decoded.Decode(animBytes.data(), animBytes.size(), baseBytes.data(), baseBytes.size()))
        << decoded.GetRefusal();
    return decoded;
}

TEST(SkeletonTest, BaseValuesComeBackFromThePoseMatrix)
{
    struct Case {
        const char* name;
        std::array<double, 3> angles;
        std::array<double, 3> scale;
        std::array<double, 3> translation;
    };
    const Case cases[] = {
        {"pure rotation", {0.3, -0.7, 1.1}, {1, 1, 1}, {0, 0, 0}},
        // The angles come from the inverse, which a scale changes: only the
        // scale and the translation are read back here.
        {"scaled and moved", {0.3, -0.7, 1.1}, {2.5, 2.5, 2.5}, {5, -6, 7.5}},
        {"another turn", {-1.2, 2.9, -0.4}, {1, 1, 1}, {-100, 0, 3}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto pose = PoseMatrix(test.angles[0], test.angles[1], test.angles[2], test.scale, test.translation);
        const auto base = DecodeBase(BaseWithBones({{-1, {pose}}}));
        ASSERT_TRUE(base->IsValid()) << base->GetRefusal();
        ASSERT_TRUE(base->m_skeleton);
        Bone& bone = base->m_skeleton->GetBone(0);
        if (test.scale[0] == 1.0) {
            ExpectTriple(bone.GetBaseRotation(0), float(test.angles[0]), float(test.angles[1]),
                         float(test.angles[2]));
        }
        ExpectTriple(bone.GetBaseScale(0), float(test.scale[0]), float(test.scale[1]), float(test.scale[2]));
        ExpectTriple(bone.GetBaseTranslation(0), float(test.translation[0]), float(test.translation[1]),
                     float(test.translation[2]));
        // The quaternion construction turns the same way as the matrices.
        ExpectMatrixNear(Skeleton::RotationFromEuler(float(test.angles[0]), float(test.angles[1]),
                                                     float(test.angles[2])),
                         MatrixOf(PoseMatrix(test.angles[0], test.angles[1], test.angles[2])));
    }
}

TEST(SkeletonTest, AQuarterTurnAboutXKeepsItsRotationWithoutZ)
{
    const double half = std::numbers::pi / 2;
    for (const double x : {half, -half}) {
        const auto pose = PoseMatrix(x, 0.4, 0.25);
        const auto base = DecodeBase(BaseWithBones({{-1, {pose}}}));
        ASSERT_TRUE(base->m_skeleton);
        const Bone::Triple& rotation = base->m_skeleton->GetBone(0).GetBaseRotation(0);
        EXPECT_TRUE(std::isfinite(rotation[0]));
        EXPECT_NEAR(rotation[0], float(x), 1e-3f);
        EXPECT_EQ(rotation[2], 0.0f);
        // Another set of angles for the same turn.
        ExpectMatrixNear(Skeleton::RotationFromEuler(rotation[0], rotation[1], rotation[2]), MatrixOf(pose), 2e-3f);
    }
}

class SkeletonChainTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_poses = {PoseMatrix(0.2, 0.0, 0.0, {1, 1, 1}, {0, 10, 0}), PoseMatrix(0.0, 0.5, 0.1, {1, 1, 1}, {3, 0, 0}),
                   PoseMatrix(-0.3, 0.2, 0.0, {1, 1, 1}, {0, 0, 4})};
        m_base = BaseWithBones({{-1, {m_poses[0]}}, {0, {m_poses[1]}}, {1, {m_poses[2]}}});
        m_pBase = DecodeBase(m_base);
        ASSERT_TRUE(m_pBase->m_skeleton);
    }

    Skeleton& GetSkeleton() { return *m_pBase->m_skeleton; }

    std::vector<std::array<float, 16>> m_poses;
    AnimBaseDesc m_base;
    vmk::shared_ptr<AnimBase> m_pBase;
};

TEST_F(SkeletonChainTest, ModelPosesWorldAndSkinMatrices)
{
    Skeleton& skeleton = GetSkeleton();
    const Matrix4x4 p0 = MatrixOf(m_poses[0]);
    const Matrix4x4 p1 = MatrixOf(m_poses[1]);
    const Matrix4x4 p2 = MatrixOf(m_poses[2]);
    Bone& tip = skeleton.GetBone(2);
    EXPECT_TRUE(tip.m_modelPose[0].IsZero());
    const Matrix4x4 model = Product(p0, Product(p1, p2));
    ExpectMatrixNear(tip.GetModelPose(0), model);
    ExpectMatrixNear(skeleton.GetBone(1).m_modelPose[0], Product(p0, p1));
    ExpectMatrixNear(Product(tip.GetInverseModelPose(0), model), Matrix4x4::Identity());

    // An animation without entries leaves every bone at its base pose:
    // local = T S R of the pose, the root's world its local, every skin
    // the identity.
    const SkeletalAnim still = DecodeAnim(SkeletalAnimDesc{}, m_base);
    EXPECT_EQ(still.m_boneCurves.size(), 3u);
    EXPECT_EQ(still.m_transformCurves.size(), 2u);
    skeleton.ApplyAnim(still, 0);
    ExpectMatrixNear(skeleton.GetBone(0).GetLocal(), p0);
    ExpectMatrixNear(skeleton.GetBone(0).GetWorldMatrix(), p0);
    ExpectMatrixNear(tip.GetWorldMatrix(), model);
    for (int32_t b = 0; b < 3; ++b) {
        ExpectMatrixNear(skeleton.GetBone(b).GetSkinMatrix(0), Matrix4x4::Identity(), 2e-4f);
    }

    // Curves for the middle bone: a turn about z and a move along x.
    SkeletalAnimDesc anim;
    CurveDesc turn;
    turn.keys = {{0, 0.0f, 1, 0, 1, 0}, {10, 1.0f, 1, 0, 1, 0}};
    CurveDesc move;
    move.keys = {{0, 8.0f, 1, 0, 1, 0}};
    anim.entries = {{1, 1, 3, turn}, {1, 1, 13, move}};
    const SkeletalAnim moving = DecodeAnim(anim, m_base);
    skeleton.ApplyAnim(moving, 5);
    Matrix4x4 local = Skeleton::RotationFromEuler(0.0f, 0.5f, moving.m_boneCurves[1][2]->GetValue(5));
    local.At(12) = 8.0f;
    ExpectMatrixNear(skeleton.GetBone(1).GetLocal(), local);
    ExpectMatrixNear(tip.GetWorldMatrix(), Product(p0, Product(local, p2)));
    ExpectMatrixNear(tip.GetSkinMatrix(0), Product(tip.GetWorldMatrix(), tip.GetInverseModelPose(0)));
}

TEST_F(SkeletonChainTest, MasksChooseTheBonesToPose)
{
    Skeleton& skeleton = GetSkeleton();
    const SkeletalAnim still = DecodeAnim(SkeletalAnimDesc{}, m_base);
    const Matrix4x4 marker = Skeleton::RotationFromEuler(1.0f, 1.0f, 1.0f);
    const auto mark = [&] {
        for (int32_t b = 0; b < 3; ++b) {
            skeleton.GetBone(b).SetLocal(marker);
        }
    };
    const auto posed = [&](int32_t b) {
        return std::fabs(skeleton.GetBone(b).GetLocal().At(0) - marker.At(0)) > 1e-3f;
    };
    struct Case {
        std::vector<uint8_t> mask;
        uint8_t value;
        bool expected[3];
    };
    const Case cases[] = {
        {{0, 0, 0}, 1, {false, false, false}},
        {{1, 0, 1}, 1, {true, false, true}},
        {{2, 2}, 2, {true, true, false}},
        {{}, 9, {true, true, true}},
    };
    for (const Case& test : cases) {
        mark();
        skeleton.ApplyAnimMasked(still, 0, test.mask, test.value);
        for (int32_t b = 0; b < 3; ++b) {
            EXPECT_EQ(posed(b), test.expected[b]) << "bone " << b << ", mask of " << test.mask.size();
        }
    }
}

TEST(SkeletonTest, ASingularModelPoseIsItsOwnInverse)
{
    const auto flat = PoseMatrix(0.1, 0.2, 0.3, {1, 0, 1}, {1, 2, 3});
    const auto base = DecodeBase(BaseWithBones({{-1, {flat}}}));
    ASSERT_TRUE(base->m_skeleton);
    Bone& bone = base->m_skeleton->GetBone(0);
    ExpectMatrixNear(bone.GetInverseModelPose(0), MatrixOf(flat), 0.0f);
}

TEST(SkeletonTest, ZeroModelPosesAreComputedOnceAndKept)
{
    // Zero pose matrices make zero model poses (and singular ones, so zero
    // inverses). Those are results like any other: changing the pose
    // matrices afterwards must not show through, which it would if a zero
    // pose were taken for one not yet computed and walked again.
    const std::array<float, 16> zero{};
    const auto base = DecodeBase(BaseWithBones({{-1, {zero}}, {0, {zero}}, {1, {zero}}}));
    ASSERT_TRUE(base->m_skeleton);
    Skeleton& skeleton = *base->m_skeleton;
    Bone& tip = skeleton.GetBone(2);
    EXPECT_TRUE(tip.GetInverseModelPose(0).IsZero());
    for (int32_t b = 0; b < skeleton.GetBoneCount(); ++b) {
        skeleton.GetBone(b).m_poseMatrices[0] = Matrix4x4::Identity();
    }
    for (int32_t b = 0; b < skeleton.GetBoneCount(); ++b) {
        SCOPED_TRACE(b);
        EXPECT_TRUE(skeleton.GetBone(b).GetModelPose(0).IsZero());
    }
    EXPECT_TRUE(tip.GetInverseModelPose(0).IsZero());
}

int g_skeletonWarnings = 0;

TEST(SkeletonTest, BonesThatDoNotFormATreeLeaveNoSkeleton)
{
    struct Case {
        const char* name;
        std::vector<int16_t> parents;
        uint8_t poseCount;
    };
    const Case cases[] = {
        {"a parent past the list", {-1, 0, 3}, 1},
        {"its own parent", {-1, 1, 0}, 1},
        {"a cycle", {1, 2, 0}, 1},
        {"a cycle below a root", {-1, 2, 1}, 1},
        {"no pose", {-1, 0, 0}, 0},
    };
    const zun::WarningChannel::Sink previous =
        zun::tidemark::g_modelWarnings.SetSink([](const char*) { ++g_skeletonWarnings; });
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<BoneDesc> bones;
        for (const int16_t parent : test.parents) {
            BoneDesc bone;
        bone.parent = parent;
        bones.push_back(bone);
        }
        g_skeletonWarnings = 0;
        const auto base = DecodeBase(BaseWithBones(bones, test.poseCount));
        EXPECT_TRUE(base->IsValid()) << base->GetRefusal();
        EXPECT_FALSE(base->m_skeleton);
        EXPECT_EQ(base->m_count, 2);
        EXPECT_EQ(g_skeletonWarnings, 1);
    }
    zun::tidemark::g_modelWarnings.SetSink(previous);

    // Roots anywhere in the list are fine.
    const auto forest = DecodeBase(BaseWithBones({{1, {}, {}}, {-1, {}, {}}, {-7, {}, {}}, {2, {}, {}}}));
    ASSERT_TRUE(forest->m_skeleton);
    EXPECT_EQ(forest->m_skeleton->GetBone(0).m_parent.get(), &forest->m_skeleton->GetBone(1));
    EXPECT_FALSE(forest->m_skeleton->GetBone(2).m_parent);
}

TEST(SkeletonTest, BasesAndTheirTails)
{
    struct Case {
        const char* name;
        std::optional<Bytes> tail;
        bool valid;
        bool skeleton;
    };
    Bytes shortBones = {0, 3, 1}; // three bones of one pose, and nothing more
    Bytes oneBone = {0, 1, 1, 0xFF, 0xFF};
    oneBone.resize(oneBone.size() + Skeleton::POSE_SIZE - 1);
    const Case cases[] = {
        {"no tail", std::nullopt, true, false},
        {"a zero bone count", Bytes{0, 0}, true, false},
        {"a stray byte", Bytes{0}, false, false},
        {"bones past the data", shortBones, false, false},
        {"a bone one byte short", oneBone, false, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        AnimBaseDesc desc;
        desc.types = {0, 1, 2};
        desc.labels = {{}, {4, 5}, {255}};
        desc.tail = test.tail;
        const auto base = DecodeBase(desc);
        EXPECT_EQ(base->IsValid(), test.valid);
        EXPECT_EQ(bool(base->m_skeleton), test.skeleton);
        if (test.valid) {
            EXPECT_EQ(base->m_count, 3);
            EXPECT_EQ(base->m_labelCounts[1], 2);
            EXPECT_EQ(base->m_labels[2][0], 255);
            EXPECT_EQ(base->m_labelTable[1 * 256 + 1], 5);
            EXPECT_EQ(base->m_labelTable[1 * 256 + 2], 0);
            EXPECT_EQ(base->m_labelTable[2 * 256], 255);
            EXPECT_EQ(base->m_labelTable[2 * 256 + 255], 0);
            EXPECT_EQ(base->m_labelTable.size(), 3u * 256);
        }
    }
    const struct {
        const char* name;
        Bytes bytes;
    } cutCases[] = {
        {"a count of transforms the bytes cannot hold", {200, 1, 2}},
        {"labels the bytes cannot hold", {2, 0, 0, 1, 3, 7, 8}},
    };
    for (const auto& test : cutCases) {
        SCOPED_TRACE(test.name);
        ByteCursor cursor(test.bytes.data(), test.bytes.size());
        const AnimBase base(3, cursor);
        EXPECT_FALSE(base.IsValid());
        EXPECT_STREQ(base.GetRefusal(), "cut short");
    }
}

TEST(SkeletonTest, ALongChainOfBonesIsWalkedWithoutRecursion)
{
    // Parents are signed 16-bit: a chain is at most 32768 bones long.
    constexpr int32_t BONES = 32768;
    SkeletonDesc skeleton;
    skeleton.bones.resize(BONES);
    const auto step = PoseMatrix(0.0, 0.0, 0.0, {1, 1, 1}, {1, 0, 0});
    for (int32_t b = 0; b < BONES; ++b) {
        skeleton.bones[b].parent = int16_t(b - 1);
        skeleton.bones[b].poses = {step};
    }
    AnimBaseDesc desc;
    desc.skeleton = skeleton;
    const auto base = DecodeBase(desc);
    ASSERT_TRUE(base->m_skeleton);
    Bone& tip = base->m_skeleton->GetBone(BONES - 1);
    EXPECT_NEAR(tip.GetModelPose(0).At(12), 32768.0f, 1.0f);
    const SkeletalAnim still = DecodeAnim(SkeletalAnimDesc{}, desc);
    base->m_skeleton->ApplyAnim(still, 0);
    EXPECT_NEAR(tip.GetWorldMatrix().At(12), 32768.0f, 1.0f);
}

} // namespace
