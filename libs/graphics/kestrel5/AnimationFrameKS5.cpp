#include "libs/graphics/kestrel5/AnimationFrameKS5.h"

#include "libs/graphics/kestrel5/AnimBase.h"
#include "libs/graphics/kestrel5/AnimTransform.h"
#include "libs/graphics/kestrel7/animation/AnimKeyCurve.h"
#include "libs/graphics/kestrel7/animation/AnimKeyCurveCacheSet.h"
#include "libs/graphics/kestrel7/animation/AnimKeyFrameSet.h"
#include "libs/graphics/kestrel7/animation/BindPoseJoint.h"
#include "libs/graphics/kestrel7/animation/RotationAngles.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/pool/MakeSharedPool.h"

#include <cmath>
#include <utility>

namespace zun::graphics {

namespace {

// Version, base id and flag count.
constexpr uint64_t KS5_FRAME_HEADER_SIZE = 5;
// The default cosine of an absent ROTATE component: exactly 1 once scaled.
constexpr int32_t KS5_FRAME_UNIT_COSINE = 16383;
constexpr int32_t KS5_FRAME_UNIT_SCALE = 128;

Matrix4x4 RotationMatrixOf(const Quaternion& q)
{
    Matrix4x4 m = Matrix4x4::Identity();
    m.m[0][0] = 1.0f - 2.0f * q.y * q.y - 2.0f * q.z * q.z;
    m.m[0][1] = 2.0f * q.x * q.y + 2.0f * q.z * q.w;
    m.m[0][2] = 2.0f * q.x * q.z - 2.0f * q.y * q.w;
    m.m[1][0] = 2.0f * q.x * q.y - 2.0f * q.z * q.w;
    m.m[1][1] = 1.0f - 2.0f * q.x * q.x - 2.0f * q.z * q.z;
    m.m[1][2] = 2.0f * q.y * q.z + 2.0f * q.x * q.w;
    m.m[2][0] = 2.0f * q.x * q.z + 2.0f * q.y * q.w;
    m.m[2][1] = 2.0f * q.y * q.z - 2.0f * q.x * q.w;
    m.m[2][2] = 1.0f - 2.0f * q.x * q.x - 2.0f * q.y * q.y;
    return m;
}

} // namespace

AnimationFrameKS5::AnimationFrameKS5(vmk::shared_ptr<AnimBase> base, CheckedPacket& frameData)
    : m_base(std::move(base))
{
    m_loaded = Decode(frameData);
    if (!m_loaded) {
        m_transforms.clear();
    }
}

AnimationFrameKS5::AnimationFrameKS5(vmk::shared_ptr<AnimBase> base, const AnimKeyFrameSet& set,
                                     AnimKeyCurveCacheSet& caches, float t)
    : m_base(std::move(base))
{
    m_loaded = Sample(set, caches, t);
    if (!m_loaded) {
        m_transforms.clear();
    }
}

vmk::shared_ptr<AnimationFrameKS5> AnimationFrameKS5::Create(vmk::shared_ptr<AnimBase> base,
                                                             CheckedPacket& frameData)
{
    return MakeSharedPool<AnimationFrameKS5, POOL_CAPACITY>::Create(std::move(base), frameData);
}

vmk::shared_ptr<AnimationFrameKS5> AnimationFrameKS5::Create(vmk::shared_ptr<AnimBase> base,
                                                             const AnimKeyFrameSet& set,
                                                             AnimKeyCurveCacheSet& caches, float t)
{
    return MakeSharedPool<AnimationFrameKS5, POOL_CAPACITY>::Create(std::move(base), set, caches, t);
}

bool AnimationFrameKS5::Refuse(const char* reason)
{
    m_pRefusal = reason;
    return false;
}

Quaternion AnimationFrameKS5::RotationOf(const float sines[3], const float cosines[3])
{
    const float sx = sines[0];
    const float sy = sines[1];
    const float sz = sines[2];
    const float cx = cosines[0];
    const float cy = cosines[1];
    const float cz = cosines[2];
    const float m[9] = {cy * cz + sx * sy * sz, cx * sz, cy * sx * sz - sy * cz,
                        sx * sy * cz - cy * sz, cx * cz, sy * sz + sx * cy * cz,
                        cx * sy,                -sx,     cx * cy};
    return Quaternion::FromRotationMatrix(m);
}

bool AnimationFrameKS5::Decode(CheckedPacket& frameData)
{
    if (m_base == nullptr || !m_base->IsLoaded()) {
        return Refuse("its base is missing");
    }
    const AnimBase& base = *m_base;
    const uint64_t size = frameData.GetSize();
    if (size < KS5_FRAME_HEADER_SIZE) {
        return Refuse("its header is cut short");
    }
    const uint8_t* pBytes = frameData.GetData();
    const uint8_t version = pBytes[0];
    const uint32_t flagCount = uint32_t(pBytes[3]) << 8 | pBytes[4];
    if (flagCount > base.GetTransformCount()) {
        return Refuse("it has more flag bytes than its base has transforms");
    }
    if (size - KS5_FRAME_HEADER_SIZE < flagCount) {
        return Refuse("its flag bytes are cut short");
    }
    const uint8_t* pFlags = pBytes + KS5_FRAME_HEADER_SIZE;
    uint32_t records = 0;
    for (uint32_t i = 0; i < flagCount; ++i) {
        records += pFlags[i] != 0 ? 1 : 0;
    }
    m_transforms.resize(records);
    frameData.SetPos(KS5_FRAME_HEADER_SIZE + flagCount);

    int32_t lastOrigin = -1;
    int32_t usedOrigin = -1;
    uint32_t r = 0;
    for (uint32_t i = 0; i < flagCount; ++i) {
        const AnimTransform* pKind = base.GetTransformType(i);
        if (pKind == AnimTransform::ORIGIN) {
            lastOrigin = int32_t(i);
        }
        const uint8_t flag = pFlags[i];
        if (flag == 0) {
            continue;
        }
        if (pKind == AnimTransform::ORIGIN) {
            usedOrigin = int32_t(i);
        }
        FrameTransform& record = m_transforms[r++];
        record.m_transform = int32_t(i);
        record.interpolation = (flag >> 3) & 3;
        const bool rotate = pKind == AnimTransform::ROTATE;
        const bool scale = pKind == AnimTransform::SCALE || pKind == AnimTransform::BILLBOARD_SCALE;
        const bool pairedColour = pKind == AnimTransform::COLOUR && version >= 2;
        int32_t values[3];
        int32_t cosines[3] = {KS5_FRAME_UNIT_COSINE, KS5_FRAME_UNIT_COSINE, KS5_FRAME_UNIT_COSINE};
        for (int c = 0; c < 3; ++c) {
            values[c] = scale ? KS5_FRAME_UNIT_SCALE : 0;
            if ((flag & (1 << c)) == 0) {
                continue;
            }
            values[c] = frameData.GetSignedSmart();
            if (rotate) {
                cosines[c] = frameData.GetSignedSmart();
            } else if (pairedColour) {
                frameData.GetSignedSmart();
            }
        }
        const bool joint = pKind == AnimTransform::TRANSLATE || rotate || pKind == AnimTransform::SCALE;
        if (joint && lastOrigin > usedOrigin) {
            record.originTransform = lastOrigin;
            usedOrigin = lastOrigin;
        } else {
            record.originTransform = -1;
        }
        for (int c = 0; c < 3; ++c) {
            record.value[c] = float(values[c]);
        }
        if (rotate) {
            for (int c = 0; c < 3; ++c) {
                record.value[c] = float(values[c]) * ROTATION_UNIT;
                record.cosines[c] = float(cosines[c]) * ROTATION_UNIT;
            }
            record.rotation = RotationOf(record.value, record.cosines);
        } else if (scale) {
            for (float& v : record.value) {
                v *= SCALE_UNIT;
            }
        } else if (pKind == AnimTransform::BILLBOARD_ROTATE) {
            record.value[0] *= -BILLBOARD_ANGLE_UNIT;
            record.value[1] *= BILLBOARD_ANGLE_UNIT;
            record.value[2] *= BILLBOARD_ANGLE_UNIT;
        } else if (pKind == AnimTransform::TRANSLATE || pKind == AnimTransform::ORIGIN) {
            record.value[1] = -record.value[1];
        }
    }
    if (frameData.HasFailed()) {
        return Refuse("its values are cut short");
    }
    if (frameData.GetPos() != size) {
        return Refuse("bytes are left after its values");
    }
    return true;
}

bool AnimationFrameKS5::Sample(const AnimKeyFrameSet& set, AnimKeyCurveCacheSet& caches, float t)
{
    if (m_base == nullptr || !m_base->IsLoaded()) {
        return Refuse("its base is missing");
    }
    const AnimBase& base = *m_base;
    const vmk::vector<vmk::vector<AnimKeyCurve>>& curves = set.GetCurves();
    ZUN_ASSERT(curves.size() <= base.GetTransformCount());
    uint32_t records = 0;
    for (const vmk::vector<AnimKeyCurve>& list : curves) {
        records += list.empty() ? 0 : 1;
    }
    m_transforms.resize(records);
    float origin[3] = {0.0f, 0.0f, 0.0f};
    const BindPoseJoint* pJoint = nullptr;
    int32_t o = 0;
    uint32_t r = 0;
    for (uint32_t i = 0; i < curves.size(); ++i) {
        const AnimTransform* pKind = base.GetTransformType(i);
        if (pKind == AnimTransform::ORIGIN) {
            pJoint = base.GetOriginJoint(o, set.GetBindID());
            if (pJoint == nullptr) {
                return Refuse("an ORIGIN transform has no joint in the bind pose");
            }
            ++o;
            for (int c = 0; c < 3; ++c) {
                origin[c] = pJoint->worldBindMatrix.m[3][c];
            }
        }
        if (curves[i].empty()) {
            continue;
        }
        if (pKind == AnimTransform::ORIGIN) {
            return Refuse("an ORIGIN transform has curves");
        }
        SampleTransform(m_transforms[r++], pKind, int32_t(i), curves[i], caches.ForTransform(i), origin, pJoint, t);
    }
    return true;
}

void AnimationFrameKS5::SampleTransform(FrameTransform& record, const AnimTransform* pKind, int32_t transformIndex,
                                        std::span<const AnimKeyCurve> curves, std::span<AnimKeyCurveCache> caches,
                                        const float origin[3], const BindPoseJoint* pJoint, float t)
{
    record.m_transform = transformIndex;
    const uint64_t curveCount = curves.size() < 3 ? curves.size() : 3;
    ZUN_ASSERT(caches.size() >= curveCount);
    float v[3] = {0.0f, 0.0f, 0.0f};
    // Channels whose curve exists but has no keys: they take the bind
    // pose's value where there is a joint.
    bool unkeyed[3] = {false, false, false};
    for (uint64_t c = 0; c < curveCount; ++c) {
        const AnimKeyCurve& curve = curves[c];
        if (!curve.HasKeys()) {
            unkeyed[c] = true;
        } else {
            v[c] = curve.EvaluateHeld(caches[c], t);
        }
    }
    if (pKind == AnimTransform::TRANSLATE && pJoint != nullptr) {
        for (int c = 0; c < 3; ++c) {
            if (unkeyed[c]) {
                v[c] = pJoint->bindMatrix.m[3][c];
            }
        }
        const Vector4 p = pJoint->bindMatrixInverse.TransformPoint({v[0], v[1], v[2]});
        const Matrix4x4& w = pJoint->worldBindMatrix;
        for (int c = 0; c < 3; ++c) {
            record.value[c] = p.x * w.m[0][c] + p.y * w.m[1][c] + p.z * w.m[2][c];
        }
    } else if (pKind == AnimTransform::ROTATE && pJoint != nullptr) {
        const RotationAngles bind = RotationAngles::Of(pJoint->bindMatrixInverse);
        const float bindValues[3] = {-bind.a, bind.b, bind.c};
        for (int c = 0; c < 3; ++c) {
            if (unkeyed[c]) {
                v[c] = bindValues[c];
            }
        }
        const float sx = std::sin(v[0] * 0.5f);
        const float cx = std::cos(v[0] * 0.5f);
        const float sy = std::sin(v[1] * 0.5f);
        const float cy = std::cos(v[1] * 0.5f);
        const float sz = std::sin(v[2] * 0.5f);
        const float cz = std::cos(v[2] * 0.5f);
        const Quaternion q{sx * cy * cz + cx * sy * sz, cx * sy * cz - sx * cy * sz, cx * cy * sz - sx * sy * cz,
                           cx * cy * cz + sx * sy * sz};
        Matrix4x4 m = RotationMatrixOf(q);
        if (pJoint->parentIndex != -1 && pJoint->m_pParent != nullptr) {
            m = m * (pJoint->m_pParent->worldBindMatrix * Z_FLIP_MATRIX);
        }
        Matrix4x4::Invert(m);
        const Matrix4x4 rotation = m * (pJoint->worldBindMatrix * Z_FLIP_MATRIX);
        const RotationAngles angles = RotationAngles::Of(rotation);
        record.value[0] = std::sin(angles.a);
        record.value[1] = -std::sin(angles.b);
        record.value[2] = std::sin(angles.c);
        record.cosines[0] = std::cos(angles.a);
        record.cosines[1] = std::cos(angles.b);
        record.cosines[2] = std::cos(angles.c);
        record.rotation = RotationOf(record.value, record.cosines);
    } else {
        for (int c = 0; c < 3; ++c) {
            record.value[c] = v[c];
        }
        if (pKind == AnimTransform::BILLBOARD_ROTATE) {
            record.value[0] = v[2];
        } else if (pKind == AnimTransform::TRANSLATE || pKind == AnimTransform::ORIGIN ||
                   pKind == AnimTransform::BILLBOARD_TRANSLATE) {
            record.value[1] = -v[1];
        }
    }
    for (int c = 0; c < 3; ++c) {
        record.origin[c] = origin[c];
    }
    record.interpolation = 0;
    record.originTransform = -1;
}

} // namespace zun::graphics
