// Applying frame and skeletal animations to a lit model (a scratch copy
// made for this frame; never a cached model).

#include "libs/math/Matrix4x4.h"
#include "libs/tidemark/quorl3/dash3d/AnimFrameGroup.h"
#include "libs/tidemark/quorl3/dash3d/ModelGeometry.h"
#include "libs/tidemark/quorl3/dash3d/ModelLit.h"
#include "libs/tidemark/quorl3/dash3d/ModelLog.h"
#include "libs/tidemark/quorl3/dash3d/SkeletalAnim.h"
#include "libs/tidemark/quorl3/dash3d/Skeleton.h"
#include "libs/tidemark/quorl3/graphics/Trig.h"
#include "libs/tidemark/quorl3/statics/SceneScratch.h"

#include <algorithm>
#include <cmath>

namespace zun::tidemark {

namespace {

// The origin that rotations and scales turn about; set by origin
// transforms, reset at the start of every frame application.
int32_t g_animOriginX = 0;
int32_t g_animOriginY = 0;
int32_t g_animOriginZ = 0;

bool g_warnedFrameOutsideGroup = false;

void ResetAnimOrigin()
{
    g_animOriginX = 0;
    g_animOriginY = 0;
    g_animOriginZ = 0;
}

// The frame `frame` of the group, or null (warned once) when the group has
// no such frame.
const AnimFrame* FrameOf(const AnimFrameGroup& group, int32_t frame)
{
    if (frame < 0 || uint64_t(frame) >= group.m_frames.size()) {
        if (!g_warnedFrameOutsideGroup) {
            g_warnedFrameOutsideGroup = true;
            g_modelWarnings.Warn("frame %d asked of animation group %d, which has %d frames", frame, group.m_id,
                                 int32_t(group.m_frames.size()));
        }
        return nullptr;
    }
    return &group.m_frames[frame];
}

// Turns (u, v) by the table entries sin and cos: u' = (v sin + u cos) >> 16,
// v' = (v cos - u sin) >> 16.
inline void TurnPair(int64_t& u, int64_t& v, int64_t sin, int64_t cos)
{
    const int64_t turnedU = (v * sin + u * cos) >> 16;
    v = (v * cos - u * sin) >> 16;
    u = turnedU;
}

// A skinned coordinate back to model units: truncated, within the cap;
// NaN leaves the coordinate as it was.
inline int32_t SkinnedCoordinate(float value, int32_t previous)
{
    if (std::isnan(value)) {
        return previous;
    }
    constexpr float LIMIT = float(MODEL_COORDINATE_LIMIT);
    return int32_t(std::clamp(value, -LIMIT, LIMIT));
}

} // namespace

void ModelLit::ApplyFrame(const AnimFrameGroup& group, int32_t frame)
{
    if (frame == -1 || !m_vertexLabelGroups) {
        return;
    }
    const AnimFrame* pFrame = FrameOf(group, frame);
    if (pFrame != nullptr && pFrame->m_base) {
        const AnimBase& base = *pFrame->m_base;
        ResetAnimOrigin();
        for (int32_t e = 0; e < pFrame->m_count; ++e) {
            const int32_t t = pFrame->m_transforms[e];
            if (t < 0 || uint64_t(t) >= base.m_types.size() || uint64_t(t) >= base.m_labels.size()) {
                continue;
            }
            ApplyTransform(base.m_types[uint64_t(t)], base.m_labels[uint64_t(t)], pFrame->m_argX[e],
                           pFrame->m_argY[e], pFrame->m_argZ[e]);
        }
    }
    InvalidateCaches();
}

void ModelLit::ApplyFrameMasked(const AnimFrameGroup& group, int32_t frame, std::span<const int32_t> mask,
                                int32_t flag)
{
    if (mask.empty()) {
        ApplyFrame(group, frame);
        return;
    }
    if (!m_vertexLabelGroups) {
        return;
    }
    const AnimFrame* pFrame = FrameOf(group, frame);
    if (pFrame == nullptr || !pFrame->m_base) {
        return;
    }
    const AnimBase& base = *pFrame->m_base;
    ResetAnimOrigin();
    uint64_t cursor = 0;
    for (int32_t e = 0; e < pFrame->m_count; ++e) {
        const int32_t t = pFrame->m_transforms[e];
        if (t < 0 || uint64_t(t) >= base.m_types.size() || uint64_t(t) >= base.m_labels.size()) {
            continue;
        }
        while (cursor < mask.size() && t > mask[cursor]) {
            ++cursor;
        }
        // A cursor past the mask's end counts as not in the mask.
        const bool inMask = cursor < mask.size() && mask[cursor] == t;
        const int32_t kind = base.m_types[uint64_t(t)];
        if (kind == AnimBase::ORIGIN || inMask == (flag != 0)) {
            ApplyTransform(kind, base.m_labels[uint64_t(t)], pFrame->m_argX[e], pFrame->m_argY[e],
                           pFrame->m_argZ[e]);
        }
    }
}

void ModelLit::ApplyTransform(int32_t kind, std::span<const int32_t> labels, int32_t a, int32_t b, int32_t c)
{
    if (kind == AnimBase::ALPHA) {
        if (!m_faceLabelGroups || !m_faceAlphas) {
            return;
        }
        const IntArrayList& groups = *m_faceLabelGroups;
        ByteArray& alphas = *m_faceAlphas;
        const int64_t change = int64_t(a) * 8;
        for (const int32_t label : labels) {
            if (label < 0 || uint64_t(label) >= groups.size()) {
                continue;
            }
            for (const int32_t f : groups[label]) {
                if (uint64_t(f) < alphas.size()) {
                    alphas[f] = uint8_t(std::clamp<int64_t>(change + alphas[f], 0, 255));
                }
            }
        }
        return;
    }
    const IntArrayList& groups = *m_vertexLabelGroups;
    int32_t* pX = m_vertexX.data();
    int32_t* pY = m_vertexY.data();
    int32_t* pZ = m_vertexZ.data();
    switch (kind) {
    case AnimBase::ORIGIN: {
        int64_t sumX = 0;
        int64_t sumY = 0;
        int64_t sumZ = 0;
        int64_t count = 0;
        for (const int32_t label : labels) {
            if (label < 0 || uint64_t(label) >= groups.size()) {
                continue;
            }
            for (const int32_t v : groups[label]) {
                sumX += pX[v];
                sumY += pY[v];
                sumZ += pZ[v];
                ++count;
            }
        }
        if (count > 0) {
            g_animOriginX = StoreCoordinate(a + sumX / count);
            g_animOriginY = StoreCoordinate(b + sumY / count);
            g_animOriginZ = StoreCoordinate(c + sumZ / count);
        } else {
            g_animOriginX = a;
            g_animOriginY = b;
            g_animOriginZ = c;
        }
        return;
    }
    case AnimBase::TRANSLATE:
        for (const int32_t label : labels) {
            if (label < 0 || uint64_t(label) >= groups.size()) {
                continue;
            }
            for (const int32_t v : groups[label]) {
                pX[v] = StoreCoordinate(int64_t(pX[v]) + a);
                pY[v] = StoreCoordinate(int64_t(pY[v]) + b);
                pZ[v] = StoreCoordinate(int64_t(pZ[v]) + c);
            }
        }
        return;
    case AnimBase::ROTATE: {
        // One argument step is 1/256 of a turn.
        const int32_t roll = (c & 0xFF) * 8;
        const int32_t pitch = (a & 0xFF) * 8;
        const int32_t yaw = (b & 0xFF) * 8;
        const int32_t* pSin = Trig::GetSinTable();
        const int32_t* pCos = Trig::GetCosTable();
        const int64_t rollSin = pSin[roll];
        const int64_t rollCos = pCos[roll];
        const int64_t pitchSin = pSin[pitch];
        const int64_t pitchCos = pCos[pitch];
        const int64_t yawSin = pSin[yaw];
        const int64_t yawCos = pCos[yaw];
        // Locals: the vertex stores could alias the origin for the compiler.
        const int64_t originX = g_animOriginX;
        const int64_t originY = g_animOriginY;
        const int64_t originZ = g_animOriginZ;
        for (const int32_t label : labels) {
            if (label < 0 || uint64_t(label) >= groups.size()) {
                continue;
            }
            for (const int32_t v : groups[label]) {
                int64_t x = int64_t(pX[v]) - originX;
                int64_t y = int64_t(pY[v]) - originY;
                int64_t z = int64_t(pZ[v]) - originZ;
                if (roll != 0) {
                    TurnPair(x, y, rollSin, rollCos);
                }
                if (pitch != 0) {
                    const int64_t turnedY = (y * pitchCos - z * pitchSin) >> 16;
                    z = (y * pitchSin + z * pitchCos) >> 16;
                    y = turnedY;
                }
                if (yaw != 0) {
                    TurnPair(x, z, yawSin, yawCos);
                }
                pX[v] = StoreCoordinate(x + originX);
                pY[v] = StoreCoordinate(y + originY);
                pZ[v] = StoreCoordinate(z + originZ);
            }
        }
        return;
    }
    case AnimBase::SCALE: {
        const int64_t originX = g_animOriginX;
        const int64_t originY = g_animOriginY;
        const int64_t originZ = g_animOriginZ;
        for (const int32_t label : labels) {
            if (label < 0 || uint64_t(label) >= groups.size()) {
                continue;
            }
            for (const int32_t v : groups[label]) {
                const int64_t x = int64_t(pX[v]) - originX;
                const int64_t y = int64_t(pY[v]) - originY;
                const int64_t z = int64_t(pZ[v]) - originZ;
                pX[v] = StoreCoordinate(x * a / 128 + originX);
                pY[v] = StoreCoordinate(y * b / 128 + originY);
                pZ[v] = StoreCoordinate(z * c / 128 + originZ);
            }
        }
        return;
    }
    default:
        return;
    }
}

void ModelLit::ApplySkeletalAnim(const SkeletalAnim& anim, int32_t frame)
{
    const vmk::shared_ptr<AnimBase>& base = anim.GetBase();
    if (base && base->m_skeleton) {
        base->m_skeleton->ApplyAnim(anim, frame);
        ApplyBonePose(*base->m_skeleton, anim.GetPoseIndex());
    }
    if (anim.HasAlphaTransform()) {
        ApplySkeletalAlpha(anim, frame);
    }
    InvalidateCaches();
}

void ModelLit::ApplySkeletalAnimMasked(const SkeletalAnim& anim, int32_t frame, std::span<const uint8_t> mask,
                                       uint8_t flag)
{
    const vmk::shared_ptr<AnimBase>& base = anim.GetBase();
    if (base && base->m_skeleton) {
        base->m_skeleton->ApplyAnimMasked(anim, frame, mask, flag);
        ApplyBonePose(*base->m_skeleton, anim.GetPoseIndex());
    }
    if (anim.HasAlphaTransform()) {
        ApplySkeletalAlpha(anim, frame);
    }
}

void ModelLit::ApplyBonePose(Skeleton& skeleton, int32_t poseSlot)
{
    if (!m_skinBones || m_vertexCount <= 0) {
        return;
    }
    const IntArrayList& bones = *m_skinBones;
    const IntArrayList* pWeights = m_skinWeights.get();
    const int32_t boneCount = skeleton.GetBoneCount();
    Matrix4x4& vertexMatrix = GetSceneScratch().m_animationMatrices[0];
    const int32_t vertices = int32_t(std::min<uint64_t>(uint64_t(m_vertexCount), bones.size()));
    for (int32_t i = 0; i < vertices; ++i) {
        const IntArray& list = bones[i];
        if (list.empty()) {
            continue;
        }
        const IntArray* pList = pWeights != nullptr && uint64_t(i) < pWeights->size() ? &(*pWeights)[i] : nullptr;
        vertexMatrix = Matrix4x4();
        bool posed = false;
        for (uint64_t j = 0; j < list.size(); ++j) {
            const int32_t id = list[j];
            // A bone the skeleton does not have, or a weight the list lacks,
            // adds nothing.
            if (id < 0 || id >= boneCount || pList == nullptr || j >= pList->size()) {
                continue;
            }
            const Matrix4x4& skin = skeleton.GetBone(id).GetSkinMatrix(poseSlot);
            const float w = float((*pList)[j]) * 0.003921569f;
            // W x T with W = diag(w, w, w, 1): rows 0 to 2 (column-vector
            // sense) scaled, the last row as it is.
            for (int32_t column = 0; column < 4; ++column) {
                vertexMatrix.m[column][0] += w * skin.m[column][0];
                vertexMatrix.m[column][1] += w * skin.m[column][1];
                vertexMatrix.m[column][2] += w * skin.m[column][2];
                vertexMatrix.m[column][3] += skin.m[column][3];
            }
            posed = true;
        }
        // A vertex none of whose bones exist keeps its place rather than
        // collapsing onto the origin.
        if (posed) {
            TransformVertex(i, vertexMatrix);
        }
    }
}

void ModelLit::TransformVertex(int32_t vertex, const Matrix4x4& matrix)
{
    const float px = float(m_vertexX[vertex]);
    const float py = -float(m_vertexY[vertex]);
    const float pz = -float(m_vertexZ[vertex]);
    // Element (row r, column c) of the column-vector matrix is m[c][r].
    const Matrix4x4& m = matrix;
    const float x = m.m[0][0] * px + m.m[1][0] * py + m.m[2][0] * pz + m.m[3][0];
    const float y = m.m[0][1] * px + m.m[1][1] * py + m.m[2][1] * pz + m.m[3][1];
    const float z = m.m[0][2] * px + m.m[1][2] * py + m.m[2][2] * pz + m.m[3][2];
    m_vertexX[vertex] = SkinnedCoordinate(x, m_vertexX[vertex]);
    m_vertexY[vertex] = -SkinnedCoordinate(y, -m_vertexY[vertex]);
    m_vertexZ[vertex] = -SkinnedCoordinate(z, -m_vertexZ[vertex]);
}

void ModelLit::ApplySkeletalAlpha(const SkeletalAnim& anim, int32_t frame)
{
    const vmk::shared_ptr<AnimBase>& pBase = anim.GetBase();
    if (!pBase || !m_faceLabelGroups || !m_faceAlphas) {
        return;
    }
    const AnimBase& base = *pBase;
    const IntArrayList& groups = *m_faceLabelGroups;
    ByteArray& alphas = *m_faceAlphas;
    const uint64_t transforms = std::min(base.m_types.size(), base.m_labels.size());
    for (uint64_t t = 0; t < transforms && t < anim.m_transformCurves.size(); ++t) {
        const SkeletalAnim::CurveSlots& curves = anim.m_transformCurves[t];
        if (base.m_types[t] != AnimBase::ALPHA || curves.empty() || !curves[0]) {
            continue;
        }
        const float change = curves[0]->GetValue(frame) * 255.0f;
        for (const int32_t label : base.m_labels[t]) {
            if (label < 0 || uint64_t(label) >= groups.size()) {
                continue;
            }
            for (const int32_t f : groups[label]) {
                if (uint64_t(f) >= alphas.size()) {
                    continue;
                }
                const float sum = change + float(alphas[f]);
                if (std::isnan(sum)) {
                    continue;
                }
                // Rounded half away from zero, then limited to a byte.
                const float rounded = sum + (sum < 0.0f ? -0.5f : 0.5f);
                alphas[f] = uint8_t(std::clamp(std::trunc(rounded), 0.0f, 255.0f));
            }
        }
    }
}

} // namespace zun::tidemark
