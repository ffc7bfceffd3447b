#pragma once
// The skeleton of the kestrel5 animation format: the ordered transforms
// that every frame refers to by position (each with its kind and the vertex
// labels it moves), the skeleton's joints in one or more bind poses, and the
// tables that tie ORIGIN transforms, joints and labels together.
//
// Decoded once per base id by the frameset and keyframe-set loaders, then
// shared read-only (from any thread) by every frame that names it, through
// shared pointers from a pool of 256 (the heap beyond).
//
// Base file (big-endian; "smart": one byte 0..127, or two bytes minus
// 0x8000 when the first byte's top bit is set):
//   N (16 bits); N kind ids (bytes, 0..10); N bytes and 2N bytes not read;
//   N label counts (smarts); the labels of each transform (smarts);
//   J (signed 16 bits); B (byte); J times: the joint's parent index (signed
//   16 bits, -1 for a root), then its B bind-pose records (76 bytes each,
//   BindPoseJoint); K (signed 16 bits); K ORIGIN joints (signed 16 bits),
//   the joint named by the 0th, 1st, ... ORIGIN transform. Bytes after
//   them are ignored.
//
// With bind poses the joints are reordered by ascending parent index (an
// exchange sort), and, where that does not put every parent before its
// children, by depth in the tree, so that pose arithmetic can walk parents
// first. Parents and ORIGIN joints are then renumbered; a root that is not
// first gets parent 0. docs/engine-animation.md lists what is refused.

#include "libs/bytepacking/Packet.h"
#include "libs/graphics/kestrel7/animation/BindPoseJoint.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::graphics {

class AnimTransform;

class AnimBase {
public:
    static constexpr int POOL_CAPACITY = 256;
    // Joints of a skeleton with bind poses: ordering them is quadratic, and
    // no model plays more bones than the animation limits allow.
    static constexpr int32_t MAX_JOINTS = 4096;

    // Decodes the base file from the packet's position. A file that does
    // not add up leaves the base not loaded, with the reason.
    AnimBase(int32_t id, CheckedPacket& packet);
    AnimBase(const AnimBase&) = delete;
    AnimBase& operator=(const AnimBase&) = delete;

    // The pool's allocation of a decoded base (loaded or refused).
    static vmk::shared_ptr<AnimBase> Create(int32_t id, CheckedPacket& packet);

    bool IsLoaded() const { return m_loaded; }
    const char* GetRefusal() const { return m_pRefusal; }

    // The bind-pose joint named by the o-th ORIGIN transform in a bind
    // pose; null when either lies outside the base.
    const BindPoseJoint* GetOriginJoint(int32_t originOrdinal, int32_t bindID) const;

    int32_t GetId() const { return m_id; }
    uint32_t GetTransformCount() const { return m_transformCount; }
    const AnimTransform* GetTransformType(uint32_t transform) const { return m_transformTypes[transform]; }
    const vmk::vector<const AnimTransform*>& GetTransformTypes() const { return m_transformTypes; }
    const vmk::vector<uint16_t>& GetLabels(uint32_t transform) const { return m_labels[transform]; }
    int32_t GetJointCount() const { return m_jointCount; }
    uint32_t GetBindPoseCount() const { return uint32_t(m_poses.size()); }
    const vmk::vector<BindPoseJoint>& GetBindPose(uint32_t bindID) const { return m_poses[bindID]; }
    const vmk::vector<int32_t>& GetOriginJoints() const { return m_originJoints; }
    const vmk::vector<int32_t>& GetJointOriginTransforms() const { return m_jointOriginTransforms; }
    uint32_t GetMaxLabel() const { return m_maxLabel; }
    const vmk::vector<int32_t>& GetLabelJoints() const { return m_labelJoints; }

private:
    bool Decode(CheckedPacket& packet);
    bool Refuse(const char* reason);
    // Orders the joints parents first and renumbers parents and ORIGIN
    // joints; false when the parents do not form a tree.
    bool OrderJoints(const vmk::vector<int32_t>& storedParents);

    bool m_loaded = false;
    int32_t m_id = 0;
    uint32_t m_transformCount = 0;
    vmk::vector<const AnimTransform*> m_transformTypes;
    vmk::vector<vmk::vector<uint16_t>> m_labels;
    // [bindID][joint]; the joints link to parents in the same array, so the
    // arrays never move after decoding.
    vmk::vector<vmk::vector<BindPoseJoint>> m_poses;
    vmk::vector<int32_t> m_originJoints;
    // Per joint, the ORIGIN transform that names it (0 where none does).
    vmk::vector<int32_t> m_jointOriginTransforms;
    uint32_t m_maxLabel = 0;
    // Per label 0..maxLabel, the joint that moves it (0 where none does).
    vmk::vector<int32_t> m_labelJoints;
    int32_t m_jointCount = 0;
    const char* m_pRefusal = nullptr;
};

} // namespace zun::graphics
