// Kestrel5 bases from files written by the test writer: kinds, labels,
// joints ordered parents first (the exchange sort's order where it already
// is one), ORIGIN joints and label joints, world bind matrices, and the
// refusal of every file the tables could not hold.

#include "libs/graphics/kestrel5/AnimBase.h"
#include "libs/graphics/kestrel5/AnimTransform.h"
#include "tests/support/content/EngineAnimWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zun::CheckedPacket;
using zun::graphics::AnimBase;
using zun::graphics::AnimTransform;
using zun::graphics::BindPoseJoint;
using zun::graphics::Z_FLIP_MATRIX;
using zun::testcontent::Bytes;
using zun::testcontent::IdentityRows;
using zun::testcontent::Ks5BaseDesc;
using zun::testcontent::Ks5JointDesc;
using zun::testcontent::WriteKs5Base;

constexpr uint8_t ORIGIN = 0;
constexpr uint8_t TRANSLATE = 1;
constexpr uint8_t ROTATE = 2;

vmk::shared_ptr<AnimBase> Decode(const Bytes& bytes)
{
    CheckedPacket packet(bytes.data(), bytes.size());
    return AnimBase::Create(7, packet);
}

// Joints with the given stored parents; joint i's bind matrix moves by i
// along x, so that a test can tell where each one went.
Ks5BaseDesc WithParents(const std::vector<int16_t>& parents, uint8_t bindPoses = 1)
{
    Ks5BaseDesc desc;
    desc.bindPoseCount = bindPoses;
    for (uint64_t i = 0; i < parents.size(); ++i) {
        Ks5JointDesc joint;
        joint.parent = parents[i];
        for (uint8_t b = 0; b < bindPoses; ++b) {
            joint.matrices.push_back(IdentityRows(float(i), float(b), 0.0f));
        }
        desc.joints.push_back(joint);
    }
    // One ORIGIN and one TRANSLATE per joint, each ORIGIN naming its joint.
    for (uint64_t i = 0; i < parents.size(); ++i) {
        desc.kinds.push_back(ORIGIN);
        desc.kinds.push_back(TRANSLATE);
        desc.originJoints.push_back(int16_t(i));
    }
    return desc;
}

std::vector<int32_t> StoredOrder(const AnimBase& base)
{
    std::vector<int32_t> order;
    for (const BindPoseJoint& joint : base.GetBindPose(0)) {
        order.push_back(int32_t(joint.bindMatrix.m[3][0]));
    }
    return order;
}

std::vector<int32_t> Parents(const AnimBase& base, uint32_t bindID = 0)
{
    std::vector<int32_t> parents;
    for (const BindPoseJoint& joint : base.GetBindPose(bindID)) {
        parents.push_back(joint.parentIndex);
    }
    return parents;
}

TEST(AnimBase, JointsAreOrderedParentsFirst)
{
    const struct {
        const char* what;
        std::vector<int16_t> stored;
        std::vector<int32_t> order;
        std::vector<int32_t> parents;
    } cases[] = {
        {"a chain keeps its order", {-1, 0, 1}, {0, 1, 2}, {-1, 0, 1}},
        {"the exchange sort's order", {-1, 2, 0}, {0, 2, 1}, {-1, 0, 1}},
        {"ascending parents that are not parents first", {-1, 3, 1, 0}, {0, 3, 1, 2}, {-1, 0, 1, 2}},
        {"a second root hangs from joint 0", {-1, 0, -1}, {0, 2, 1}, {-1, 0, 0}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const auto base = Decode(WriteKs5Base(WithParents(test.stored, 2)));
        ASSERT_TRUE(base->IsLoaded()) << base->GetRefusal();
        EXPECT_EQ(StoredOrder(*base), test.order);
        for (uint32_t b = 0; b < 2; ++b) {
            EXPECT_EQ(Parents(*base, b), test.parents);
            EXPECT_EQ(base->GetBindPose(b)[1].bindMatrix.m[3][1], float(b)) << "poses keep their own records";
        }
        // ORIGIN joint k named stored joint k: it follows its joint.
        for (uint32_t k = 0; k < test.order.size(); ++k) {
            EXPECT_EQ(int32_t(base->GetBindPose(0)[uint32_t(base->GetOriginJoints()[k])].bindMatrix.m[3][0]),
                      int32_t(k));
            EXPECT_EQ(base->GetOriginJoint(int32_t(k), 1), &base->GetBindPose(1)[uint32_t(base->GetOriginJoints()[k])]);
        }
        // Parents linked and world matrices computed: a root is its bind
        // matrix through the z flip, a child its bind times its parent's.
        const vmk::vector<BindPoseJoint>& pose = base->GetBindPose(0);
        EXPECT_EQ(pose[0].m_pParent, nullptr);
        EXPECT_EQ(pose[0].worldBindMatrix.m[2][2], Z_FLIP_MATRIX.m[2][2]);
        for (uint32_t j = 1; j < pose.size(); ++j) {
            ASSERT_EQ(pose[j].m_pParent, &pose[uint32_t(pose[j].parentIndex)]);
            EXPECT_EQ(pose[j].worldBindMatrix.m[3][0],
                      pose[j].bindMatrix.m[3][0] + pose[j].m_pParent->worldBindMatrix.m[3][0]);
        }
    }
}

TEST(AnimBase, KindsLabelsAndLabelJoints)
{
    // Transforms: ORIGIN, TRANSLATE {1, 2}, ORIGIN, ROTATE {2, 3}, a
    // kind 6 and a kind 4. Joint 0 is named by the first ORIGIN, joint 1
    // by the second; joint 2 by none, so it takes transform 1's labels.
    Ks5BaseDesc desc = WithParents({-1, 0, 1});
    desc.kinds = {ORIGIN, TRANSLATE, ORIGIN, ROTATE, 6, 4};
    desc.labels = {{}, {1, 2}, {}, {200, 3}, {}, {}};
    desc.originJoints = {0, 1};
    const auto base = Decode(WriteKs5Base(desc));
    ASSERT_TRUE(base->IsLoaded()) << base->GetRefusal();
    EXPECT_EQ(base->GetTransformCount(), 6u);
    EXPECT_EQ(base->GetTransformType(4), AnimTransform::ROTATE);
    EXPECT_EQ(base->GetTransformType(5), AnimTransform::NONE);
    EXPECT_EQ(base->GetTransformType(5)->value, 99);
    EXPECT_EQ(base->GetLabels(3), (vmk::vector<uint16_t>{200, 3}));
    EXPECT_EQ(base->GetMaxLabel(), 200u);
    EXPECT_EQ(base->GetJointOriginTransforms(), (vmk::vector<int32_t>{0, 2, 0}));
    ASSERT_EQ(base->GetLabelJoints().size(), 201u);
    // Label 2 is listed for joints 0 (through joint 2), 1 and 2: the last
    // joint wins.
    EXPECT_EQ(base->GetLabelJoints()[1], 2);
    EXPECT_EQ(base->GetLabelJoints()[2], 2);
    EXPECT_EQ(base->GetLabelJoints()[3], 1);
    EXPECT_EQ(base->GetLabelJoints()[200], 1);
    EXPECT_EQ(base->GetLabelJoints()[100], 0);
}

TEST(AnimBase, EmptyBasesAndBasesWithoutBindPoses)
{
    const auto empty = Decode(WriteKs5Base(Ks5BaseDesc{}));
    ASSERT_TRUE(empty->IsLoaded()) << empty->GetRefusal();
    EXPECT_EQ(empty->GetTransformCount(), 0u);
    EXPECT_EQ(empty->GetMaxLabel(), 0u);
    EXPECT_EQ(empty->GetLabelJoints(), (vmk::vector<int32_t>{0}));

    // No bind poses: the parents are read and nothing is reordered; the
    // ORIGIN joints keep their stored values.
    Ks5BaseDesc desc = WithParents({-1, 1, 0}, 0);
    desc.originJoints = {2, 0, 1};
    Bytes bytes = WriteKs5Base(desc);
    bytes.push_back(0x77); // bytes after the ORIGIN joints are ignored
    const auto base = Decode(bytes);
    ASSERT_TRUE(base->IsLoaded()) << base->GetRefusal();
    EXPECT_EQ(base->GetJointCount(), 3);
    EXPECT_EQ(base->GetBindPoseCount(), 0u);
    EXPECT_EQ(base->GetOriginJoints(), (vmk::vector<int32_t>{2, 0, 1}));
    EXPECT_EQ(base->GetJointOriginTransforms(), (vmk::vector<int32_t>{2, 4, 0}));
    EXPECT_EQ(base->GetOriginJoint(0, 0), nullptr);
}

TEST(AnimBase, FilesTheTablesCannotHoldAreRefused)
{
    const auto with = [](auto change) {
        Ks5BaseDesc desc = WithParents({-1, 0, 1});
        change(desc);
        return WriteKs5Base(desc);
    };
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"a kind id of 11", with([](Ks5BaseDesc& s) { s.kinds[1] = 11; })},
        {"a parent past the joints", with([](Ks5BaseDesc& s) { s.joints[2].parent = 3; })},
        {"a parent below -1", with([](Ks5BaseDesc& s) { s.joints[1].parent = -2; })},
        {"a joint its own parent", with([](Ks5BaseDesc& s) { s.joints[1].parent = 1; })},
        {"parents in a cycle", with([](Ks5BaseDesc& s) {
             s.joints[1].parent = 2;
             s.joints[2].parent = 1;
         })},
        {"no root", with([](Ks5BaseDesc& s) { s.joints[0].parent = 2; })},
        {"an ORIGIN joint past the joints", with([](Ks5BaseDesc& s) { s.originJoints[1] = 3; })},
        {"fewer ORIGIN joints than ORIGIN transforms", with([](Ks5BaseDesc& s) { s.originJoints.pop_back(); })},
        {"an ORIGIN transform last", with([](Ks5BaseDesc& s) { s.kinds.back() = ORIGIN; })},
        {"a negative joint count", with([](Ks5BaseDesc& s) { s.jointCountField = -1; })},
        {"more joints than bytes", with([](Ks5BaseDesc& s) { s.jointCountField = 400; })},
        {"too many joints to order", with([](Ks5BaseDesc& s) { s.jointCountField = AnimBase::MAX_JOINTS + 1; })},
        {"an empty file", Bytes{}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const auto base = Decode(test.bytes);
        EXPECT_FALSE(base->IsLoaded());
        EXPECT_NE(base->GetRefusal(), nullptr);
        EXPECT_EQ(base->GetTransformCount(), 0u);
        EXPECT_EQ(base->GetOriginJoint(0, 0), nullptr);
    }
    // Every cut of a good file is refused.
    Ks5BaseDesc labelled = WithParents({-1, 0});
    labelled.labels = {{1}, {300}, {2, 3}};
    const Bytes whole = WriteKs5Base(labelled);
    ASSERT_TRUE(Decode(whole)->IsLoaded());
    for (uint64_t size = 0; size < whole.size(); ++size) {
        EXPECT_FALSE(Decode(Bytes(whole.begin(), whole.begin() + int64_t(size)))->IsLoaded()) << size;
    }
}

} // namespace
