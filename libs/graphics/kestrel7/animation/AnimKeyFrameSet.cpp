#include "libs/graphics/kestrel7/animation/AnimKeyFrameSet.h"

#include "libs/constants/Priority.h"
#include "libs/framework/frametiming/FrameClock.h"
#include "libs/graphics/kestrel5/AnimBase.h"
#include "libs/graphics/kestrel5/AnimTransform.h"
#include "libs/graphics/kestrel7/animation/AnimKeyCurveCacheSet.h"
#include "libs/graphics/kestrel7/animation/AnimationWarnings.h"
#include "libs/graphics/kestrel7/animation/RotationAngles.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/pool/MakeSharedPool.h"
#include "libs/xr4/DataStatus.h"
#include "libs/xr4/Xr4ArchiveSetSettings.h"
#include "libs/xr4/Xr4ResourceProvider.h"

#include <algorithm>
#include <cmath>

namespace zun::graphics {

namespace {

// Kind, a one-byte transform index, channel and an empty curve.
constexpr uint64_t KEY_FRAME_MIN_ENTRY_SIZE = 8;

} // namespace

AnimKeyFrameSet::AnimKeyFrameSet(uint32_t id, Xr4ResourceProvider* pProvider, const Xr4Archive* pBaseArchive,
                                 const Xr4Archive* pKeyFrameArchive)
    : m_id(id), m_pProvider(pProvider), m_pBaseArchive(pBaseArchive), m_pKeyFrameArchive(pKeyFrameArchive)
{
}

AnimKeyFrameSet::~AnimKeyFrameSet() = default;

vmk::shared_ptr<AnimKeyFrameSet> AnimKeyFrameSet::Create(uint32_t id, Xr4ResourceProvider* pProvider,
                                                         const Xr4Archive* pBaseArchive,
                                                         const Xr4Archive* pKeyFrameArchive)
{
    return MakeSharedPool<AnimKeyFrameSet, POOL_CAPACITY>::Create(id, pProvider, pBaseArchive, pKeyFrameArchive);
}

int32_t AnimKeyFrameSet::ChannelComponent(uint8_t channel)
{
    static constexpr int8_t COMPONENTS[17] = {-1, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 3, 4, 5, 0};
    return channel < 17 ? COMPONENTS[channel] : -1;
}

int32_t AnimKeyFrameSet::KindCurveCount(uint8_t kind)
{
    static constexpr int8_t COUNTS[MAX_ENTRY_KIND + 1] = {0, 3, 3, 3, 1};
    return kind <= MAX_ENTRY_KIND ? COUNTS[kind] : -1;
}

int32_t AnimKeyFrameSet::GetJointCount() const
{
    if (m_base == nullptr || m_bindID >= m_base->GetBindPoseCount()) {
        return 0;
    }
    return int32_t(m_base->GetBindPose(m_bindID).size());
}

const DataStatus* AnimKeyFrameSet::Fail(const char* reason)
{
    m_pRefusal = reason;
    m_keyFrameData = {};
    m_curves.clear();
    g_animationWarnings.Warn("keyframe set %u: %s", m_id, reason);
    return DataStatus::MISSING;
}

const DataStatus* AnimKeyFrameSet::Load()
{
    if (m_base != nullptr) {
        return DataStatus::READY;
    }
    if (m_pRefusal != nullptr) {
        return DataStatus::MISSING;
    }
    m_lastLoadAttempt = uint64_t(FrameClock::Get().GetFrameTimeMs());
    if (m_keyFrameData == nullptr) {
        const DataStatus* status =
            m_pProvider->RequestFile(*m_pKeyFrameArchive, int32_t(m_id), 0, Priority::HIGH, true);
        if (status == DataStatus::MISSING) {
            return Fail("its file does not exist");
        }
        if (status != DataStatus::READY) {
            return DataStatus::NOTLOADED;
        }
        vmk::shared_ptr<CheckedPacket> data;
        status = m_pProvider->GetFile(data, *m_pKeyFrameArchive, int32_t(m_id), 0, Priority::HIGH, true, false, false);
        if (status == DataStatus::NOTLOADED) {
            return DataStatus::NOTLOADED;
        }
        if (status != DataStatus::READY || data == nullptr) {
            return Fail("its file cannot be read");
        }
        if (data->GetSize() == 0) {
            return Fail("its file is empty");
        }
        m_keyFrameData = std::move(data);
    }
    CheckedPacket& packet = *m_keyFrameData;
    packet.SetPos(0);
    packet.GetUInt8();
    const uint16_t baseId = packet.GetUInt16();
    if (packet.HasFailed()) {
        return Fail("its header is cut short");
    }
    const DataStatus* status = m_pProvider->RequestFile(*m_pBaseArchive, baseId, 0, Priority::HIGH, true);
    if (status == DataStatus::MISSING) {
        return Fail("its base does not exist");
    }
    if (status != DataStatus::READY) {
        return DataStatus::NOTLOADED;
    }
    vmk::shared_ptr<CheckedPacket> baseData;
    status = m_pProvider->GetFile(baseData, *m_pBaseArchive, baseId, 0, Priority::HIGH, true, false, false);
    if (status == DataStatus::NOTLOADED) {
        return DataStatus::NOTLOADED;
    }
    if (status != DataStatus::READY || baseData == nullptr) {
        return Fail("its base cannot be read");
    }
    baseData->SetPos(0);
    vmk::shared_ptr<AnimBase> base = AnimBase::Create(baseId, *baseData);
    if (!base->IsLoaded()) {
        g_animationWarnings.Warn("keyframe set %u: base %u: %s", m_id, uint32_t(baseId), base->GetRefusal());
        return Fail("its base is refused");
    }
    const char* pReason = nullptr;
    if (!DecodeCurves(packet, *base, &pReason)) {
        return Fail(pReason);
    }
    m_keyFrameData = {};
    m_base = std::move(base);
    ComputeBindValues();
    ComputeSampleSteps();
    return DataStatus::READY;
}

void AnimKeyFrameSet::ComputeBindValues()
{
    const int32_t jointCount = GetJointCount();
    m_bindValues.resize(uint32_t(jointCount));
    for (uint32_t j = 0; j < uint32_t(jointCount); ++j) {
        const BindPoseJoint& joint = m_base->GetBindPose(m_bindID)[j];
        BindValues& values = m_bindValues[j];
        const Matrix4x4& m = joint.bindMatrix;
        for (int c = 0; c < 3; ++c) {
            values.translation[c] = m.m[3][c];
            values.scale[c] = std::sqrt(m.m[c][0] * m.m[c][0] + m.m[c][1] * m.m[c][1] + m.m[c][2] * m.m[c][2]);
        }
        const RotationAngles angles = RotationAngles::Of(joint.bindMatrixInverse);
        values.angles[0] = -angles.a;
        values.angles[1] = angles.b;
        values.angles[2] = angles.c;
    }
}

void AnimKeyFrameSet::ComputeSampleSteps()
{
    const vmk::vector<int32_t>& jointOrigins = m_base->GetJointOriginTransforms();
    const vmk::vector<const AnimTransform*>& kinds = m_base->GetTransformTypes();
    const uint32_t transformCount = m_base->GetTransformCount();
    // Where each transform's caches start in AnimKeyCurveCacheSet.
    vmk::vector<uint32_t> cacheOffsets(transformCount);
    uint32_t total = 0;
    for (uint32_t k = 0; k < transformCount; ++k) {
        cacheOffsets[k] = total;
        total += uint32_t(m_curves[k].size());
    }
    const uint32_t jointCount = uint32_t(GetJointCount());
    m_sampleSteps.clear();
    m_jointSteps.assign(jointCount + 1, 0);
    for (uint32_t j = 0; j < jointCount; ++j) {
        m_jointSteps[j] = uint32_t(m_sampleSteps.size());
        const BindValues& bind = m_bindValues[j];
        for (uint32_t k = uint32_t(jointOrigins[j]) + 1; k < transformCount && kinds[k] != AnimTransform::ORIGIN;
             ++k) {
            SampleStep step{};
            if (kinds[k] == AnimTransform::TRANSLATE) {
                step.kind = StepKind::TRANSLATE;
                step.pBind = bind.translation;
            } else if (kinds[k] == AnimTransform::ROTATE) {
                step.kind = StepKind::ROTATE;
                step.pBind = bind.angles;
            } else if (kinds[k] == AnimTransform::SCALE) {
                step.kind = StepKind::SCALE;
                step.pBind = bind.scale;
            } else {
                continue;
            }
            const vmk::vector<AnimKeyCurve>& curves = m_curves[k];
            const uint32_t curveCount = std::min<uint32_t>(uint32_t(curves.size()), 3);
            for (uint32_t c = 0; c < curveCount; ++c) {
                if (curves[c].HasKeys()) {
                    step.pCurves[c] = &curves[c];
                    step.caches[c] = cacheOffsets[k] + c;
                }
            }
            m_sampleSteps.push_back(step);
        }
    }
    m_jointSteps[jointCount] = uint32_t(m_sampleSteps.size());
}

bool AnimKeyFrameSet::DecodeCurves(CheckedPacket& packet, const AnimBase& base, const char** pReason)
{
    m_startFrame = packet.GetUInt16();
    m_endFrame = packet.GetUInt16();
    m_bindID = packet.GetUInt8();
    const uint16_t entryCount = packet.GetUInt16();
    if (packet.HasFailed()) {
        *pReason = "its header is cut short";
        return false;
    }
    // The frame count of an animation is end - start + 1.
    if (m_endFrame < m_startFrame) {
        *pReason = "its end frame lies before its start frame";
        return false;
    }
    if (base.GetJointCount() > 0 && m_bindID >= base.GetBindPoseCount()) {
        *pReason = "its bind pose is not a bind pose of its base";
        return false;
    }
    if (packet.GetRemaining() / KEY_FRAME_MIN_ENTRY_SIZE < entryCount) {
        *pReason = "it has more entries than bytes";
        return false;
    }
    const uint32_t transformCount = base.GetTransformCount();
    m_curves.clear();
    m_curves.resize(transformCount);
    for (uint32_t e = 0; e < entryCount; ++e) {
        const uint8_t kind = packet.GetUInt8();
        const int32_t transform = packet.GetSignedSmart();
        const uint8_t channel = packet.GetUInt8();
        if (packet.HasFailed()) {
            *pReason = "an entry is cut short";
            return false;
        }
        const int32_t curveCount = KindCurveCount(kind);
        if (curveCount < 0) {
            *pReason = "an entry kind is above 4";
            return false;
        }
        if (transform < 0 || uint32_t(transform) >= transformCount) {
            *pReason = "an entry names a transform its base does not have";
            return false;
        }
        const int32_t component = ChannelComponent(channel);
        if (component < 0) {
            *pReason = "an entry's channel is outside 1 to 16";
            return false;
        }
        vmk::vector<AnimKeyCurve>& curves = m_curves[uint32_t(transform)];
        if (curves.empty()) {
            curves.resize(uint32_t(curveCount));
        }
        if (kind == 3 && component >= 3) {
            AnimKeyCurve dropped;
            if (!dropped.Decode(packet, pReason)) {
                return false;
            }
            continue;
        }
        if (uint32_t(component) >= curves.size()) {
            *pReason = "an entry's channel names a component its transform has no curve for";
            return false;
        }
        if (!curves[uint32_t(component)].Decode(packet, pReason)) {
            return false;
        }
    }
    return true;
}

void AnimKeyFrameSet::Sample(int32_t jointCount, std::span<JointPose> jointPoses, AnimKeyCurveCacheSet& caches,
                             float t) const
{
    ZUN_ASSERT(m_base != nullptr);
    ZUN_ASSERT(jointCount >= 0 && jointCount <= GetJointCount() && uint64_t(jointCount) <= jointPoses.size());
    ZUN_ASSERT(caches.GetTransformCount() == m_curves.size());
    AnimKeyCurveCache* pCaches = caches.GetAll().data();

    for (uint32_t j = 0; j < uint32_t(jointCount); ++j) {
        JointPose& out = jointPoses[j];
        out = JointPose{};
        out.scale[0] = out.scale[1] = out.scale[2] = out.scale[3] = 1.0f;
        for (uint32_t i = m_jointSteps[j]; i < m_jointSteps[j + 1]; ++i) {
            const SampleStep& step = m_sampleSteps[i];
            // Three named values, not an array: the array's elements, written
            // one by one around the out-of-line call and read back two at a
            // time, stalled store forwarding (a third of the time, measured in
            // bench/animation).
            const auto component = [&](uint32_t c) {
                return step.pCurves[c] == nullptr ? step.pBind[c]
                                                  : step.pCurves[c]->EvaluateHeld(pCaches[step.caches[c]], t);
            };
            const float v0 = component(0);
            const float v1 = component(1);
            const float v2 = component(2);
            if (step.kind == StepKind::TRANSLATE) {
                out.translation[0] = v0;
                out.translation[1] = v1;
                out.translation[2] = -v2;
                out.translation[3] = 1.0f;
            } else if (step.kind == StepKind::SCALE) {
                out.scale[0] = v0;
                out.scale[1] = v1;
                out.scale[2] = v2;
                out.scale[3] = 1.0f;
            } else {
                const float sx = std::sin(v0 * 0.5f);
                const float cx = std::cos(v0 * 0.5f);
                const float sy = std::sin(v1 * 0.5f);
                const float cy = std::cos(v1 * 0.5f);
                const float sz = std::sin(v2 * 0.5f);
                const float cz = std::cos(v2 * 0.5f);
                out.rotation[0] = sz * sy * cx + cz * cy * sx;
                out.rotation[1] = cz * sy * cx - sz * cy * sx;
                out.rotation[2] = cz * sy * sx - sz * cy * cx;
                out.rotation[3] = -(cz * cy * cx + sz * sy * sx);
            }
        }
    }
}

} // namespace zun::graphics
