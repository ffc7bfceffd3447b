#pragma once
// The bone tree an animation base may carry for skeletal animation: bones
// in file order (a bone's index is its position), each with the same number
// of base poses. A skeletal animation poses it at a frame (ApplyAnim); the
// skinning then reads each bone's skin matrix.
//
// The skeleton belongs to its base and is shared by every model that plays
// an animation on it, so its matrices are working state: posing and skinning
// one model must not overlap with another's. Logic thread only.

#include "libs/math/Matrix4x4.h"
#include "libs/tidemark/quorl3/dash3d/Bone.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <span>

namespace zun::tidemark {

class ByteCursor;
class SkeletalAnim;

class Skeleton {
public:
    // Bytes of one bone: its parent (2) and per pose 16 floats and 3 words.
    static constexpr uint64_t PARENT_SIZE = 2;
    static constexpr uint64_t POSE_SIZE = 16 * 4 + 3 * 4;

    // Reads the pose count and `boneCount` bones. Empty with the cursor
    // failed when the bytes cannot hold the bones (checked before anything
    // is made); empty with the cursor whole when the parents do not form a
    // tree (a parent past the list, or a bone its own ancestor) or the bones
    // have no pose.
    static vmk::shared_ptr<Skeleton> Decode(ByteCursor& cursor, uint32_t boneCount);

    // The rotation of Euler angles (radians): about z first, then x, then y.
    static Matrix4x4 RotationFromEuler(float x, float y, float z);

    Skeleton() = default;
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;
    // Drops the parent links first: released one by one along a chain of
    // thousands of bones, they would nest as deep as the chain.
    ~Skeleton();

    int32_t GetBoneCount() const { return int32_t(m_bones.size()); }
    Bone& GetBone(int32_t index) { return *m_bones[uint32_t(index)]; }

    // Poses every bone at `frame` from the animation's bone curves, each
    // missing curve taken from the bone's base pose.
    void ApplyAnim(const SkeletalAnim& anim, int32_t frame);
    // Poses bone i only when the mask is empty or mask[i] is `maskValue`;
    // the others (and bones past a short mask) keep their local matrices.
    void ApplyAnimMasked(const SkeletalAnim& anim, int32_t frame, std::span<const uint8_t> mask, uint8_t maskValue);

    vmk::vector<vmk::shared_ptr<Bone>> m_bones;
    uint8_t m_poseCount = 0;

private:
    void PoseBone(int32_t index, const SkeletalAnim& anim, int32_t frame);
};

} // namespace zun::tidemark
