#include "libs/tidemark/quorl3/dash3d/Skeleton.h"

#include "libs/tidemark/quorl3/dash3d/AnimCurve.h"
#include "libs/tidemark/quorl3/dash3d/MultiCursorPacket.h"
#include "libs/tidemark/quorl3/dash3d/SkeletalAnim.h"

#include <cmath>

namespace zun::tidemark {

namespace {

// Whether the parents form a forest: every parent inside the list and no
// bone its own ancestor. Each bone is walked once.
bool ParentsFormTree(const vmk::vector<vmk::shared_ptr<Bone>>& bones)
{
    const int32_t count = int32_t(bones.size());
    for (const auto& bone : bones) {
        if (bone->m_parentIndex >= count) {
            return false;
        }
    }
    enum : uint8_t { UNSEEN, ON_PATH, DONE };
    vmk::vector<uint8_t> state(bones.size(), UNSEEN);
    vmk::vector<int32_t> path;
    for (int32_t start = 0; start < count; ++start) {
        path.clear();
        int32_t i = start;
        while (i >= 0 && state[uint32_t(i)] == UNSEEN) {
            state[uint32_t(i)] = ON_PATH;
            path.push_back(i);
            i = bones[uint32_t(i)]->m_parentIndex;
        }
        if (i >= 0 && state[uint32_t(i)] == ON_PATH) {
            return false;
        }
        for (const int32_t j : path) {
            state[uint32_t(j)] = DONE;
        }
    }
    return true;
}

} // namespace

vmk::shared_ptr<Skeleton> Skeleton::Decode(ByteCursor& cursor, uint32_t boneCount)
{
    const uint8_t poseCount = cursor.GetU8();
    if (cursor.Failed() || cursor.Remaining() / (PARENT_SIZE + poseCount * POSE_SIZE) < boneCount) {
        cursor.MarkFailed();
        return {};
    }
    auto skeleton = vmk::make_shared<Skeleton>();
    skeleton->m_poseCount = poseCount;
    skeleton->m_bones.reserve(boneCount);
    for (uint32_t b = 0; b < boneCount; ++b) {
        auto bone = vmk::make_shared<Bone>(poseCount);
        bone->m_parentIndex = cursor.GetS16();
        for (int32_t p = 0; p < poseCount; ++p) {
            Matrix4x4& pose = bone->m_poseMatrices[p];
            for (int i = 0; i < 16; ++i) {
                pose.At(i) = cursor.GetFloat();
            }
            for (uint32_t& word : bone->m_poseWords[p]) {
                word = cursor.GetU32();
            }
            bone->ExtractBaseValues(p);
        }
        skeleton->m_bones.push_back(std::move(bone));
    }
    // Without a pose no bone has a base to fall back on.
    if (poseCount == 0 || !ParentsFormTree(skeleton->m_bones)) {
        return {};
    }
    for (const auto& bone : skeleton->m_bones) {
        if (bone->m_parentIndex >= 0) {
            bone->m_parent = skeleton->m_bones[uint32_t(bone->m_parentIndex)];
        }
    }
    return skeleton;
}

Skeleton::~Skeleton()
{
    for (const auto& bone : m_bones) {
        bone->m_parent.reset();
    }
}

Matrix4x4 Skeleton::RotationFromEuler(float x, float y, float z)
{
    struct Quaternion {
        float i, j, k, w;
    };
    const auto multiply = [](const Quaternion& a, const Quaternion& b) {
        return Quaternion{a.w * b.i + a.i * b.w + a.j * b.k - a.k * b.j, a.w * b.j - a.i * b.k + a.j * b.w + a.k * b.i,
                          a.w * b.k + a.i * b.j - a.j * b.i + a.k * b.w, a.w * b.w - a.i * b.i - a.j * b.j - a.k * b.k};
    };
    const Quaternion qx{std::sin(x / 2), 0.0f, 0.0f, std::cos(x / 2)};
    const Quaternion qy{0.0f, std::sin(y / 2), 0.0f, std::cos(y / 2)};
    const Quaternion qz{0.0f, 0.0f, std::sin(z / 2), std::cos(z / 2)};
    const Quaternion q = multiply(multiply(qy, qx), qz);
    Matrix4x4 r;
    r.At(0) = 1 - 2 * (q.j * q.j + q.k * q.k);
    r.At(1) = 2 * (q.i * q.j + q.k * q.w);
    r.At(2) = 2 * (q.i * q.k - q.j * q.w);
    r.At(4) = 2 * (q.i * q.j - q.k * q.w);
    r.At(5) = 1 - 2 * (q.i * q.i + q.k * q.k);
    r.At(6) = 2 * (q.j * q.k + q.i * q.w);
    r.At(8) = 2 * (q.i * q.k + q.j * q.w);
    r.At(9) = 2 * (q.j * q.k - q.i * q.w);
    r.At(10) = 1 - 2 * (q.i * q.i + q.j * q.j);
    r.At(15) = 1.0f;
    return r;
}

void Skeleton::PoseBone(int32_t index, const SkeletalAnim& anim, int32_t frame)
{
    Bone& bone = GetBone(index);
    const int32_t pose = anim.GetPoseIndex();
    const vmk::vector<vmk::shared_ptr<AnimCurve>>* pCurves =
        uint32_t(index) < anim.m_boneCurves.size() ? &anim.m_boneCurves[uint32_t(index)] : nullptr;
    const auto value = [&](uint32_t slot, float fallback) {
        if (pCurves != nullptr && slot < pCurves->size() && (*pCurves)[slot]) {
            return (*pCurves)[slot]->GetValue(frame);
        }
        return fallback;
    };
    const Bone::Triple& rotation = bone.GetBaseRotation(pose);
    const Bone::Triple& scale = bone.GetBaseScale(pose);
    const Bone::Triple& translation = bone.GetBaseTranslation(pose);
    Matrix4x4 local = RotationFromEuler(value(0, rotation[0]), value(1, rotation[1]), value(2, rotation[2]));
    // Scale after the rotation: row r of the column-vector matrix by the
    // scale of axis r.
    const float s[3] = {value(6, scale[0]), value(7, scale[1]), value(8, scale[2])};
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            local.At(column * 4 + row) *= s[row];
        }
    }
    local.At(12) = value(3, translation[0]);
    local.At(13) = value(4, translation[1]);
    local.At(14) = value(5, translation[2]);
    bone.SetLocal(local);
}

void Skeleton::ApplyAnim(const SkeletalAnim& anim, int32_t frame)
{
    for (int32_t i = 0; i < GetBoneCount(); ++i) {
        PoseBone(i, anim, frame);
    }
}

void Skeleton::ApplyAnimMasked(const SkeletalAnim& anim, int32_t frame, std::span<const uint8_t> mask,
                               uint8_t maskValue)
{
    for (int32_t i = 0; i < GetBoneCount(); ++i) {
        if (mask.empty() || (uint32_t(i) < mask.size() && mask[uint32_t(i)] == maskValue)) {
            PoseBone(i, anim, frame);
        }
    }
}

} // namespace zun::tidemark
