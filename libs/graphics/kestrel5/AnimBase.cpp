#include "libs/graphics/kestrel5/AnimBase.h"

#include "libs/graphics/kestrel5/AnimTransform.h"
#include "libs/vmk/pool/MakeSharedPool.h"

#include <algorithm>
#include <utility>

namespace zun::graphics {

AnimBase::AnimBase(int32_t id, CheckedPacket& packet) : m_id(id)
{
    m_loaded = Decode(packet);
    if (!m_loaded) {
        // A refused base holds nothing a reader could trip over.
        m_transformCount = 0;
        m_transformTypes.clear();
        m_labels.clear();
        m_poses.clear();
        m_originJoints.clear();
        m_jointOriginTransforms.clear();
        m_labelJoints.clear();
        m_maxLabel = 0;
        m_jointCount = 0;
    }
}

vmk::shared_ptr<AnimBase> AnimBase::Create(int32_t id, CheckedPacket& packet)
{
    return MakeSharedPool<AnimBase, POOL_CAPACITY>::Create(id, packet);
}

bool AnimBase::Refuse(const char* reason)
{
    m_pRefusal = reason;
    return false;
}

bool AnimBase::Decode(CheckedPacket& packet)
{
    const uint16_t n = packet.GetUInt16();
    // Kind, two skipped fields and at least one byte of label count per
    // transform must be here before the tables are made.
    if (packet.HasFailed() || packet.GetRemaining() / 5 < n) {
        return Refuse("the transforms are cut short");
    }
    m_transformCount = n;
    m_transformTypes.resize(n);
    m_labels.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
        const AnimTransform* pKind = AnimTransform::TryFromId(packet.GetUInt8());
        if (pKind == nullptr) {
            return Refuse("a transform kind id is 11 or above");
        }
        m_transformTypes[i] = pKind->value == 6 ? AnimTransform::ROTATE : pKind;
    }
    packet.Skip(n);
    packet.Skip(uint64_t(n) * 2);
    uint64_t labelTotal = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t count = packet.GetSmart();
        labelTotal += count;
        // A label takes a byte at least.
        if (packet.HasFailed() || labelTotal > packet.GetRemaining()) {
            return Refuse("the labels are cut short");
        }
        m_labels[i].resize(count);
    }
    for (vmk::vector<uint16_t>& labels : m_labels) {
        for (uint16_t& label : labels) {
            label = uint16_t(packet.GetSmart());
            m_maxLabel = std::max<uint32_t>(m_maxLabel, label);
        }
    }
    const int16_t jointCount = packet.GetInt16();
    const uint8_t bindPoseCount = packet.GetUInt8();
    if (packet.HasFailed()) {
        return Refuse("the labels are cut short");
    }
    if (jointCount < 0) {
        return Refuse("the joint count is negative");
    }
    if (bindPoseCount > 0 && jointCount > MAX_JOINTS) {
        return Refuse("the skeleton has too many joints");
    }
    const uint64_t jointBytes = 2 + BindPoseJoint::RECORD_SIZE * bindPoseCount;
    if (packet.GetRemaining() / jointBytes < uint64_t(jointCount)) {
        return Refuse("the joints are cut short");
    }
    const uint32_t jointTotal = uint32_t(jointCount);
    m_jointCount = jointCount;
    m_poses.resize(bindPoseCount);
    for (vmk::vector<BindPoseJoint>& pose : m_poses) {
        pose.resize(jointTotal);
    }
    vmk::vector<int32_t> storedParents(jointTotal);
    for (uint32_t i = 0; i < jointTotal; ++i) {
        storedParents[i] = packet.GetInt16();
        for (vmk::vector<BindPoseJoint>& pose : m_poses) {
            pose[i].Decode(packet, storedParents[i]);
        }
    }
    const int16_t originCount = packet.GetInt16();
    if (packet.HasFailed() || originCount < 0 || packet.GetRemaining() / 2 < uint64_t(originCount)) {
        return Refuse("the ORIGIN joints are cut short");
    }
    m_originJoints.resize(uint32_t(originCount));
    for (int32_t& joint : m_originJoints) {
        joint = packet.GetInt16();
    }

    // The ORIGIN transforms' joints must be joints and there must be one
    // for each ORIGIN transform: the tables below index by them.
    uint32_t originTransforms = 0;
    for (const AnimTransform* pKind : m_transformTypes) {
        originTransforms += pKind == AnimTransform::ORIGIN ? 1 : 0;
    }
    if (jointTotal > 0 && n > 0) {
        if (originTransforms > m_originJoints.size()) {
            return Refuse("there are fewer ORIGIN joints than ORIGIN transforms");
        }
        for (uint32_t o = 0; o < originTransforms; ++o) {
            if (m_originJoints[o] < 0 || uint32_t(m_originJoints[o]) >= jointTotal) {
                return Refuse("an ORIGIN joint is out of range");
            }
        }
    }
    if (bindPoseCount > 0 && !OrderJoints(storedParents)) {
        return false;
    }

    m_jointOriginTransforms.assign(jointTotal, 0);
    if (jointTotal > 0 && n > 0) {
        uint32_t o = 0;
        for (uint32_t t = 0; t < n; ++t) {
            if (m_transformTypes[t] == AnimTransform::ORIGIN) {
                m_jointOriginTransforms[uint32_t(m_originJoints[o])] = int32_t(t);
                ++o;
            }
        }
    }

    for (vmk::vector<BindPoseJoint>& pose : m_poses) {
        for (BindPoseJoint& joint : pose) {
            joint.m_pParent = joint.parentIndex >= 0 ? &pose[uint32_t(joint.parentIndex)] : nullptr;
        }
        for (BindPoseJoint& joint : pose) {
            joint.ComputeWorldMatrix();
        }
    }

    // A joint moves the labels of the transform after its ORIGIN transform;
    // where several joints list a label, the last joint wins. Each
    // transform's labels are walked once, for the last joint that takes
    // them, so the work follows the bytes.
    m_labelJoints.assign(m_maxLabel + 1, 0);
    vmk::vector<int32_t> lastJointOfTransform(n, -1);
    for (uint32_t j = 0; j < jointTotal; ++j) {
        const uint32_t t = uint32_t(m_jointOriginTransforms[j]) + 1;
        if (t >= n) {
            return Refuse("a joint's ORIGIN transform is the last transform");
        }
        lastJointOfTransform[t] = int32_t(j);
    }
    for (uint32_t t = 0; t < n; ++t) {
        const int32_t joint = lastJointOfTransform[t];
        if (joint < 0) {
            continue;
        }
        for (const uint16_t label : m_labels[t]) {
            m_labelJoints[label] = std::max(m_labelJoints[label], joint);
        }
    }
    return true;
}

bool AnimBase::OrderJoints(const vmk::vector<int32_t>& storedParents)
{
    const uint32_t count = uint32_t(storedParents.size());
    if (count == 0) {
        return true;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t p = storedParents[i];
        if (p < -1 || p >= int32_t(count)) {
            return Refuse("a joint's parent is out of range");
        }
        if (p == int32_t(i)) {
            return Refuse("a joint is its own parent");
        }
    }
    // Depth of every joint in the tree, walked without recursion; a joint
    // met again on its own path closes a cycle.
    constexpr int32_t UNSEEN = -1;
    constexpr int32_t ON_PATH = -2;
    vmk::vector<int32_t> depth(count, UNSEEN);
    vmk::vector<uint32_t> path;
    for (uint32_t start = 0; start < count; ++start) {
        path.clear();
        int32_t i = int32_t(start);
        while (i >= 0 && depth[uint32_t(i)] == UNSEEN) {
            depth[uint32_t(i)] = ON_PATH;
            path.push_back(uint32_t(i));
            i = storedParents[uint32_t(i)];
        }
        if (i >= 0 && depth[uint32_t(i)] == ON_PATH) {
            return Refuse("the joints' parents form a cycle");
        }
        int32_t d = i < 0 ? -1 : depth[uint32_t(i)];
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            depth[*it] = ++d;
        }
    }

    // The exchange sort by parent index that skeletons have always been
    // ordered by; perm[j] is the stored joint now at position j.
    vmk::vector<uint32_t> perm(count);
    for (uint32_t i = 0; i < count; ++i) {
        perm[i] = i;
    }
    for (uint32_t j = 0; j < count; ++j) {
        for (uint32_t k = j + 1; k < count; ++k) {
            if (storedParents[perm[k]] < storedParents[perm[j]]) {
                std::swap(perm[j], perm[k]);
            }
        }
    }
    vmk::vector<int32_t> remap(count);
    for (uint32_t j = 0; j < count; ++j) {
        remap[perm[j]] = int32_t(j);
    }
    // Ascending parent indices need not put a parent first (stored parents
    // -1, 3, 1, 0 place joint 2 before joint 1); then order by depth,
    // keeping the sort's order among joints of one depth.
    bool parentsFirst = true;
    for (uint32_t j = 0; j < count && parentsFirst; ++j) {
        const int32_t p = storedParents[perm[j]];
        parentsFirst = p < 0 || uint32_t(remap[uint32_t(p)]) < j;
    }
    if (!parentsFirst) {
        std::stable_sort(perm.begin(), perm.end(), [&depth](uint32_t a, uint32_t b) { return depth[a] < depth[b]; });
        for (uint32_t j = 0; j < count; ++j) {
            remap[perm[j]] = int32_t(j);
        }
    }

    for (vmk::vector<BindPoseJoint>& pose : m_poses) {
        vmk::vector<BindPoseJoint> ordered(count);
        for (uint32_t j = 0; j < count; ++j) {
            ordered[j] = pose[perm[j]];
        }
        // The first joint keeps its stored parent (-1: it is a root); any
        // other root hangs from joint 0.
        for (uint32_t j = 1; j < count; ++j) {
            const int32_t p = ordered[j].parentIndex;
            ordered[j].parentIndex = p >= 0 ? remap[uint32_t(p)] : 0;
        }
        pose.swap(ordered);
    }
    for (int32_t& joint : m_originJoints) {
        joint = joint >= 0 && uint32_t(joint) < count ? remap[uint32_t(joint)] : 0;
    }
    return true;
}

const BindPoseJoint* AnimBase::GetOriginJoint(int32_t originOrdinal, int32_t bindID) const
{
    if (originOrdinal < 0 || uint32_t(originOrdinal) >= m_originJoints.size() || bindID < 0 ||
        uint32_t(bindID) >= m_poses.size()) {
        return nullptr;
    }
    const int32_t jointIndex = m_originJoints[uint32_t(originOrdinal)];
    const vmk::vector<BindPoseJoint>& pose = m_poses[uint32_t(bindID)];
    if (jointIndex < 0 || uint32_t(jointIndex) >= pose.size()) {
        return nullptr;
    }
    return &pose[uint32_t(jointIndex)];
}

} // namespace zun::graphics
