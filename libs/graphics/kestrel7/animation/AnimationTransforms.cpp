#include "libs/graphics/kestrel7/animation/AnimationTransforms.h"

#include "libs/graphics/kestrel5/AnimBase.h"
#include "libs/graphics/kestrel5/AnimTransform.h"

namespace zun::graphics {

namespace {

// Legacy label scales: alpha in 255ths scaled by 8, colour in 64ths (x, y)
// and 256ths (z); sampled frames carry 255ths throughout.
constexpr float LEGACY_ALPHA_UNIT = 0.03137255f;
constexpr float NORMALISED_COLOUR_UNIT = 0.003921569f;
constexpr float LEGACY_COLOUR_UNIT_XY = 0.015625f;
constexpr float LEGACY_COLOUR_UNIT_Z = 0.00390625f;

void RowTimes(float row[3], const float m[3][3])
{
    const float x = row[0], y = row[1], z = row[2];
    for (int c = 0; c < 3; ++c) {
        row[c] = x * m[0][c] + y * m[1][c] + z * m[2][c];
    }
}

} // namespace

void ComputeLabelCentre(std::span<const LabelCentre> labelTable, std::span<const uint16_t> labels,
                        std::span<const BoneTransform> bones, float centreOut[3])
{
    float sum[3] = {0.0f, 0.0f, 0.0f};
    uint32_t total = 0;
    const uint64_t n = labelTable.size() < bones.size() ? labelTable.size() : bones.size();
    for (const uint16_t label : labels) {
        if (label >= n) {
            continue;
        }
        const LabelCentre& entry = labelTable[label];
        float p[3] = {entry.x, entry.y, entry.z};
        bones[label].TransformPoint(p);
        const float weight = float(entry.vertexCount);
        for (int c = 0; c < 3; ++c) {
            sum[c] += p[c] * weight;
        }
        total += uint32_t(entry.vertexCount);
    }
    for (int c = 0; c < 3; ++c) {
        centreOut[c] = total != 0 ? sum[c] / float(total) : sum[c];
    }
}

void ComputeTransformPivot(const AnimTransform* pKind, const AnimBase& base, std::span<const LabelCentre> labelTable,
                           std::span<const BoneTransform> bones, int32_t transformIndex, int32_t originTransform,
                           const float value[3], float pivot[3])
{
    if (originTransform == -1 && pKind != AnimTransform::ORIGIN) {
        return;
    }
    const int32_t source = originTransform == -1 ? transformIndex : originTransform;
    if (source < 0 || uint32_t(source) >= base.GetTransformCount()) {
        return;
    }
    ComputeLabelCentre(labelTable, base.GetLabels(uint32_t(source)), bones, pivot);
    if (pKind == AnimTransform::ORIGIN) {
        for (int c = 0; c < 3; ++c) {
            pivot[c] += value[c];
        }
    }
}

bool ApplyBoneTransform(const AnimTransform* pKind, std::span<const uint16_t> labels, const float value[3],
                        const float cosines[3], const Quaternion& rotation, bool useQuaternion, const float pivot[3],
                        std::span<BoneTransform> bones)
{
    if (pKind == AnimTransform::TRANSLATE) {
        for (const uint16_t label : labels) {
            if (label < bones.size()) {
                for (int c = 0; c < 3; ++c) {
                    bones[label].rows[3][c] += value[c];
                }
            }
        }
        return true;
    }
    if (pKind == AnimTransform::ROTATE) {
        float m[3][3];
        if (useQuaternion) {
            const float x = rotation.x, y = rotation.y, z = rotation.z, w = rotation.w;
            const float rows[3][3] = {{1 - 2 * y * y - 2 * z * z, 2 * x * y + 2 * w * z, 2 * x * z - 2 * w * y},
                                      {2 * x * y - 2 * w * z, 1 - 2 * x * x - 2 * z * z, 2 * y * z + 2 * w * x},
                                      {2 * x * z + 2 * w * y, 2 * y * z - 2 * w * x, 1 - 2 * x * x - 2 * y * y}};
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c) {
                    m[r][c] = rows[r][c];
                }
            }
        } else {
            const float sx = value[0], sy = value[1], sz = value[2];
            const float cx = cosines[0], cy = cosines[1], cz = cosines[2];
            const float rows[3][3] = {{cy * cz + sx * sy * sz, cx * sz, cy * sx * sz - cz * sy},
                                      {cz * sx * sy - cy * sz, cx * cz, cy * cz * sx + sy * sz},
                                      {cx * sy, -sx, cx * cy}};
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c) {
                    m[r][c] = rows[r][c];
                }
            }
        }
        for (const uint16_t label : labels) {
            if (label >= bones.size()) {
                continue;
            }
            BoneTransform& bone = bones[label];
            RowTimes(bone.rows[0], m);
            RowTimes(bone.rows[1], m);
            RowTimes(bone.rows[2], m);
            float t[3] = {bone.rows[3][0] - pivot[0], bone.rows[3][1] - pivot[1], bone.rows[3][2] - pivot[2]};
            RowTimes(t, m);
            for (int c = 0; c < 3; ++c) {
                bone.rows[3][c] = t[c] + pivot[c];
            }
        }
        return true;
    }
    if (pKind == AnimTransform::SCALE) {
        for (const uint16_t label : labels) {
            if (label >= bones.size()) {
                continue;
            }
            BoneTransform& bone = bones[label];
            for (int c = 0; c < 3; ++c) {
                bone.rows[0][c] *= value[c];
                bone.rows[1][c] *= value[c];
                bone.rows[2][c] *= value[c];
                bone.rows[3][c] = (bone.rows[3][c] - pivot[c]) * value[c] + pivot[c];
            }
        }
        return true;
    }
    return false;
}

bool ApplyLabelTransform(const AnimTransform* pKind, std::span<const uint16_t> labels, const float value[3],
                         std::span<float> labelValues, bool normalised)
{
    if (pKind == AnimTransform::ALPHA) {
        const float a = value[0];
        for (const uint16_t label : labels) {
            const uint64_t i = uint64_t(label) * 4;
            if (i + 3 < labelValues.size()) {
                labelValues[i + 3] -= normalised ? 1.0f - a : a * LEGACY_ALPHA_UNIT;
            }
        }
        return true;
    }
    if (pKind == AnimTransform::COLOUR) {
        const float k1 = normalised ? NORMALISED_COLOUR_UNIT : LEGACY_COLOUR_UNIT_XY;
        const float k2 = normalised ? NORMALISED_COLOUR_UNIT : LEGACY_COLOUR_UNIT_Z;
        for (const uint16_t label : labels) {
            const uint64_t i = uint64_t(label) * 4;
            if (i + 2 < labelValues.size()) {
                labelValues[i] += value[0] * k1;
                labelValues[i + 1] += value[1] * k1;
                labelValues[i + 2] += value[2] * k2;
            }
        }
        return true;
    }
    return false;
}

void ApplyBillboardTransform(const AnimTransform* pKind, std::span<const uint16_t> labels, const float value[3],
                             std::span<float> billboardValues)
{
    const bool translate = pKind == AnimTransform::BILLBOARD_TRANSLATE;
    const bool rotate = pKind == AnimTransform::BILLBOARD_ROTATE;
    const bool scale = pKind == AnimTransform::BILLBOARD_SCALE;
    if (!translate && !rotate && !scale) {
        return;
    }
    for (const uint16_t label : labels) {
        const uint64_t i = uint64_t(label) * 8;
        // A frame sizes its billboards by the ids it names; a target sized
        // by other frames may be smaller: those ids are skipped.
        if (i + 8 > billboardValues.size()) {
            continue;
        }
        if (translate) {
            billboardValues[i] += value[0];
            billboardValues[i + 1] += value[1];
        } else if (rotate) {
            billboardValues[i + 4] += value[0];
        } else {
            billboardValues[i + 2] *= value[0];
            billboardValues[i + 3] *= value[1];
        }
    }
}

} // namespace zun::graphics
