#include "tests/support/content/AnimWriter.h"

#include "tests/support/content/RecordFields.h"

#include <bit>
#include <cmath>
#include <stdexcept>

namespace zun::testcontent {

namespace {

void AppendFloat(Bytes& out, float value)
{
    AppendBig32(out, std::bit_cast<uint32_t>(value));
}

using Matrix3 = std::array<std::array<double, 3>, 3>;

Matrix3 Multiply(const Matrix3& a, const Matrix3& b)
{
    Matrix3 product{};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            for (int k = 0; k < 3; ++k) {
                product[r][c] += a[r][k] * b[k][c];
            }
        }
    }
    return product;
}

} // namespace

Bytes WriteAnimBase(const AnimBaseDesc& desc)
{
    if (desc.types.size() > 255 || desc.labels.size() != desc.types.size()) {
        throw std::invalid_argument("a base has at most 255 transforms, each with a label list");
    }
    Bytes out;
    out.push_back(uint8_t(desc.types.size()));
    AppendBytes(out, desc.types);
    for (const auto& labels : desc.labels) {
        if (labels.size() > 255) {
            throw std::invalid_argument("at most 255 labels a transform");
        }
        out.push_back(uint8_t(labels.size()));
    }
    for (const auto& labels : desc.labels) {
        AppendBytes(out, labels);
    }
    if (desc.tail) {
        AppendBytes(out, *desc.tail);
    } else if (desc.skeleton) {
        AppendBig16(out, uint32_t(desc.skeleton->bones.size()));
        AppendSkeleton(out, *desc.skeleton);
    }
    return out;
}

void AppendSkeleton(Bytes& out, const SkeletonDesc& skeleton)
{
    out.push_back(skeleton.poseCount);
    for (const BoneDesc& bone : skeleton.bones) {
        AppendBig16(out, uint16_t(bone.parent));
        for (uint32_t p = 0; p < skeleton.poseCount; ++p) {
            const std::array<float, 16> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            for (const float value : p < bone.poses.size() ? bone.poses[p] : identity) {
                AppendFloat(out, value);
            }
            const std::array<uint32_t, 3> words = p < bone.words.size() ? bone.words[p] : std::array<uint32_t, 3>{};
            for (const uint32_t word : words) {
                AppendBig32(out, word);
            }
        }
    }
}

Bytes WriteAnimFrame(uint16_t baseId, const std::vector<FrameEntryDesc>& entries)
{
    if (entries.size() > 255) {
        throw std::invalid_argument("at most 255 flag bytes");
    }
    Bytes out;
    AppendBig16(out, baseId);
    out.push_back(uint8_t(entries.size()));
    for (const FrameEntryDesc& entry : entries) {
        out.push_back(entry.flag);
    }
    for (const FrameEntryDesc& entry : entries) {
        if (entry.flag & 1) {
            AppendSignedSmart(out, entry.x);
        }
        if (entry.flag & 2) {
            AppendSignedSmart(out, entry.y);
        }
        if (entry.flag & 4) {
            AppendSignedSmart(out, entry.z);
        }
    }
    return out;
}

void AppendCurve(Bytes& out, const CurveDesc& curve)
{
    AppendBig16(out, uint32_t(curve.keys.size()));
    out.push_back(curve.kind);
    out.push_back(curve.preInfinity);
    out.push_back(curve.postInfinity);
    out.push_back(curve.weighted ? 1 : 0);
    for (const CurveKeyDesc& key : curve.keys) {
        AppendBig16(out, uint16_t(key.frame));
        AppendFloat(out, key.value);
        AppendFloat(out, key.inTanX);
        AppendFloat(out, key.inTanY);
        AppendFloat(out, key.outTanX);
        AppendFloat(out, key.outTanY);
    }
}

Bytes WriteSkeletalAnim(const SkeletalAnimDesc& desc)
{
    Bytes out;
    out.push_back(desc.version);
    AppendBig16(out, desc.baseId);
    AppendBig16(out, desc.startFrame);
    AppendBig16(out, desc.endFrame);
    out.push_back(desc.poseIndex);
    AppendBig16(out, uint32_t(desc.entries.size()));
    for (const SkeletalEntryDesc& entry : desc.entries) {
        out.push_back(entry.type);
        AppendSignedSmart(out, entry.index);
        out.push_back(entry.channel);
        AppendCurve(out, entry.curve);
    }
    return out;
}

std::array<float, 16> PoseMatrix(double rx, double ry, double rz, const std::array<double, 3>& scale,
                                 const std::array<double, 3>& translation)
{
    const Matrix3 x = {{{1, 0, 0}, {0, std::cos(rx), -std::sin(rx)}, {0, std::sin(rx), std::cos(rx)}}};
    const Matrix3 y = {{{std::cos(ry), 0, std::sin(ry)}, {0, 1, 0}, {-std::sin(ry), 0, std::cos(ry)}}};
    const Matrix3 z = {{{std::cos(rz), -std::sin(rz), 0}, {std::sin(rz), std::cos(rz), 0}, {0, 0, 1}}};
    // Column vectors: z turns first, then x, then y; the scale multiplies
    // row r by the scale of axis r.
    const Matrix3 rotation = Multiply(y, Multiply(x, z));
    std::array<float, 16> m{};
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            m[c * 4 + r] = float(rotation[r][c] * scale[r]);
        }
    }
    m[12] = float(translation[0]);
    m[13] = float(translation[1]);
    m[14] = float(translation[2]);
    m[15] = 1.0f;
    return m;
}

} // namespace zun::testcontent
